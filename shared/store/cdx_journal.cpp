/*
 * Stores a set of index writes in one journal file and reads them back when the index carries the
 * same change number. The file holds a magic, the number, a count, then offset, length and bytes
 * of each write, and last a hash over all before it. Reading accepts the content only if all of
 * these agree and otherwise yields an empty list, so a half-written or foreign journal is never
 * replayed.
 */
#include "shared/store/cdx_journal.h"

#include <cstring>

namespace zep::store
{
namespace
{

constexpr char kMagic[4] = {'Z', 'E', 'P', 'J'};

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t get32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

// FNV-1a over eight bytes at a time (the tail byte by byte), folded to 32 bits.
std::uint32_t hashOf(const std::uint8_t* p, std::size_t n)
{
    std::uint64_t h = 14695981039346656037ull;
    std::size_t i = 0;
    // For 20 bytes this takes two words and leaves four bytes to the tail loop. The words are put
    // together low byte first, so the hash does not depend on the machine.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w = 0;
        for (int b = 7; b >= 0; --b)
            w = (w << 8) | p[i + std::size_t(b)];
        h = (h ^ w) * 1099511628211ull;
    }
    for (; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

} // namespace

Status CdxJournal::write(std::uint32_t number, const std::vector<CdxWrite>& writes)
{
    // 16 is the magic, number, count and hash at 4 bytes each. One write of 512 bytes gives 16 + 8
    // + 512 = 536.
    std::size_t total = 16;
    for (const CdxWrite& w : writes)
        total += 8 + w.bytes.size();
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    out.reserve(total);
    put32(out, number);
    put32(out, static_cast<std::uint32_t>(writes.size()));
    for (const CdxWrite& w : writes) {
        put32(out, w.offset);
        put32(out, static_cast<std::uint32_t>(w.bytes.size()));
        out.insert(out.end(), w.bytes.begin(), w.bytes.end());
    }
    put32(out, hashOf(out.data(), out.size()));
    OpenFlags flags;
    flags.create = true;
    auto file = m_fs->open(m_path, flags);
    if (!file)
        return file.status();
    return (*file)->write(0, out.data(), out.size());
}

// An error status is kept for failures of the file system; a missing or unfitting journal gives an
// empty list.
Result<std::vector<CdxWrite>> CdxJournal::read(std::uint32_t number)
{
    std::vector<CdxWrite> writes;
    if (!m_fs->exists(m_path))
        return writes;
    OpenFlags flags;
    flags.write = false;
    auto file = m_fs->open(m_path, flags);
    if (!file)
        return file.status();
    auto size = (*file)->size();
    if (!size)
        return size.status();
    // A rebuilt tag writes many pages, but anything past this is not a journal of ours.
    if (*size < 16 || *size > (std::uint64_t(1) << 30))
        return writes;
    std::vector<std::uint8_t> in(static_cast<std::size_t>(*size));
    std::size_t got = 0;
    if (Status s = (*file)->read(0, in.data(), in.size(), &got); !s)
        return s;
    in.resize(got);
    if (in.size() < 16 || std::memcmp(in.data(), kMagic, 4) != 0 || get32(&in[4]) != number)
        return writes;
    const std::uint32_t count = get32(&in[8]);
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        // at never passes in.size(), so the subtraction cannot wrap, whereas adding a damaged
        // length to at might.
        if (in.size() - at < 8)
            return std::vector<CdxWrite>{};
        CdxWrite w;
        w.offset = get32(&in[at]);
        const std::uint32_t length = get32(&in[at + 4]);
        at += 8;
        if (in.size() - at < length)
            return std::vector<CdxWrite>{};
        w.bytes.assign(in.begin() + std::ptrdiff_t(at), in.begin() + std::ptrdiff_t(at + length));
        at += length;
        writes.push_back(std::move(w));
    }
    // Bytes past the hash are those of an earlier, longer change.
    if (in.size() - at < 4 || get32(&in[at]) != hashOf(in.data(), at))
        return std::vector<CdxWrite>{};
    return writes;
}

} // namespace zep::store
