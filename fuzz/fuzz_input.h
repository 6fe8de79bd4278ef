// The fuzzer's bytes as one file of a file system held in memory, for a reader to open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/store/file.h"

namespace zep::fuzz
{

// Null when the file could not be written.
inline std::shared_ptr<store::FileSystem> withFile(const std::string& name, const std::uint8_t* data,
                                                   std::size_t size)
{
    auto fs = store::memoryFileSystem();
    auto f = fs->open(name, {true, true, true});
    if (!f || !(*f)->write(0, data, size))
        return nullptr;
    return fs;
}

} // namespace zep::fuzz
