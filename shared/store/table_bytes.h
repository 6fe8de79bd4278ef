#pragma once

// What the parts of the table engine (table.cpp, table_fields.cpp, table_pack.cpp) share: the
// byte helpers of the header and the names of the files written beside a table. Not for use
// outside the engine.

#include <cctype>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "shared/store/field.h"
#include "shared/store/status.h"
#include "shared/store/value.h"

namespace zep::store::table_detail
{

inline std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}
inline void putLe32(char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>(v >> (8 * i));
}
inline void putLe16(char* p, std::uint16_t v)
{
    p[0] = static_cast<char>(v);
    p[1] = static_cast<char>(v >> 8);
}

inline bool isFoxProVersion(std::uint8_t v)
{
    return v == 0x30 || v == 0x31 || v == 0x32;
}
inline bool isKnownVersion(std::uint8_t v)
{
    return isFoxProVersion(v) || v == 0x03 || v == 0x83 || v == 0x8B || v == 0xF5 || v == 0x02 ||
           v == 0xFB;
}

inline std::string folderOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}
inline std::string fileOf(const std::string& path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
inline std::string upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The memo file beside a table: .DCT for a container, .FPT for FoxPro, .DBT for dBase.
inline std::string memoName(const std::string& tablePath, bool foxpro)
{
    std::string name = fileOf(tablePath);
    auto dot = name.find_last_of('.');
    std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos ? "" : upper(name.substr(dot));
    if (ext == ".DBC")
        return stem + ".DCT";
    return stem + (foxpro ? ".FPT" : ".DBT");
}

// The date of the last update stamped into a header; the local calendar is asked at most
// once a minute, not at every append.
inline Date today()
{
    thread_local std::time_t asked = 0;
    thread_local Date day;
    std::time_t t = std::time(nullptr);
    if (t / 60 != asked / 60 || day.isEmpty()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        day = Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
        asked = t;
    }
    return day;
}

inline Status corrupt(Code code, const std::string& path, const std::string& what)
{
    return Status(code, "table \"" + path + "\" is damaged: " + what);
}

inline bool isMemoType(const FieldDesc& f)
{
    return f.type == 'M' || f.type == 'G' || f.type == 'W' || (f.type == 'B' && f.length == 10);
}

// Beside a table held exclusively while changes of it wait in memory (see durability.h).
inline const std::string kChanging = ".changing";

// The names a pack writes beside the table (see Table::pack).
inline const std::string kPackWork = ".pack";   // the packed table or memo file being written
inline const std::string kPackDone = ".packed"; // the packed table, complete on the disk

// The date of the last update into header bytes 1..3.
inline Date stampDate(char* b, std::uint8_t version)
{
    Date d = today();
    b[0] = static_cast<char>(isFoxProVersion(version) ? d.year % 100 : d.year - 1900);
    b[1] = static_cast<char>(d.month);
    b[2] = static_cast<char>(d.day);
    return d;
}

} // namespace zep::store::table_detail
