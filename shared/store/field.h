#pragma once

#include <cstdint>
#include <string>

namespace zep::store {

// One field of a table as its header describes it. `type` is the xBase type letter
// ('C', 'N', 'F', 'D', 'L', 'M', 'T', 'I', 'Y', 'B', 'G', 'V', 'Q', 'W', '0').
struct FieldDesc {
    std::string name;        // upper case, at most 10 characters
    char type = 'C';
    std::uint32_t offset = 0; // position in the record; the deletion byte is at 0
    std::uint8_t length = 0;
    std::uint8_t decimals = 0;
    std::uint8_t flags = 0;   // 0x01 system, 0x02 nullable, 0x04 binary, 0x0C autoincrement
};

} // namespace zep::store
