/*
 * Packs variables into the bytes of an xBase memory file and unpacks them again. Saving gathers
 * the variables of a pattern, encodes them all in memory and only then opens the file; restoring
 * decodes the whole file before it sets the first variable. Both directions rest on one 32-byte
 * header: the name from byte 0, the type letter at 11, a size or width at 16, decimals at 17. An
 * empty byte array is the encoder's sign of failure, and the decoder runs the encoder over its own
 * result, so a change to what one accepts also changes the other.
 */
#include "shared/lib/memfile.h"

#include "shared/lib/paths.h"
#include "shared/lib/polish.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

namespace zep {

namespace {

// The raw-data array only borrows `data`, so the buffer must outlive this call; the returned text
// is decoded into storage of its own.
QString fromCp1250(const char* data, qsizetype size)
{
    return cp1250Text(QByteArray::fromRawData(data, size));
}

// Text as code page 1250 bytes; false when a character has no place in the page (the value is
// refused rather than written with a substitute).
bool toCp1250(const QString& text, QByteArray& out)
{
    std::optional<QByteArray> bytes = cp1250BytesExact(text);
    if (!bytes)
        return false;
    out = std::move(*bytes);
    return true;
}

constexpr int kHeaderSize = 32;
constexpr int kNameField = 11; // 10 characters and a NUL
constexpr char kEndMark = 0x1A;
constexpr unsigned char kTypeBit = 0x80;

// Low byte first on every machine: 300 is stored as 44, 1. The array must already reach `at + 1`.
void putU16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// The casts keep a byte above 127 from being widened as a negative number, which would fill the
// high bits of the result.
quint16 getU16(const char* p)
{
    return quint16(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

void appendDouble(QByteArray& b, double v)
{
    quint64 bits;
    // Copying the bits avoids reading a double through an integer pointer, and the shifts below
    // fix the byte order in the file whatever the machine's own order is.
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i)
        b.append(char((bits >> (8 * i)) & 0xFF));
}

double getDouble(const char* p)
{
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

char typeLetter(const PubValue& v)
{
    switch (typeOf(v)) {
    case PubType::Text: return 'C';
    case PubType::Number: return 'N';
    case PubType::Date: return 'D';
    case PubType::Logical: return 'L';
    }
    return 'C';
}

// The width and decimals a number is saved with when the caller gives none: the decimals it
// needs (up to 9), and a width of at least 10, as xBase keeps for numbers typed in code.
void numberShape(double v, int& length, int& decimals)
{
    decimals = 0;
    // Takes the first count of decimals at which the scaled value is a whole number within a
    // relative 1e-9, since binary fractions are seldom exact. 12.5 fails at 0 decimals and passes
    // at 1 (125). A value that never passes keeps 9.
    for (int d = 0; d <= 9; ++d) {
        const double scaled = v * std::pow(10.0, d);
        if (std::fabs(scaled - std::round(scaled)) <= 1e-9 * std::max(1.0, std::fabs(scaled))) {
            decimals = d;
            break;
        }
        decimals = d;
    }
    const double whole = std::floor(std::fabs(v));
    // Values below 1 are set apart because the logarithm of 0 has no finite value; they count as
    // one digit. For 1000 the logarithm is 3, giving 4 digits.
    int digits = whole < 1 ? 1 : int(std::floor(std::log10(whole))) + 1;
    int width = digits + (decimals ? decimals + 1 : 0) + (v < 0 ? 1 : 0);
    // 12.5 needs 2 digits, a point and 1 decimal, so 4, which is raised to 10. The clamp loses no
    // precision, because the value itself is stored as a full double.
    length = std::clamp(width, 10, 20);
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

} // namespace

QByteArray encodeMem(const std::vector<MemEntry>& entries, QString* error)
{
    QByteArray out;
    for (const MemEntry& e : entries) {
        const QString upper = e.name.toUpper();
        QByteArray name;
        // The long form counts the name in a u16, hence the size limit. One refused entry gives up
        // the whole result, so no partial file can come out of it.
        if (upper.isEmpty() || !toCp1250(upper, name) || name.size() > 0xFFFF) {
            setError(error, QStringLiteral("invalid variable name \"%1\"").arg(e.name));
            return {};
        }
        // Counts bytes of the code page: a name of 10 still leaves room for its NUL in the field,
        // one of 11 takes the long form.
        const bool longName = name.size() > kNameField - 1;
        QByteArray header(kHeaderSize, '\0');
        char letter = typeLetter(e.value);
        if (longName) {
            // The later layout leaves the name field empty, marks the entry with the type
            // letter in lower case and puts the name, after a u16 length, behind the header.
            letter = char(letter - 'A' + 'a');
        } else {
            // The header was filled with zeros, so the copied name already ends in a NUL.
            std::memcpy(header.data(), name.constData(), size_t(name.size()));
        }
        // 'C' (0x43) becomes 0xC3 here, and the 'c' of a long name 0xE3.
        header[11] = char(static_cast<unsigned char>(letter) | kTypeBit);

        QByteArray value;
        switch (typeOf(e.value)) {
        case PubType::Text: {
            if (!toCp1250(std::get<QString>(e.value), value)) {
                setError(error, QStringLiteral("variable %1: a character that code page 1250 "
                                               "cannot hold").arg(upper));
                return {};
            }
            // The stored size includes the closing NUL, so 65534 characters give 65535, the
            // largest value a u16 can hold.
            if (value.size() + 1 > 0xFFFF) {
                setError(error, QStringLiteral("variable %1: text too long").arg(upper));
                return {};
            }
            value.append('\0');
            putU16(header, 16, quint16(value.size()));
            break;
        }
        case PubType::Number: {
            const double v = std::get<double>(e.value);
            int length = e.length, decimals = e.decimals;
            // A length of 0 or less means that the caller gave no shape; `decimals` is then
            // replaced as well. Numbers coming from saveMem() take this way.
            if (length <= 0)
                numberShape(v, length, decimals);
            header[16] = char(std::clamp(length, 1, 255));
            header[17] = char(std::clamp(decimals, 0, 255));
            appendDouble(value, v);
            break;
        }
        case PubType::Date: {
            const QDate d = std::get<QDate>(e.value);
            header[16] = char(8);
            // A date is stored as its Julian day number in a double; 0 stands for the empty date,
            // and decodeMem() turns it back into one.
            appendDouble(value, d.isValid() ? double(d.toJulianDay()) : 0.0);
            break;
        }
        case PubType::Logical:
            header[16] = char(1);
            value.append(char(std::get<bool>(e.value) ? 1 : 0));
            break;
        }

        out.append(header);
        if (longName) {
            QByteArray len(2, '\0');
            putU16(len, 0, quint16(name.size()));
            out.append(len);
            out.append(name);
        }
        out.append(value);
    }
    // Written even when there are no entries, so a successful result is never empty and callers
    // can test for failure with isEmpty().
    out.append(kEndMark);
    return out;
}

std::optional<std::vector<MemEntry>> decodeMem(const QByteArray& bytes, QString* error)
{
    std::vector<MemEntry> entries;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    // Captures `pos` by reference, so the message names the byte that reading had reached when the
    // fault was found.
    auto damaged = [&](const QString& why) -> std::optional<std::vector<MemEntry>> {
        setError(error, QStringLiteral("%1 at byte %2").arg(why).arg(pos));
        return std::nullopt;
    };

    for (;;) {
        if (pos >= size)
            return damaged(QStringLiteral("no end mark"));
        // Looked for only where an entry would begin: the same byte inside a text or a number does
        // not end the file. Whatever follows the mark is ignored.
        if (data[pos] == kEndMark)
            break;
        if (size - pos < kHeaderSize)
            return damaged(QStringLiteral("truncated entry header"));
        const char* h = data + pos;
        const qsizetype entryStart = pos;
        pos += kHeaderSize;

        MemEntry e;
        // The search stops at the end of the field; a result equal to the field size means that no
        // NUL was found in it.
        const auto nameLen = qsizetype(::strnlen(h, kNameField));
        if (nameLen == kNameField)
            return damaged(QStringLiteral("name without terminator"));
        if (nameLen > 0) {
            e.name = fromCp1250(h, nameLen);
        } else {
            if (size - pos < 2)
                return damaged(QStringLiteral("truncated long name"));
            const quint16 len = getU16(data + pos);
            pos += 2;
            if (len == 0 || size - pos < len)
                return damaged(QStringLiteral("invalid long name"));
            e.name = fromCp1250(data + pos, len);
            pos += len;
        }

        // The type letter is read with or without its high bit and in either case: the case
        // only tells the long-name form, which the empty name field already gives.
        const char letter = char(std::toupper(static_cast<unsigned char>(h[11]) & 0x7F));
        switch (letter) {
        case 'C': {
            const quint16 len = getU16(h + 16);
            // The length counts the NUL, so "ab" has 3, an empty text 1, and 0 is invalid. The
            // remaining size is tested before the last byte is read, which keeps the read inside
            // the array.
            if (len == 0 || size - pos < len || data[pos + len - 1] != '\0')
                return damaged(QStringLiteral("invalid text of %1").arg(e.name));
            e.value = fromCp1250(data + pos, len - 1);
            e.length = len - 1;
            pos += len;
            break;
        }
        case 'N':
        case 'D': {
            if (size - pos < 8)
                return damaged(QStringLiteral("truncated value of %1").arg(e.name));
            const double v = getDouble(data + pos);
            pos += 8;
            // Must come before the rounding below, which has no defined result for infinity or
            // NaN.
            if (!std::isfinite(v))
                return damaged(QStringLiteral("invalid number in %1").arg(e.name));
            e.length = static_cast<unsigned char>(h[16]);
            if (letter == 'N') {
                e.value = v;
                e.decimals = static_cast<unsigned char>(h[17]);
            } else if (v == 0) {
                e.value = QDate();
            } else {
                const QDate d = QDate::fromJulianDay(qint64(std::llround(v)));
                // A day number with a fraction, such as 2460000.5, is refused rather than rounded
                // to a neighbouring day.
                if (!d.isValid() || v != std::round(v))
                    return damaged(QStringLiteral("invalid date in %1").arg(e.name));
                e.value = d;
            }
            break;
        }
        case 'L':
            if (size - pos < 1)
                return damaged(QStringLiteral("truncated value of %1").arg(e.name));
            e.value = data[pos] != 0;
            e.length = 1;
            pos += 1;
            break;
        default:
            // Goes back to the header, so that the message points at the entry and not at the
            // bytes behind it.
            pos = entryStart;
            return damaged(QStringLiteral("unknown variable type"));
        }
        entries.push_back(std::move(e));
    }
    // A file is taken only when it could be saved again as read (a name whose upper case has
    // no place in the code page, a character without a code): else a setting restored at start
    // would make every later save fail.
    QString unsaved;
    // A file with no variables passes, since an empty list still encodes to the end mark.
    if (encodeMem(entries, &unsaved).isEmpty())
        return damaged(QStringLiteral("cannot be written back: %1").arg(unsaved));
    return entries;
}

MemRestoreResult restoreMem(const QString& path, const QString& pattern, PublicVars& vars)
{
    MemRestoreResult result;
    QFile file(localPath(path));
    if (!file.exists()) {
        result.outcome = MemOutcome::Missing;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = MemOutcome::Damaged;
        result.message = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    QString why;
    const auto entries = decodeMem(bytes, &why);
    if (!entries) {
        result.outcome = MemOutcome::Damaged;
        result.message = why;
        return result;
    }
    // Nothing is set before the whole file has been read, so a damaged file changes nothing.
    for (const MemEntry& e : *entries) {
        // The file keeps names in upper case, while the pattern and the variables are matched here
        // in lower case.
        const QString name = e.name.toLower();
        if (!skeletonMatch(pattern, name))
            continue;
        const PubValue* current = vars.find(name);
        // index() tells which type the variant holds. A variable that is undeclared or of another
        // type is passed over without an error, and the outcome stays Restored.
        if (!current || current->index() != e.value.index())
            continue;
        vars.set(name, e.value);
        // If the file holds a name twice, the later value wins, but the name is listed once.
        if (!result.restored.contains(name))
            result.restored << name;
    }
    result.outcome = MemOutcome::Restored;
    return result;
}

bool saveMem(const QString& path, const QString& pattern, const PublicVars& vars, QString* error)
{
    std::vector<MemEntry> entries;
    for (const QString& name : vars.names(pattern)) {
        MemEntry e;
        e.name = name.toUpper();
        e.value = vars.value(name);
        // Informative only: encodeMem() measures a text itself. Numbers keep length 0, which makes
        // it work out their width.
        if (const QString* t = std::get_if<QString>(&e.value))
            e.length = int(t->size());
        entries.push_back(std::move(e));
    }
    QString why;
    const QByteArray bytes = encodeMem(entries, &why);
    // Returning here, before the file is opened, leaves an earlier file untouched when a value
    // cannot be encoded.
    if (bytes.isEmpty()) {
        setError(error, why);
        return false;
    }
    QSaveFile file(localPath(path));
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        setError(error, file.errorString());
        file.cancelWriting();
        return false;
    }
    // The new contents take the place of the old file only here, so success may not be reported
    // before this call.
    if (!file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

} // namespace zep
