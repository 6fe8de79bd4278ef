#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/store/file.h"
#include "shared/store/status.h"

namespace zep::store
{

// A table's memo file: FoxPro .FPT (and the container's .DCT), or dBase .DBT.
//   FPT: 512-byte header, u32 BE next free block at 0, u16 BE block size at 6; each memo is
//        a block header (u32 BE type: 1 text, 0 picture; u32 BE length) and its bytes, in
//        whole consecutive blocks.
//   DBT: 512-byte blocks, u32 LE next free block at 0; dBase III ends a memo with 0x1A,
//        dBase IV starts it with FF FF 08 00 and a u32 LE length that counts those 8 bytes.
class MemoFile
{
public:
    enum class Kind { Fpt, Dbt };

    // Writes an empty memo file (the file is replaced).
    static Status create(FileSystem& fs, const std::string& path, Kind kind,
                         std::uint16_t blockSize = 64);
    // Opens it; a header that is not a memo header gives Code::MemoCorrupt naming the file.
    // With `cached` the file is read and written through a write-back cache (exclusive use).
    static Result<std::unique_ptr<MemoFile>> open(FileSystem& fs, const std::string& path,
                                                  Kind kind, bool write, bool cached);

    const std::string& path() const { return m_path; }
    Kind kind() const { return m_kind; }
    std::uint32_t blockSize() const { return m_blockSize; }

    // The bytes of the memo starting at `block`; 0 is the empty memo. A block or length
    // past the end of the file gives Code::MemoCorrupt naming the file.
    Result<std::string> read(std::uint32_t block);
    // Stores `data` and gives its block (0 for empty data). A value that fits the blocks of
    // `oldBlock` is written over them; a longer one gets new blocks at the end of the file.
    // In shared use the caller holds the table's header lock, so that two processes never
    // take the same free blocks (the next free block is read afresh from the file).
    Result<std::uint32_t> write(std::uint32_t oldBlock, std::string_view data, bool picture);
    // Empties the file back to its header (zap and pack).
    Status reset();
    // A new, empty memo file at `path` (replaced when present) with this one's header (kind,
    // block size, version), opened for writing through a write-back cache.
    Result<std::unique_ptr<MemoFile>> createEmptyCopy(FileSystem& fs, const std::string& path);
    Status flush();

private:
    MemoFile(std::shared_ptr<File> file, std::string path, Kind kind);
    Result<std::uint32_t> nextFree();
    Status setNextFree(std::uint32_t block);

    std::shared_ptr<File> m_file;
    std::string m_path;
    Kind m_kind;
    std::uint32_t m_blockSize = 64;
};

} // namespace zep::store
