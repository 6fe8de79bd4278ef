#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/store/file.h"
#include "shared/store/status.h"

namespace zep::store
{

// The page images of one change of a compound index that touches several pages (a split, a
// merge, pages taken from or given to the free list), kept in the file beside the index
// ("NAME.CDX.journal") while the pages are written in place, and removed once they are. A
// writer that dies in between leaves the number of its change in the index file's header;
// whoever locks the file next writes the images again (see CdxFile), so that a tree is never
// left half split. The file is opened for each use: it is removed between changes, and another
// process may create it anew.
//
// Layout: "ZEPJ", u32 change number, u32 count of writes, per write u32 offset, u32 length and
// the bytes, then a u32 hash of everything before it (all little-endian).
struct CdxWrite {
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

class CdxJournal
{
public:
    CdxJournal(std::shared_ptr<FileSystem> fs, std::string path)
        : m_fs(std::move(fs)), m_path(std::move(path))
    {
    }
    const std::string& path() const { return m_path; }

    // Writes the images of change `number` (not 0) over whatever the file held.
    Status write(std::uint32_t number, const std::vector<CdxWrite>& writes);
    // The images of change `number`; an empty list when the file holds no whole change of
    // that number (it was never written, or is of another change).
    Result<std::vector<CdxWrite>> read(std::uint32_t number);
    // Once the pages are in place (a file left behind holds a finished change: harmless).
    void discard() { (void)m_fs->remove(m_path); }

private:
    std::shared_ptr<FileSystem> m_fs;
    std::string m_path;
};

} // namespace zep::store
