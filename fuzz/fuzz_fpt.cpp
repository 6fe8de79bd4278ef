// A memo file (.FPT) from the fuzzer, read block by block and written to.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"

#include "shared/store/memo.h"

using namespace zep::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto fs = zep::fuzz::withFile("F.FPT", data, size);
    if (!fs)
        return 0;
    // The same bytes are tried as both formats, and the second pass sees what the first one wrote.
    for (MemoFile::Kind kind : {MemoFile::Kind::Fpt, MemoFile::Kind::Dbt}) {
        auto memo = MemoFile::open(*fs, "F.FPT", kind, true, kind == MemoFile::Kind::Dbt);
        if (!memo)
            continue;
        // Two blocks more than the whole ones are read, to reach past the end: 1100 bytes in
        // blocks of 512 give 4. The inner maximum keeps a block size of 0 from dividing.
        const std::uint32_t blocks =
            std::uint32_t(std::min<std::size_t>(size / std::max<std::uint32_t>(1, (*memo)->blockSize()) + 2, 300));
        for (std::uint32_t b = 0; b < blocks; ++b)
            (void)(*memo)->read(b);
        (void)(*memo)->write(blocks / 2, "a new value", false);
        (void)(*memo)->write(0, std::string(700, 'x'), true);
        (void)(*memo)->flush();
    }
    return 0;
}
