/*
 * Keeps variable-length values in a block-addressed file, with a big-endian or a little-endian
 * header depending on the kind. A value is known by the block number that write returns and read
 * takes back, 0 meaning empty. Successive writes share one piece of state on disk, the next free
 * block in the first four header bytes: new space is taken there, the value is written, and only
 * then is the number moved on. Reading checks the block and any stored length against the file
 * size before the value is allocated, and failures return as a Status.
 */
#include "shared/store/memo.h"

#include <cstring>
#include <vector>

namespace zep::store
{
namespace
{

// Built from shifts, so the result does not depend on the byte order of the host: 00 00 02 08
// gives 520.
std::uint32_t be32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           p[3];
}
std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
void putBe32(unsigned char* p, std::uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
void putLe32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

Status corrupt(const std::string& path, const std::string& what)
{
    return Status(Code::MemoCorrupt, "memo file \"" + path + "\" is damaged: " + what);
}

} // namespace

MemoFile::MemoFile(std::shared_ptr<File> file, std::string path, Kind kind)
    : m_file(std::move(file)), m_path(std::move(path)), m_kind(kind)
{
}

Status MemoFile::create(FileSystem& fs, const std::string& path, Kind kind, std::uint16_t blockSize)
{
    Result<std::shared_ptr<File>> f = fs.open(path, {true, true, true});
    if (!f)
        return f.status();
    unsigned char header[512] = {};
    if (kind == Kind::Fpt) {
        // Rounded up so that the first memo starts behind the 512-byte header: a block size of 64
        // gives block 8, 100 gives 6, 1024 gives 1.
        putBe32(header, 512u / blockSize + (512u % blockSize ? 1 : 0));
        header[6] = static_cast<unsigned char>(blockSize >> 8);
        header[7] = static_cast<unsigned char>(blockSize);
    } else {
        putLe32(header, 1);
        header[16] = 0x03; // dBase III
    }
    Status s = (*f)->write(0, header, sizeof header);
    if (!s)
        return s;
    return (*f)->flush();
}

Result<std::unique_ptr<MemoFile>> MemoFile::open(FileSystem& fs, const std::string& path, Kind kind,
                                                 bool write, bool cached)
{
    Result<std::shared_ptr<File>> f = fs.open(path, {write, false, false});
    if (!f) {
        // An absent file gets the same code as a damaged one; other failures to open keep their
        // own code.
        if (f.status().code() == Code::FileNotFound)
            return Status(Code::MemoCorrupt, "memo file \"" + path + "\" is missing");
        return f.status();
    }
    std::shared_ptr<File> file = cached ? bufferedFile(*f) : *f;
    unsigned char header[8] = {};
    std::size_t got = 0;
    Status s = file->read(0, header, sizeof header, &got);
    if (!s)
        return s;
    if (got < sizeof header)
        return corrupt(path, "the header is incomplete");
    std::unique_ptr<MemoFile> memo(new MemoFile(file, path, kind));
    if (kind == Kind::Fpt) {
        // Bytes 6 and 7, high byte first: 00 40 is 64. Zero is refused because nextFree and write
        // divide by the block size.
        std::uint32_t bs = (std::uint32_t(header[6]) << 8) | header[7];
        if (bs == 0)
            return corrupt(path, "the block size is 0");
        memo->m_blockSize = bs;
    } else {
        memo->m_blockSize = 512;
    }
    return memo;
}

Result<std::uint32_t> MemoFile::nextFree()
{
    unsigned char b[4];
    std::size_t got = 0;
    Status s = m_file->read(0, b, 4, &got);
    if (!s)
        return s;
    if (got < 4)
        return corrupt(m_path, "the header is incomplete");
    const std::uint32_t next = m_kind == Kind::Fpt ? be32(b) : le32(b);
    // New values go where the header says: a block inside the header, or one past the end
    // of the file (a damaged header), would overwrite it or leave a hole of any size.
    Result<std::uint64_t> size = m_file->size();
    if (!size)
        return size.status();
    // Rounded up because an FPT memo is written without padding, so the file may end inside a
    // block. With 64-byte blocks, a 10-byte memo at block 8 ends the file at byte 530; end is then
    // 9, which is also the next free block, and a number equal to end is accepted as a plain
    // append.
    const std::uint64_t end = (*size + m_blockSize - 1) / m_blockSize;
    const std::uint64_t first = (512 + m_blockSize - 1) / m_blockSize;
    if (next > end || (next != 0 && next < first))
        return corrupt(m_path, "the next free block " + std::to_string(next) + " lies outside the file");
    return next;
}

Status MemoFile::setNextFree(std::uint32_t block)
{
    unsigned char b[4];
    if (m_kind == Kind::Fpt)
        putBe32(b, block);
    else
        putLe32(b, block);
    return m_file->write(0, b, 4);
}

Result<std::string> MemoFile::read(std::uint32_t block)
{
    if (block == 0)
        return std::string();
    Result<std::uint64_t> size = m_file->size();
    if (!size)
        return size.status();
    // Widened before multiplying, so that a large block number cannot wrap round to an offset
    // inside the file.
    std::uint64_t at = std::uint64_t(block) * m_blockSize;
    if (at >= *size)
        return corrupt(m_path, "block " + std::to_string(block) + " lies past the end of the file");
    if (m_kind == Kind::Fpt) {
        unsigned char h[8];
        std::size_t got = 0;
        Status s = m_file->read(at, h, 8, &got);
        if (!s)
            return s;
        if (got < 8)
            return corrupt(m_path, "block " + std::to_string(block) + " is cut short");
        std::uint32_t len = be32(h + 4);
        // Checked in 64 bits and before the string is allocated, so a damaged length gives an
        // error instead of a request for up to 4 GB.
        if (at + 8 + len > *size)
            return corrupt(m_path, "the memo at block " + std::to_string(block) +
                                       " runs past the end of the file");
        std::string data(len, '\0');
        s = m_file->read(at + 8, data.data(), len, &got);
        if (!s)
            return s;
        return data;
    }
    // DBT: dBase IV blocks carry their length; dBase III text runs to the first 0x1A.
    unsigned char h[8];
    std::size_t got = 0;
    Status s = m_file->read(at, h, 8, &got);
    if (!s)
        return s;
    // A dBase III text at the end of the file may be shorter than 8 bytes; it fails this test and
    // goes to the scan below.
    if (got == 8 && h[0] == 0xFF && h[1] == 0xFF && h[2] == 0x08 && h[3] == 0x00) {
        std::uint32_t len = le32(h + 4);
        // The length includes its own 8-byte header, so 13 means 5 bytes of text, and anything
        // below 8 would wrap in the subtraction below.
        if (len < 8 || at + len > *size)
            return corrupt(m_path, "the memo at block " + std::to_string(block) +
                                       " runs past the end of the file");
        std::string data(len - 8, '\0');
        s = m_file->read(at + 8, data.data(), data.size(), &got);
        if (!s)
            return s;
        return data;
    }
    std::string data;
    std::vector<char> chunk(512);
    // Starts again at the block itself, since the 8 bytes just examined are text in this form. A
    // 600-byte memo takes 512 bytes from the first chunk and 88 from the second, where the end
    // mark is found.
    for (std::uint64_t pos = at;; pos += chunk.size()) {
        s = m_file->read(pos, chunk.data(), chunk.size(), &got);
        if (!s)
            return s;
        const void* end = std::memchr(chunk.data(), 0x1A, got);
        if (end) {
            data.append(chunk.data(), static_cast<const char*>(end) - chunk.data());
            return data;
        }
        data.append(chunk.data(), got);
        if (got < chunk.size())
            return data; // the last memo of a file may lack its end mark
    }
}

Result<std::uint32_t> MemoFile::write(std::uint32_t oldBlock, std::string_view data, bool picture)
{
    if (data.empty())
        return 0u;
    if (m_kind == Kind::Dbt) {
        // dBase III never reuses blocks: every value goes to the end.
        Result<std::uint32_t> next = nextFree();
        if (!next)
            return next;
        std::uint32_t block = *next ? *next : 1;
        std::string bytes(data);
        bytes += "\x1A\x1A";
        // Counts the two end marks: 510 bytes of text fill one block, 511 need two. Padding to
        // whole blocks keeps the end of the file on a block boundary.
        std::size_t blocks = (bytes.size() + 511) / 512;
        bytes.resize(blocks * 512, '\0');
        Status s = m_file->write(std::uint64_t(block) * 512, bytes.data(), bytes.size());
        if (!s)
            return s;
        // Moved on only after the value is written; if that write fails, the header still names
        // the same block and the next value goes there.
        s = setNextFree(block + static_cast<std::uint32_t>(blocks));
        if (!s)
            return s;
        return block;
    }
    // Blocks needed for a value plus its 8-byte block header: with 64-byte blocks, 56 bytes fit in
    // one and 57 take two.
    auto blocksFor = [&](std::uint64_t len) {
        return static_cast<std::uint32_t>((len + 8 + m_blockSize - 1) / m_blockSize);
    };
    std::uint32_t block = 0;
    if (oldBlock != 0) {
        unsigned char h[8];
        std::size_t got = 0;
        Status s = m_file->read(std::uint64_t(oldBlock) * m_blockSize, h, 8, &got);
        if (!s)
            return s;
        // Compared in blocks, not bytes, so a 10-byte memo can grow to 56 bytes in place at a
        // block size of 64. The room is judged from the length stored now: a memo once shortened
        // from three blocks to one counts as one block afterwards.
        if (got == 8 && blocksFor(data.size()) <= blocksFor(be32(h + 4)))
            block = oldBlock;
    }
    bool atEnd = false;
    if (block == 0) {
        Result<std::uint32_t> next = nextFree();
        if (!next)
            return next;
        block = *next;
        atEnd = true;
    }
    std::string bytes(8, '\0');
    putBe32(reinterpret_cast<unsigned char*>(bytes.data()), picture ? 0 : 1);
    putBe32(reinterpret_cast<unsigned char*>(bytes.data()) + 4,
            static_cast<std::uint32_t>(data.size()));
    bytes.append(data);
    Status s = m_file->write(std::uint64_t(block) * m_blockSize, bytes.data(), bytes.size());
    if (!s)
        return s;
    // A value rewritten in place takes no new blocks, so the header number stays as it is.
    if (atEnd) {
        s = setNextFree(block + blocksFor(data.size()));
        if (!s)
            return s;
    }
    return block;
}

Status MemoFile::reset()
{
    // The first block behind the header, by the same rounding as in create.
    std::uint32_t first = m_kind == Kind::Fpt ? (512 + m_blockSize - 1) / m_blockSize : 1;
    Status s = m_file->truncate(512);
    if (!s)
        return s;
    return setNextFree(first);
}

Result<std::unique_ptr<MemoFile>> MemoFile::createEmptyCopy(FileSystem& fs, const std::string& path)
{
    // Zero-filled, so a source shorter than 512 bytes still yields a full-sized header in the
    // copy.
    char header[512] = {};
    std::size_t got = 0;
    Status s = m_file->read(0, header, sizeof header, &got);
    if (!s)
        return s;
    Result<std::shared_ptr<File>> f = fs.open(path, {true, true, true});
    if (!f)
        return f.status();
    std::shared_ptr<File> file = bufferedFile(*f);
    s = file->write(0, header, sizeof header);
    if (!s)
        return s;
    std::unique_ptr<MemoFile> memo(new MemoFile(file, path, m_kind));
    // Must be set before reset, which works out the first free block from it; the constructor
    // leaves the default of 64.
    memo->m_blockSize = m_blockSize;
    // The copied header still carries the next free block of the source, which lies beyond the new
    // file once the source holds memos; reset replaces it.
    s = memo->reset();
    if (!s)
        return s;
    return memo;
}

Status MemoFile::flush()
{
    return m_file->flush();
}

} // namespace zep::store
