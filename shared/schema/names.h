#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

namespace zep::schema::Internal {

// Table, field and tag names compare without regard to letter case, as the database engine
// compares them.
inline bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

} // namespace zep::schema::Internal
