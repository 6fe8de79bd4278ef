/*
 * Turns columns and rows, given directly or read from a table cursor, into a BIFF5 workbook and
 * saves it. Cells become records, records become sheet streams joined behind the workbook globals,
 * and that stream is wrapped in a compound document of 512-byte sectors. An empty byte array
 * signals failure from layer to layer, since a successful stream holds at least its BOF record.
 * While the bytes are built, only text outside code page 1250 can fail, and the reason travels up
 * through `error`. Cells refer to their formats by position, so the order in which the globals are
 * written matters.
 */
#include "shared/lib/xls_writer.h"

#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/status_text.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace zep {

namespace {

// ---- Little-endian byte building ----

void put16(QByteArray& out, quint16 v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void put32(QByteArray& out, quint32 v)
{
    put16(out, quint16(v & 0xFFFF));
    put16(out, quint16(v >> 16));
}

// Copies the bit pattern with memcpy and writes its low half first. The shifts make the result
// independent of the byte order of the machine.
void putDouble(QByteArray& out, double v)
{
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put32(out, quint32(bits & 0xFFFFFFFFu));
    put32(out, quint32(bits >> 32));
}

// Overwrites four bytes that must exist already: `at` + 3 has to lie inside `out`.
void set32(QByteArray& out, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A record is its id, the length of its data and the data. The length field has 16 bits; the
// largest cell record here, a full label, needs 6 + 2 + 255 = 263 bytes.
void record(QByteArray& out, quint16 id, const QByteArray& data)
{
    put16(out, id);
    put16(out, quint16(data.size()));
    out.append(data);
}

// ---- BIFF5 ----

constexpr quint16 kBof = 0x0809, kEof = 0x000A, kCodepage = 0x0042, kWindow1 = 0x003D,
                  kFont = 0x0031, kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293,
                  kBoundsheet = 0x0085, kIndex = 0x020B, kDimensions = 0x0200, kLabel = 0x0204,
                  kNumber = 0x0203, kBoolErr = 0x0205, kWindow2 = 0x023E;

constexpr int kMaxRows = 16384; // rows of one sheet, the header row included
constexpr int kMaxText = 255;

// Cell formats: the 15 style XFs, then the cell XFs the cells use.
constexpr quint16 kXfGeneral = 15, kXfDate = 16, kXfDateTime = 17, kXfFixed = 18; // 18.. by decimals
// bookStream() writes one FORMAT and one XF for each count of decimals up to this, and numberXf()
// relies on both being there.
constexpr int kMaxDecimals = 6;
// The format for d decimals has the number 164 + 1 + d, so two decimals use 167, "0.00".
constexpr quint16 kFmtFirst = 164; // user formats: date, date-time, then 0.0 .. 0.000000

// `type` tells what the substream holds: 0x0005 for the workbook globals, 0x0010 for a worksheet.
QByteArray bof(quint16 type)
{
    QByteArray d;
    put16(d, 0x0500);
    put16(d, type);
    put16(d, 0x0DBB); // build
    put16(d, 0x07CC); // year
    return d;
}

QByteArray font()
{
    QByteArray d;
    put16(d, 200);    // 10 points
    put16(d, 0);      // plain
    put16(d, 0x7FFF); // automatic colour
    put16(d, 400);    // normal weight
    put16(d, 0);      // no escapement
    d.append(char(0)); // no underline
    d.append(char(2)); // family: swiss
    d.append(char(0xEE)); // central European character set
    d.append(char(0));
    const QByteArray name("Arial");
    d.append(char(name.size()));
    d.append(name);
    return d;
}

// The length of the text goes into a single byte, so a format string must stay under 256 bytes.
QByteArray format(quint16 index, const QByteArray& text)
{
    QByteArray d;
    put16(d, index);
    d.append(char(text.size()));
    d.append(text);
    return d;
}

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style)
{
    QByteArray d;
    put16(d, fontIndex);
    put16(d, formatIndex);
    // The upper 12 bits give the parent: 0xFFF means none, 0 makes style XF 0 the parent of each
    // cell XF.
    put16(d, style ? 0xFFF5 : 0x0001); // locked; a style XF has no parent
    d.append(char(0x20));              // bottom aligned
    d.append(char(style ? 0x00 : 0xFC)); // a cell XF sets its own attributes
    put32(d, 0x000020C0);              // automatic pattern colours, no fill
    put32(d, 0);                       // no borders
    return d;
}

QByteArray cellHead(int row, int col, quint16 xfIndex)
{
    QByteArray d;
    put16(d, quint16(row));
    put16(d, quint16(col));
    put16(d, xfIndex);
    return d;
}

// Days since 1899-12-30, as spreadsheets count dates.
double serial(const QDate& date)
{
    // With this starting day the numbers agree with Excel's from 1900-03-01 (61) onwards;
    // 2017-03-14 gives 42808.
    return double(QDate(1899, 12, 30).daysTo(date));
}

// Writes one text cell. The text is cut before it is converted, so a character that the code page
// lacks does no harm beyond the 255th place. An empty text still gets a record, of length 0.
bool label(QByteArray& out, int row, int col, const QString& text, QString* error)
{
    const std::optional<QByteArray> bytes = cp1250BytesExact(text.left(kMaxText));
    if (!bytes) {
        if (error)
            *error = QStringLiteral("Tekst spoza strony kodowej 1250: ") + text;
        return false;
    }
    QByteArray d = cellHead(row, col, kXfGeneral);
    put16(d, quint16(bytes->size()));
    d.append(*bytes);
    record(out, kLabel, d);
    return true;
}

void number(QByteArray& out, int row, int col, quint16 xfIndex, double value)
{
    QByteArray d = cellHead(row, col, xfIndex);
    putDouble(d, value);
    record(out, kNumber, d);
}

// Decimals above the limit are shown as six: 2 gives XF 18 + 2 - 1 = 19, and 9 gives XF 23. Zero
// or less falls back to the general format.
quint16 numberXf(const XlsColumn& column)
{
    if (column.decimals <= 0)
        return kXfGeneral;
    return quint16(kXfFixed + std::min(column.decimals, kMaxDecimals) - 1);
}

// The type held in the variant picks the record, not the column's `kind`; the column supplies only
// the decimals. An empty cell or an invalid date writes nothing and still counts as success, which
// leaves the cell blank.
bool cell(QByteArray& out, int row, int col, const XlsColumn& column, const XlsCell& value, QString* error)
{
    if (const auto* text = std::get_if<QString>(&value))
        return label(out, row, col, *text, error);
    if (const auto* n = std::get_if<double>(&value))
        number(out, row, col, numberXf(column), *n);
    else if (const auto* d = std::get_if<QDate>(&value)) {
        if (d->isValid())
            number(out, row, col, kXfDate, serial(*d));
    } else if (const auto* dt = std::get_if<QDateTime>(&value)) {
        // The time of day becomes the fraction of the day number: 18:00 is 64800000 / 86400000 =
        // 0.75. Date and time are taken as the value holds them, without a time zone conversion.
        if (dt->isValid())
            number(out, row, col, kXfDateTime,
                   serial(dt->date()) + dt->time().msecsSinceStartOfDay() / 86400000.0);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        QByteArray r = cellHead(row, col, kXfGeneral);
        r.append(char(*b ? 1 : 0));
        r.append(char(0)); // a boolean, not an error
        record(out, kBoolErr, r);
    }
    return true;
}

// Builds one complete worksheet substream from `count` records starting at `first`. It returns an
// empty array as soon as a text cannot be converted.
QByteArray sheetStream(const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows, std::size_t first,
                       std::size_t count, QString* error)
{
    QByteArray out;
    record(out, kBof, bof(0x0010));
    // The header row plus the records, which is also the row after the last one used, as INDEX and
    // DIMENSIONS want it. A full sheet gives 16383 + 1 = 16384, which fits their 16-bit fields.
    const int used = int(count) + 1;
    QByteArray index;
    put32(index, 0);
    put16(index, 0);
    put16(index, quint16(used));
    put32(index, 0);
    record(out, kIndex, index);
    QByteArray dim;
    put16(dim, 0);
    put16(dim, quint16(used));
    put16(dim, 0);
    put16(dim, quint16(columns.size()));
    put16(dim, 0);
    record(out, kDimensions, dim);

    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (!label(out, 0, int(c), columns[c].name, error))
            return {};
    }
    for (std::size_t r = 0; r < count; ++r) {
        const XlsRow& row = rows[first + r];
        // A row shorter than the column list leaves its remaining cells blank, and values beyond
        // the last column are ignored.
        for (std::size_t c = 0; c < columns.size() && c < row.size(); ++c) {
            if (!cell(out, int(r) + 1, int(c), columns[c], row[c], error))
                return {};
        }
    }
    QByteArray w2;
    put16(w2, 0x06B6); // grid lines, headers, zero values, selected and shown
    put16(w2, 0);
    put16(w2, 0);
    put32(w2, 0);
    record(out, kWindow2, w2);
    record(out, kEof, {});
    return out;
}

// Joins the globals and the sheets into the "Book" stream. Each BOUNDSHEET record holds the
// position of its sheet's BOF counted from the start of this stream, so the length of everything
// before the sheets must be known exactly.
QByteArray bookStream(const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows, const QString& sheet,
                      QString* error)
{
    // The sheets first, so that the globals can give their offsets.
    const std::size_t perSheet = kMaxRows - 1;
    // Rounds up, with one sheet as the least, so that an empty table still gives a workbook with
    // its header row. 16383 records fit one sheet; 16384 need two.
    const std::size_t sheets = std::max<std::size_t>(1, (rows.size() + perSheet - 1) / perSheet);
    std::vector<QByteArray> sheetBytes;
    std::vector<QByteArray> names;
    for (std::size_t s = 0; s < sheets; ++s) {
        const std::size_t first = s * perSheet;
        // The inner min keeps the unsigned subtraction from wrapping. With 20000 records the
        // second sheet starts at 16383 and takes 3617.
        const std::size_t count = std::min(perSheet, rows.size() - std::min(rows.size(), first));
        QByteArray bytes = sheetStream(columns, rows, first, count, error);
        if (bytes.isEmpty())
            return {};
        sheetBytes.push_back(bytes);
        // Only the first sheet takes the given name; when that is blank it becomes "Arkusz1". The
        // later ones are numbered from "Arkusz2".
        QString name = s == 0 && !sheet.trimmed().isEmpty() ? sheet.trimmed().left(31)
                                                             : QStringLiteral("Arkusz%1").arg(s + 1);
        names.push_back(cp1250Bytes(name));
    }

    QByteArray globals;
    record(globals, kBof, bof(0x0005));
    QByteArray cp;
    put16(cp, 1250);
    record(globals, kCodepage, cp);
    QByteArray w1;
    for (quint16 v : {0, 0, 0x3A98, 0x1F40, 0x0038, 0, 0, 1, 0x0258})
        put16(w1, v);
    record(globals, kWindow1, w1);
    for (int i = 0; i < 5; ++i)
        record(globals, kFont, font());
    record(globals, kFormat, format(kFmtFirst, "yyyy.mm.dd"));
    record(globals, kFormat, format(kFmtFirst + 1, "yyyy.mm.dd hh:mm:ss"));
    for (int d = 1; d <= kMaxDecimals; ++d)
        record(globals, kFormat, format(quint16(kFmtFirst + 1 + d), "0." + QByteArray(d, '0')));
    // An XF has no number of its own; its place in this sequence is its index. The 15 style XFs
    // take 0 to 14, so the cell XFs start at 15. Adding or moving one means changing the kXf
    // constants too.
    for (int i = 0; i < 15; ++i)
        record(globals, kXf, xf(i == 0 ? 0 : 1, 0, true));
    record(globals, kXf, xf(0, 0, false));              // 15 general
    record(globals, kXf, xf(0, kFmtFirst, false));      // 16 date
    record(globals, kXf, xf(0, kFmtFirst + 1, false));  // 17 date and time
    // Follows the order of the FORMAT records above: one decimal lands on XF 18, six on XF 23.
    for (int d = 1; d <= kMaxDecimals; ++d)
        record(globals, kXf, xf(0, quint16(kFmtFirst + 1 + d), false));
    QByteArray style;
    put16(style, 0x8000); // built-in style over style XF 0
    style.append(char(0)); // Normal
    style.append(char(0xFF));
    record(globals, kStyle, style);

    // BOUNDSHEET records: their size is known before the offsets are.
    int boundSize = 0;
    // Record header, offset, flags, name length and name: "Arkusz1" takes 4 + 4 + 2 + 1 + 7 = 18
    // bytes. A change to the record written below must be repeated in this sum.
    for (const QByteArray& n : names)
        boundSize += 4 + 4 + 2 + 1 + n.size();
    quint32 offset = quint32(globals.size() + boundSize + 4); // + the globals' EOF
    for (std::size_t s = 0; s < sheets; ++s) {
        QByteArray b;
        put32(b, offset);
        put16(b, 0); // a visible worksheet
        b.append(char(names[s].size()));
        b.append(names[s]);
        record(globals, kBoundsheet, b);
        offset += quint32(sheetBytes[s].size());
    }
    record(globals, kEof, {});
    // The sheets must follow in the order in which their offsets were added up, directly behind
    // the EOF of the globals.
    for (const QByteArray& s : sheetBytes)
        globals.append(s);
    return globals;
}

// ---- The compound document ----

constexpr int kSector = 512;
// Marks in the sector table: an unused sector, the end of a chain, and sectors that hold the FAT
// or the DIFAT themselves.
constexpr quint32 kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;
// The header has room for (512 - 76) / 4 = 109 FAT sector numbers.
constexpr int kHeaderDifat = 109;
constexpr int kMiniCutoff = 4096;

// Builds one 128-byte directory entry, four of which fill a sector. Type 0 is an unused entry and
// stays nameless. The name is stored as UTF-16, low byte first, in 64 bytes, so it may have at
// most 31 characters.
QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray d(128, '\0');
    if (type != 0) {
        for (int i = 0; i < name.size(); ++i) {
            d[2 * i] = char(name.at(i).unicode() & 0xFF);
            d[2 * i + 1] = char(name.at(i).unicode() >> 8);
        }
        // The length is in bytes and includes the closing null: "Book" gives (4 + 1) * 2 = 10.
        d[64] = char((name.size() + 1) * 2);
        d[65] = 0;
        d[66] = char(type);
        d[67] = 1; // black
    }
    // No left and no right sibling; the tree here is only the root and its one child.
    set32(d, 68, kFree);
    set32(d, 72, kFree);
    set32(d, 76, child);
    set32(d, 116, start);
    set32(d, 120, size);
    return d;
}

// Lays the file out as header, book, directory, FAT, DIFAT. Sector numbers start behind the
// header, so sector n begins at byte (n + 1) * 512.
QByteArray compoundDocument(QByteArray book)
{
    // A stream under the cut-off would live in the mini stream; padded up, it stays a plain
    // one (readers take the records up to the last sheet's EOF).
    if (book.size() < kMiniCutoff)
        book.append(QByteArray(kMiniCutoff - book.size(), '\0'));
    // Taken after the padding to the cut-off but before the padding to whole sectors, since the
    // directory records the length of the stream and not the space it fills.
    const quint32 bookSize = quint32(book.size());
    // The outer remainder makes the padding zero when the size already fits: 5000 bytes get 120
    // more and fill 10 sectors, 5120 bytes get none.
    book.append(QByteArray((kSector - book.size() % kSector) % kSector, '\0'));
    const quint32 bookSectors = quint32(book.size() / kSector);

    // FAT sectors (128 entries each) and DIFAT sectors (127 FAT numbers each beyond the 109
    // the header holds), until they cover every sector, themselves included.
    quint32 fat = 1, difat = 0;
    // The tables take up sectors that they must list as well, so the counts are raised until they
    // hold. For 127 book sectors one FAT sector gives a total of 129, which needs two; with two
    // the total is 130 and two still suffice. The counts never go down, so the loop ends.
    for (;;) {
        const quint32 total = bookSectors + 1 + fat + difat;
        const quint32 needFat = (total + 127) / 128;
        const quint32 needDifat = needFat > kHeaderDifat ? (needFat - kHeaderDifat + 126) / 127 : 0;
        if (needFat == fat && needDifat == difat)
            break;
        fat = std::max(fat, needFat);
        difat = std::max(difat, needDifat);
    }
    const quint32 dirSector = bookSectors;
    const quint32 firstFat = dirSector + 1;
    const quint32 firstDifat = firstFat + fat;

    std::vector<quint32> table(std::size_t(fat) * 128, kFree);
    // Each book sector names the next one and the last ends the chain; the book lies in sectors 0
    // upwards without gaps.
    for (quint32 s = 0; s < bookSectors; ++s)
        table[s] = s + 1 < bookSectors ? s + 1 : kEnd;
    table[dirSector] = kEnd;
    for (quint32 f = 0; f < fat; ++f)
        table[firstFat + f] = kFatSect;
    for (quint32 d = 0; d < difat; ++d)
        table[firstDifat + d] = kDifSect;

    QByteArray out(kSector, '\0');
    const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::memcpy(out.data(), signature, 8);
    auto header16 = [&](int at, quint16 v) {
        out[at] = char(v & 0xFF);
        out[at + 1] = char(v >> 8);
    };
    // Format version 3, the little-endian mark, then the sector sizes as powers of two: 2^9 = 512
    // and 2^6 = 64 for the mini stream, which is not used.
    header16(24, 0x003E);
    header16(26, 0x0003);
    header16(28, 0xFFFE);
    header16(30, 9);
    header16(32, 6);
    set32(out, 44, fat);
    set32(out, 48, dirSector);
    set32(out, 56, kMiniCutoff);
    set32(out, 60, kEnd);
    set32(out, 64, 0);
    set32(out, 68, difat ? firstDifat : kEnd);
    set32(out, 72, difat);
    for (int i = 0; i < kHeaderDifat; ++i)
        set32(out, 76 + 4 * i, quint32(i) < fat ? firstFat + quint32(i) : kFree);

    // From here the parts must be appended in the order their sector numbers were given out above,
    // each in whole sectors.
    out.append(book);
    QByteArray dir;
    // The child index 1 is the place of "Book" in this directory. The root has no mini stream, so
    // it starts nowhere and has size 0.
    dir.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0));
    dir.append(directoryEntry(QStringLiteral("Book"), 2, kFree, 0, bookSize));
    // Two unused entries fill the directory's one sector.
    dir.append(directoryEntry(QString(), 0, kFree, 0, 0));
    dir.append(directoryEntry(QString(), 0, kFree, 0, 0));
    out.append(dir);
    for (quint32 v : table)
        put32(out, v);
    // Lists the FAT sectors from the 110th on (index 109), 127 to a sector; the last four bytes
    // link to the next DIFAT sector or end the chain.
    for (quint32 d = 0; d < difat; ++d) {
        for (quint32 i = 0; i < 127; ++i) {
            const quint32 f = kHeaderDifat + d * 127 + i;
            put32(out, f < fat ? firstFat + f : kFree);
        }
        put32(out, d + 1 < difat ? firstDifat + d + 1 : kEnd);
    }
    return out;
}

} // namespace

QByteArray xlsWorkbook(const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows, const QString& sheet,
                       QString* error)
{
    QByteArray book = bookStream(columns, rows, sheet, error);
    if (book.isEmpty())
        return {};
    return compoundDocument(std::move(book));
}

bool writeXls(const QString& path, const std::vector<XlsColumn>& columns, const std::vector<XlsRow>& rows,
              QString* error)
{
    const QString local = localPath(path);
    // The sheet is named after the file without its last extension: "raport.2017.xls" gives
    // "raport.2017". A failure here leaves the target untouched, with `error` already filled.
    const QByteArray bytes = xlsWorkbook(columns, rows, QFileInfo(local).completeBaseName(), error);
    if (bytes.isEmpty())
        return false;
    QSaveFile file(local);
    // A short write counts as a failure. Without a successful commit() QSaveFile discards its
    // temporary file, and the old target stays.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

// Reads the whole table into memory. After a failure `columns` and `rows` hold what was gathered
// so far, so they are to be used only when the result is true.
bool cursorRows(store::Cursor& cursor, std::vector<XlsColumn>& columns, std::vector<XlsRow>& rows, QString* error)
{
    using K = XlsColumn::Kind;
    const std::vector<store::FieldDesc>& fields = cursor.table().fields();
    columns.clear();
    rows.clear();
    for (const store::FieldDesc& f : fields) {
        XlsColumn c{QString::fromStdString(f.name), K::Text, 0};
        switch (f.type) {
        case 'N': case 'F': case 'I': case 'Y': case 'B': c.kind = K::Number; c.decimals = f.decimals; break;
        case 'D': c.kind = K::Date; break;
        case 'T': c.kind = K::DateTime; break;
        case 'L': c.kind = K::Logical; break;
        default: break;
        }
        columns.push_back(c);
    }
    auto fail = [&](const store::Status& s) {
        if (error)
            *error = statusText(s);
        return false;
    };
    store::Status s = cursor.goTop();
    if (!s)
        return fail(s);
    for (; !cursor.eof(); ) {
        XlsRow row;
        // Each field adds exactly one cell, whatever its value, so that the positions in the row
        // match those in `columns`.
        for (std::size_t i = 0; i < fields.size(); ++i) {
            store::Result<store::Value> v = cursor.get(int(i));
            if (!v)
                return fail(v.status());
            switch (v->kind()) {
            case store::Value::Kind::Text: {
                QString text = QString::fromStdString(v->text());
                // Character fields lose white space at both ends; memo text is kept as it is.
                if (fields[i].type == 'C')
                    text = text.trimmed();
                row.emplace_back(text);
                break;
            }
            case store::Value::Kind::Number: row.emplace_back(v->number()); break;
            case store::Value::Kind::Date: {
                const store::Date& d = v->date();
                row.emplace_back(d.isEmpty() ? QDate() : QDate(d.year, d.month, d.day));
                break;
            }
            // Built in UTC so that no daylight saving change can shift the time; cell() reads the
            // same date and milliseconds back.
            case store::Value::Kind::DateTime: {
                const store::DateTime& dt = v->dateTime();
                row.emplace_back(dt.isEmpty() ? QDateTime()
                                              : QDateTime(QDate(dt.date.year, dt.date.month, dt.date.day),
                                                          QTime::fromMSecsSinceStartOfDay(dt.millis), Qt::UTC));
                break;
            }
            case store::Value::Kind::Logical: row.emplace_back(v->logical()); break;
            default: row.emplace_back(std::monostate{}); break;
            }
        }
        rows.push_back(std::move(row));
        s = cursor.skip(1);
        if (!s)
            return fail(s);
    }
    return true;
}

bool writeXls(const QString& path, store::Cursor& cursor, QString* error)
{
    std::vector<XlsColumn> columns;
    std::vector<XlsRow> rows;
    // The file is written only when every record could be read.
    return cursorRows(cursor, columns, rows, error) && writeXls(path, columns, rows, error);
}

} // namespace zep
