// A compound index (.CDX) from the fuzzer: its tags walked, checked and changed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_input.h"

#include "shared/store/cdx.h"

using namespace zep::store;

// The shared and then the exclusive pass use the same file in memory, so the second one starts
// from whatever the first one changed. Refusals are ordinary results here: they end a loop or skip
// a tag.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto fs = zep::fuzz::withFile("F.CDX", data, size);
    if (!fs)
        return 0;
    for (bool exclusive : {false, true}) {
        auto cdx = CdxFile::open("F.CDX", false, fs);
        if (!cdx)
            return 0;
        (*cdx)->setLockTimeout(0);
        (*cdx)->setExclusiveUse(exclusive);
        auto tags = (*cdx)->tags();
        if (!tags)
            continue;
        (void)(*cdx)->verify();
        for (const CdxTagInfo& t : *tags) {
            auto c = (*cdx)->cursor(t.name);
            if (!c)
                continue;
            // Damaged links between nodes can form a ring, so the walks are capped. The count
            // carries on from the forward walk into the backward one: at most 500 steps, then up
            // to 1000 together.
            int steps = 0;
            for (auto r = c->first(); r && *r && steps < 500; r = c->next(), ++steps) {
            }
            for (auto r = c->last(); r && *r && steps < 1000; r = c->prev(), ++steps) {
            }
            (void)c->seek(std::string(1, 'A'), false);
            // Changes that split and join nodes, and reuse the free list.
            for (std::uint32_t i = 1; i <= 60; ++i) {
                std::string key(t.keyLength, char('A' + i % 26));
                // The first byte makes the sixty keys differ and ascend.
                key[0] = char(i);
                if (!(*cdx)->insert(t.name, key, i))
                    break;
            }
            for (std::uint32_t i = 1; i <= 30; ++i) {
                // Rebuilds the same keys with the same record numbers, so entries 1 to 30 go and
                // 31 to 60 stay.
                std::string key(t.keyLength, char('A' + i % 26));
                key[0] = char(i);
                if (!(*cdx)->remove(t.name, key, i))
                    break;
            }
        }
        (void)(*cdx)->flush();
    }
    return 0;
}
