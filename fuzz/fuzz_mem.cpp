// A settings file (.MEM) from the fuzzer: decoded, and what decodes is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "shared/lib/memfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entries = zep::decodeMem(bytes);
    // A file that is taken must save again.
    if (entries && zep::encodeMem(*entries).isEmpty())
        std::abort();
    return 0;
}
