// A table file (.DBF) from the fuzzer: opened, every record read and every field decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"

#include "shared/store/cursor.h"
#include "shared/store/table.h"

using namespace zep::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto fs = zep::fuzz::withFile("F.DBF", data, size);
    if (!fs)
        return 0;
    // A memo file that is there but empty, so memo fields are read too.
    (void)MemoFile::create(*fs, "F.FPT", MemoFile::Kind::Fpt);
    for (bool exclusive : {false, true}) {
        auto t = Table::open("F.DBF", {exclusive, false, !exclusive}, fs);
        if (!t)
            continue;
        Cursor c(*t);
        c.setShowDeleted(true);
        int seen = 0;
        for (Status s = c.goTop(); s && !c.eof() && seen < 200; s = c.skip(), ++seen)
            for (std::size_t i = 0; i < (*t)->fields().size(); ++i)
                (void)c.get(int(i));
        (void)c.appendBlank();
    }
    return 0;
}
