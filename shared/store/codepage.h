#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/store/status.h"

// Single-byte code pages of the tables the program meets: its own data (1250), the old DOS
// version's data (852, Mazovia) and foreign tables (1252). Text inside the engine's API is
// UTF-8; on disk it is the table's code page.

namespace zep::store
{

enum class CodePage { Cp1250, Cp852, Mazovia, Cp1252 };

// The code page a table's header mark names. A missing mark (0) or one this engine does
// not know reads as 1250: tables written without a mark by the suite's own programs hold
// 1250 text, and a foreign table then shows at worst a few wrong accented letters.
CodePage codePageFromMark(std::uint8_t mark);
// The header mark written for a code page (0xC8, 0x64, 0x69, 0x03).
std::uint8_t markOf(CodePage page);

// Bytes of `page` to UTF-8. Never fails: the few bytes a page leaves undefined become the
// C1 control character of the same number, so that text read and written back is unchanged.
std::string decode(CodePage page, std::string_view bytes);
// UTF-8 to bytes of `page`. A character the page cannot hold, or input that is not valid
// UTF-8, gives Code::CodePage naming the character; nothing is replaced.
Result<std::string> encode(CodePage page, std::string_view utf8);
// The same into `out`: the first `width` bytes of the encoded text, blank-padded to `width`.
// The whole text is checked, also what does not fit; on failure `out` is unchanged.
Status encodeInto(CodePage page, std::string_view utf8, char* out, std::size_t width);

} // namespace zep::store
