// A database container (.DBC) from the fuzzer, over a sound memo and index of its own kind:
// opened, its catalogue read and checked.
#include <cstddef>
#include <cstdint>
#include <string>

#include "shared/store/dbc.h"

using namespace zep::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto fs = memoryFileSystem();
    if (!Database::create("F.DBC", false, fs))
        return 0;
    {
        auto f = fs->open("F.DBC", {true, true, true});
        if (!f || !(*f)->write(0, data, size))
            return 0;
    }
    auto db = Database::open("F.DBC", false, fs);
    if (!db)
        return 0;
    (void)(*db)->rows();
    auto tables = (*db)->tables();
    if (tables)
        for (const std::string& t : *tables) {
            (void)(*db)->fields(t);
            (void)(*db)->tags(t);
        }
    (void)(*db)->validate();
    return 0;
}
