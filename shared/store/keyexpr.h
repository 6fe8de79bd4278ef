#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/field.h"
#include "shared/store/index_hooks.h"
#include "shared/store/status.h"

// Index key expressions, compiled against a table's fields and evaluated on a record's bytes as
// stored (text in the table's code page, 1250 for this program's tables).
//
// The language is the part of the xBase expression language that index tags use:
//   field names (an alias prefix "A." or "A->" is ignored), text literals ('..', "..", [..]),
//   number literals, `+` joining texts, parentheses, and the functions
//   STR(n [,width [,decimals]])   right-aligned, rounded half away from zero on the decimal value;
//                                 fewer decimals when the number needs them, asterisks when even
//                                 the whole part does not fit (reported, see evaluate)
//   UPPER(c), LOWER(c)            code page 1250 letters, Polish ones included
//   DTOC(d [,1]), DTOS(d)         yyyy.mm.dd (the program's date setting) or yyyymmdd; an empty
//                                 date gives "    .  .  " or eight blanks
//   TTOC(t [,1])                  yyyy.mm.dd hh:mm:ss (24-hour) or yyyymmddhhmmss
//   LEFT(c,n), RIGHT(c,n), SUBSTR(c,start[,n])
//   DELETED(), .NOT. / NOT / !, .AND., .OR.   (for FOR conditions)
// A key expression whose value is a number or a date, as foreign files have, gives the binary
// key that compound indexes keep for them: an 8-byte big-endian double with the sign bit flipped
// (all bits inverted when negative; a date as its Julian day number), a 4-byte integer field as
// big-endian (value xor 0x80000000).

namespace zep::store {

enum class KeyType { Character, Numeric, Date, DateTime, Logical };

class KeyExpr {
public:
    struct Node;

    // Code::InvalidArgument for a syntax error or a wrong argument, Code::NoSuchField for an
    // unknown field, Code::TypeMismatch for a function given the wrong type, Code::Unsupported
    // for a function this engine does not evaluate; the message quotes the expression.
    static Result<KeyExpr> compile(std::string_view text, const std::vector<FieldDesc>& fields);

    KeyExpr(KeyExpr&&) noexcept;
    KeyExpr& operator=(KeyExpr&&) noexcept;
    ~KeyExpr();

    const std::string& text() const { return m_text; }
    KeyType type() const { return m_type; }
    // The width of the key in the index (characters, or 8 / 4 bytes for binary keys).
    std::uint16_t keyLength() const { return m_length; }
    bool characterKey() const { return m_type == KeyType::Character; }

    // The key of `rec`, always keyLength() bytes. When a number does not fit the width that
    // STR gives it, the key holds asterisks there (as every xBase program stores it) and the
    // result is Code::NumericOverflow naming the expression, so that the caller can tell the
    // user that the record will not be found by that key.
    Status evaluate(const RecordView& rec, std::string& key) const;

    // The value of a logical expression (a FOR condition). Code::TypeMismatch when the
    // expression is not logical.
    Result<bool> test(const RecordView& rec) const;

    // The record bytes the expression reads: the fields it names (and the deletion byte for
    // DELETED()), as ascending, non-overlapping [offset, offset + length) spans.
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    const std::vector<Span>& reads() const { return m_reads; }
    // Whether two records give the expression the same bytes, hence the same value.
    bool sameInputs(const RecordView& a, const RecordView& b) const;

private:
    KeyExpr() = default;
    std::vector<Span> m_reads;
    std::string m_text;
    KeyType m_type = KeyType::Character;
    std::uint16_t m_length = 0;
    std::unique_ptr<Node> m_root;
};

// Code page 1250 case mapping, as UPPER() and LOWER() apply it.
char upper1250(char c);
char lower1250(char c);

} // namespace zep::store
