/*
 * Builds a spreadsheet of chosen PRAC records byte by byte and saves it as LIST_PRC.xls. The
 * export function collects a heading row and one row per readable record, book() turns the rows
 * into the workbook stream, and compound() cuts that stream into sectors, so the data passes
 * through once in that order. The helpers share no state: they append to the buffer given or
 * return a new one. Positions inside the file are computed from the sizes of the pieces, so a
 * record whose layout changes must keep those sums true.
 */
#include "payroll/pit11.h"

#include "personnel/fields.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdint>

// The persons list as an Excel 5 workbook: a BIFF5 "Book" stream (workbook globals and one
// sheet of text cells, code page 1250) inside a compound document of 512-byte sectors.

namespace zep::payroll {

namespace {

// Puts the low byte first whatever the host's byte order, and drops bits above the sixteenth:
// 0x0809 is stored as 09 08.
void u16(QByteArray& b, unsigned v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}

void u32(QByteArray& b, std::uint32_t v)
{
    u16(b, v & 0xFFFF);
    u16(b, v >> 16);
}

// The length counts the body only, not the four bytes of type and length before it. It has 16
// bits, so a body must stay below 65536 bytes.
void record(QByteArray& b, unsigned type, const QByteArray& body)
{
    u16(b, type);
    u16(b, static_cast<unsigned>(body.size()));
    b.append(body);
}

QByteArray bof(unsigned kind)
{
    QByteArray r;
    u16(r, 0x0500); // BIFF5
    u16(r, kind);   // 0x0005 workbook globals, 0x0010 worksheet
    u16(r, 0x0DBB);
    u16(r, 0x07CC);
    return r;
}

QByteArray font()
{
    QByteArray r;
    u16(r, 200); // height in twips
    u16(r, 0);   // attributes
    u16(r, 0x7FFF);
    u16(r, 400); // weight
    u16(r, 0);   // escapement
    r.append('\0');
    r.append('\0');
    r.append(static_cast<char>(0xEE)); // character set: Central European
    r.append('\0');
    const QByteArray name("Arial");
    r.append(static_cast<char>(name.size()));
    r.append(name);
    return r;
}

QByteArray xf(bool style)
{
    QByteArray r;
    u16(r, 0); // font
    u16(r, 0); // number format
    u16(r, style ? 0xFFF5 : 0x0001);
    u16(r, 0x0020);
    u32(r, 0x000020C0);
    u32(r, 0);
    return r;
}

QByteArray label(int row, int col, const QByteArray& text)
{
    QByteArray r;
    u16(r, static_cast<unsigned>(row));
    u16(r, static_cast<unsigned>(col));
    u16(r, 15); // the cell format
    // The text is already in code page 1250, one byte per character, so cutting at 255 bytes
    // cannot split a letter.
    const QByteArray t = text.left(255);
    u16(r, static_cast<unsigned>(t.size()));
    r.append(t);
    return r;
}

QByteArray book(const std::vector<QStringList>& rows, int columns)
{
    QByteArray globals;
    record(globals, 0x0809, bof(0x0005));
    {
        QByteArray cp;
        u16(cp, 1250);
        record(globals, 0x0042, cp);
    }
    {
        QByteArray w; // the workbook window
        for (unsigned v : {0u, 0u, 0x25BCu, 0x1572u, 0x0038u, 0u, 0u, 1u, 0x0258u})
            u16(w, v);
        record(globals, 0x003D, w);
    }
    for (int i = 0; i < 5; ++i)
        record(globals, 0x0031, font());
    // The first fifteen formats are style formats and the last, index 15, is the cell format.
    // label() names that index in every cell, so the count and the order here are tied to it.
    for (int i = 0; i < 16; ++i)
        record(globals, 0x00E0, xf(i < 15));
    const QByteArray sheetName("LIST_PRC");
    // Record header 4, offset 4, flags 2, name length 1, then the name: 4 + 4 + 2 + 1 + 8 = 19
    // bytes. It must match the body built below.
    const int boundSheetSize = 4 + 4 + 2 + 1 + sheetName.size();
    // The sheet record holds the position of the sheet's BOF within the stream, which is needed
    // before the rest of the globals exist. The records so far take 480 bytes, so the sheet starts
    // at 480 + 19 + 4 = 503. A record added after this line would have to be counted too.
    const int sheetOffset = globals.size() + boundSheetSize + 4; // + EOF
    {
        QByteArray bs;
        u32(bs, static_cast<std::uint32_t>(sheetOffset));
        u16(bs, 0);
        bs.append(static_cast<char>(sheetName.size()));
        bs.append(sheetName);
        record(globals, 0x0085, bs);
    }
    record(globals, 0x000A, {});

    QByteArray sheet;
    record(sheet, 0x0809, bof(0x0010));
    {
        // The used range is given as first row, last row plus one, first column, last column plus
        // one. The row count therefore goes in as it is, heading included.
        QByteArray dim;
        u16(dim, 0);
        u16(dim, static_cast<unsigned>(rows.size()));
        u16(dim, 0);
        u16(dim, static_cast<unsigned>(columns));
        u16(dim, 0);
        record(sheet, 0x0200, dim);
        QByteArray w; // the sheet window: grid lines, headings, selected
        u16(w, 0x06B6);
        u16(w, 0);
        u16(w, 0);
        u32(w, 0);
        record(sheet, 0x023E, w);
    }
    // Empty cells get no record; the sheet shows them blank anyway. Row and column come from the
    // loop indexes, so skipping one shifts nothing.
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                record(sheet, 0x0204, label(static_cast<int>(r), c, cp1250Bytes(rows[r][c])));
    record(sheet, 0x000A, {});
    return globals + sheet;
}

constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;

// An entry is exactly 128 bytes: 64 for the name, 64 for the rest. The name may have at most 31
// characters, because a zero terminator must fit too. The stored name length is in bytes with the
// terminator: "Book" gives (4 + 1) * 2 = 10, an unused entry 0.
QByteArray dirEntry(const QString& name, int type, std::uint32_t child, std::uint32_t start, std::uint32_t size)
{
    QByteArray e;
    for (QChar c : name)
        u16(e, c.unicode());
    u16(e, 0);
    e = e.leftJustified(64, '\0');
    u16(e, name.isEmpty() ? 0 : static_cast<unsigned>((name.size() + 1) * 2));
    e.append(static_cast<char>(type));
    e.append(static_cast<char>(1)); // black
    u32(e, kFree);                  // left sibling
    u32(e, kFree);                  // right sibling
    u32(e, child);
    e.append(QByteArray(16 + 4 + 16, '\0')); // class, state, times
    u32(e, start);
    u32(e, size);
    u32(e, 0);
    return e;
}

// A compound document holding `stream` as "Book". The stream is kept at 4096 bytes or more so
// that it lives in regular sectors.
QByteArray compound(QByteArray stream)
{
    if (stream.size() < 4096)
        stream = stream.leftJustified(4096, '\0');
    const std::uint32_t dataSectors = static_cast<std::uint32_t>((stream.size() + 511) / 512);
    // Taken before the padding to whole sectors, so the directory states the stream's length and
    // not the space it occupies.
    const std::uint32_t streamSize = static_cast<std::uint32_t>(stream.size());
    stream = stream.leftJustified(static_cast<int>(dataSectors * 512), '\0');
    // One FAT sector describes 128 sectors, and the FAT must also cover the directory and itself,
    // hence the loop. With 126 data sectors the total is 128 and one is enough; with 127 it is
    // 129, so a second is added.
    std::uint32_t fatSectors = 1;
    while ((dataSectors + 1 + fatSectors) > fatSectors * 128)
        ++fatSectors;
    // Sector numbers start after the 512-byte header: data from 0, then one directory sector, then
    // the FAT. The final concatenation has to follow this order.
    const std::uint32_t dirSector = dataSectors;
    const std::uint32_t firstFat = dataSectors + 1;

    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    u16(header, 0x003E);
    u16(header, 0x0003);
    u16(header, 0xFFFE);
    u16(header, 9);
    u16(header, 6);
    header.append(QByteArray(6, '\0'));
    u32(header, 0);
    u32(header, fatSectors);
    u32(header, dirSector);
    u32(header, 0);
    u32(header, 4096);
    u32(header, kEnd); // no mini FAT
    u32(header, 0);
    u32(header, kEnd); // no further FAT list
    u32(header, 0);
    // These 109 slots fill the header up to 512 bytes. No further list is written, so they are the
    // upper limit for FAT sectors.
    for (std::uint32_t i = 0; i < 109; ++i)
        u32(header, i < fatSectors ? firstFat + i : kFree);

    // Four entries of 128 bytes fill the one directory sector. The root's child 1 is the index of
    // "Book", whose data starts at sector 0.
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
    dir += dirEntry(QStringLiteral("Book"), 2, kFree, 0, streamSize);
    dir += dirEntry(QString(), 0, kFree, 0, 0);
    dir += dirEntry(QString(), 0, kFree, 0, 0);

    QByteArray fat;
    // Each data sector points to the next and the last one ends the chain: for 8 sectors the
    // entries are 1 to 7, then kEnd.
    for (std::uint32_t i = 0; i < dataSectors; ++i)
        u32(fat, i + 1 < dataSectors ? i + 1 : kEnd);
    u32(fat, kEnd); // the directory
    for (std::uint32_t i = 0; i < fatSectors; ++i)
        u32(fat, kFatSector);
    // Bytes of 0xFF make every remaining entry equal to kFree.
    fat = fat.leftJustified(static_cast<int>(fatSectors * 512), '\xFF');
    return header + stream + dir + fat;
}

} // namespace

bool pit11ExportList(store::Session& session, const std::vector<std::uint32_t>& records,
                     const QString& folder, QString* error)
{
    static const char* const fields[] = {"IMIE", "NAZWISKO", "KOD_POCZT", "MIASTO", "ADRES", "ADRES_D", "ADRES_M"};
    store::Cursor* shared = session.cursor("PRAC");
    if (!shared) {
        if (error)
            *error = QStringLiteral("Brak tabeli PRAC");
        return false;
    }
    // A cursor of its own over the same table, so the shared one keeps its record.
    store::Cursor c(shared->sharedTable());
    std::vector<QStringList> rows;
    QStringList head;
    for (const char* f : fields)
        head << QString::fromLatin1(f);
    rows.push_back(head);
    // Rows follow the order of `records`, and a number that cannot be reached is left out without
    // an error. With no rows left the workbook still has its heading.
    for (std::uint32_t recno : records) {
        if (!c.go(recno))
            continue;
        QStringList row;
        for (const char* f : fields)
            row << personnel::trimmedOf(c, f);
        rows.push_back(row);
    }

    const QString local = localPath(folder);
    QDir().mkpath(local);
    QSaveFile file(QDir(local).filePath(QStringLiteral("LIST_PRC.xls")));
    // Without the fallback, opening fails where no temporary file can be made beside the target,
    // and an existing workbook is never overwritten in place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = compound(book(rows, static_cast<int>(std::size(fields))));
    // The new file takes the target's name only at commit(), so a short write or a failed commit
    // leaves the previous one standing.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    return true;
}

} // namespace zep::payroll
