/*
 * Writes XLS files and has independent programs read them back, so the format is judged by other
 * readers than the writer's own code. xlrd shows the stored types and values, ssconvert shows the
 * cells as formatted; a test is skipped when its reader is not installed. Further tests cover the
 * split of long tables into sheets, refused input, and the step from a store cursor to the columns
 * and rows the writer takes. The fixture supplies the same columns, rows and temporary folder to
 * each of its tests.
 */
#include "shared/lib/xls_writer.h"
#include "shared/store/table.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace {

using K = XlsColumn::Kind;

// The system's python, where the Debian packages install xlrd.
QString python()
{
    const QString system = QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return system.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : system;
}

// Runs a program and returns its standard output. The checks are EXPECT and not ASSERT because a
// fatal assertion can only be used in a function returning void; after a failure the caller gets
// whatever output there was, and its own line count then fails.
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Each cell as xlrd reads it: its type name and its value, one row a line.
const char* kXlrdDump = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
names = {xlrd.XL_CELL_TEXT: 'text', xlrd.XL_CELL_NUMBER: 'number', xlrd.XL_CELL_DATE: 'date',
         xlrd.XL_CELL_BOOLEAN: 'bool', xlrd.XL_CELL_EMPTY: 'empty'}
print('sheets', book.nsheets, book.sheet_names()[0])
for sh in book.sheets():
    for r in range(sh.nrows):
        out = []
        for c in sh.row(r):
            v = c.value
            if c.ctype == xlrd.XL_CELL_DATE:
                v = '%04d.%02d.%02d' % xlrd.xldate_as_tuple(v, book.datemode)[:3]
            out.append('%s:%s' % (names.get(c.ctype, c.ctype), v))
        print('|'.join(out))
)";

class XlsWriter : public ::testing::Test {
protected:
    // One column of each kind, and a second number column with two decimals, so that the default
    // number format and an explicit one are both written.
    std::vector<XlsColumn> columns{{QStringLiteral("NAZWISKO"), K::Text},
                                   {QStringLiteral("KOD"), K::Number},
                                   {QStringLiteral("DNI"), K::Number, 2},
                                   {QStringLiteral("DATA_OD"), K::Date},
                                   {QStringLiteral("AKT"), K::Logical}};
    // The names need Polish letters to survive the trip. The second row has a negative number and
    // an invalid QDate, which must become an empty cell and not some default date.
    std::vector<XlsRow> rows{
        {QStringLiteral("Żółć Gęślą Jaźń"), 12.0, 3.5, QDate(2017, 1, 30), true},
        {QStringLiteral("Łukasz Ćwik"), 7.0, -1.25, QDate(), false},
    };
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("dni_wolne_2017.xls")); }
};

TEST_F(XlsWriter, ReadBackByXlrd)
{
    const QString py = python();
    // execute() returns a non-zero code both when python cannot be started and when the import
    // fails, so either one leads to the skip.
    if (py.isEmpty() || QProcess::execute(py, {QStringLiteral("-c"), QStringLiteral("import xlrd")}) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/setup installs it)";
    ASSERT_TRUE(writeXls(file(), columns, rows));
    const QStringList lines = run(py, {QStringLiteral("-c"), QString::fromLatin1(kXlrdDump), file()})
                                  .split(u'\n', Qt::SkipEmptyParts);
    // One line for the sheet count, one for the headings and two for the rows.
    ASSERT_EQ(lines.size(), 4);
    // The sheet takes its name from the file name without the extension.
    EXPECT_EQ(lines[0].toStdString(), "sheets 1 dni_wolne_2017");
    EXPECT_EQ(lines[1].toStdString(), "text:NAZWISKO|text:KOD|text:DNI|text:DATA_OD|text:AKT");
    // xlrd gives numbers as floating point, hence 12.0, and logical values as 1 or 0. The two
    // decimals of DNI are display format only, so 3.5 appears here as stored.
    EXPECT_EQ(lines[2].toStdString(), "text:Żółć Gęślą Jaźń|number:12.0|number:3.5|date:2017.01.30|bool:1");
    EXPECT_EQ(lines[3].toStdString(), "text:Łukasz Ćwik|number:7.0|number:-1.25|empty:|bool:0");
}

TEST_F(XlsWriter, ReadBackBySsconvert)
{
    const QString ssconvert = QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        GTEST_SKIP() << "gnumeric is not installed (scripts/setup installs it)";
    ASSERT_TRUE(writeXls(file(), columns, rows));
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    // Exported as the cells are shown, so that the formats are seen too.
    run(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"),
                    QStringLiteral("-O"), QStringLiteral("format=preserve separator=, quoting-mode=never"), file(), csv});
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), "NAZWISKO,KOD,DNI,DATA_OD,AKT");
    // The same 3.5 is shown as 3.50 and the date as year.month.day, which proves that the cell
    // formats were written and not just the values.
    EXPECT_EQ(lines[1].toStdString(), "Żółć Gęślą Jaźń,12,3.50,2017.01.30,TRUE");
    EXPECT_EQ(lines[2].toStdString(), "Łukasz Ćwik,7,−1.25,,FALSE"); // gnumeric shows a minus sign
}

TEST_F(XlsWriter, LongTablesGoOnInFurtherSheetsAndLargeFilesStayReadable)
{
    const QString py = python();
    if (py.isEmpty() || QProcess::execute(py, {QStringLiteral("-c"), QStringLiteral("import xlrd")}) != 0)
        GTEST_SKIP() << "python3-xlrd is not installed (scripts/setup installs it)";
    // 40,000 rows of 12 columns: three sheets and a file over 7 MB, which needs more FAT
    // sectors than the document header lists.
    std::vector<XlsColumn> wide;
    for (int c = 0; c < 12; ++c)
        wide.push_back({QStringLiteral("K%1").arg(c), c ? K::Number : K::Text});
    std::vector<XlsRow> many;
    for (int r = 0; r < 40000; ++r) {
        XlsRow row{QStringLiteral("Wiersz %1").arg(r)};
        // Every number encodes its own row and column, so a misplaced cell would show. The last
        // one is 39999 * 100 + 11 = 3999911.
        for (int c = 1; c < 12; ++c)
            row.emplace_back(double(r * 100 + c));
        many.push_back(row);
    }
    ASSERT_TRUE(writeXls(file(), wide, many));
    EXPECT_GT(QFile(file()).size(), 7 * 1024 * 1024);
    const char* count = R"(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
print(' '.join('%s:%d' % (s.name, s.nrows) for s in book.sheets()))
last = book.sheets()[-1]
print(last.cell_value(last.nrows - 1, 0), last.cell_value(last.nrows - 1, 11))
)";
    const QStringList lines = run(py, {QStringLiteral("-c"), QString::fromLatin1(count), file()})
                                  .split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Each sheet holds 16384 rows including a repeated heading, so 16383 data rows. Two full
    // sheets take 32766 of the 40000, leaving 7234, and with the heading the third has 7235.
    EXPECT_EQ(lines[0].toStdString(), "dni_wolne_2017:16384 Arkusz2:16384 Arkusz3:7235");
    // Reading the very last cells proves that the end of the large file can be reached.
    EXPECT_EQ(lines[1].toStdString(), "Wiersz 39999 3999911.0");
}

TEST_F(XlsWriter, RefusesWhatItCannotWriteAndLeavesNoHalfFile)
{
    QString error;
    // Characters the writer cannot store make it refuse the whole file with an error text, not
    // replace them.
    std::vector<XlsRow> bad{{QStringLiteral("日本"), 1.0, 1.0, QDate(), false}};
    EXPECT_FALSE(writeXls(file(), columns, bad, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(file()));
    EXPECT_FALSE(writeXls(dir.filePath(QStringLiteral("no/such/folder/x.xls")), columns, rows, &error));
    // Lists the folder instead of testing one name, so a leftover under another name would be
    // noticed too.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(XlsCursorRows, FieldsBecomeColumnsOfTheirKind)
{
    store::TableSpec tableDef;
    // Offsets begin at 1, past the first byte of the record, and every call moves on by the
    // field's length: 1, 21, 31, 39. The calls must therefore stay in field order; a braced list
    // evaluates them from left to right.
    std::uint32_t offset = 1;
    auto field = [&](const char* name, char type, std::uint8_t length, std::uint8_t decimals = 0) {
        store::FieldDesc f{name, type, offset, length, decimals, 0};
        offset += length;
        return f;
    };
    tableDef.fields = {field("NAZWISKO", 'C', 20), field("KWOTA", 'N', 10, 2), field("DATA", 'D', 8),
                   field("AKT", 'L', 1)};
    auto table = store::Table::createTemporary("T", tableDef);
    ASSERT_TRUE(table);
    store::Cursor cursor(*table);
    ASSERT_TRUE(cursor.appendBlank());
    ASSERT_TRUE(cursor.replace("NAZWISKO", "Gęś"));
    ASSERT_TRUE(cursor.replace("KWOTA", 12.5));
    ASSERT_TRUE(cursor.replace("DATA", store::Date{2017, 3, 1}));
    ASSERT_TRUE(cursor.replace("AKT", true));
    ASSERT_TRUE(cursor.appendBlank()); // blank: no date, no amount
    ASSERT_TRUE(cursor.appendBlank());
    ASSERT_TRUE(cursor.deleteRecord()); // hidden, so not exported

    std::vector<XlsColumn> columns;
    std::vector<XlsRow> rows;
    ASSERT_TRUE(cursorRows(cursor, columns, rows));
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_EQ(columns[1].kind, K::Number);
    EXPECT_EQ(columns[1].decimals, 2);
    EXPECT_EQ(columns[2].kind, K::Date);
    EXPECT_EQ(columns[3].kind, K::Logical);
    // Three records were appended and the last one deleted, so two remain.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(rows[0][0]), QStringLiteral("Gęś")); // trailing blanks trimmed
    EXPECT_EQ(std::get<double>(rows[0][1]), 12.5);
    EXPECT_EQ(std::get<QDate>(rows[0][2]), QDate(2017, 3, 1));
    EXPECT_TRUE(std::get<bool>(rows[0][3]));
    // Blank fields differ by kind: a date column still holds a QDate, though an invalid one, while
    // a blank number becomes monostate. Code that reads rows must check for this before
    // std::get<double>.
    EXPECT_FALSE(std::get<QDate>(rows[1][2]).isValid());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[1][1]));
    // The export walks the cursor to its end and leaves it there, so a caller that needs its old
    // record has to go back to it.
    EXPECT_TRUE(cursor.eof());
    // The rows with blanks must also be accepted by the workbook builder.
    EXPECT_FALSE(xlsWorkbook(columns, rows, QStringLiteral("T")).isEmpty());
}

} // namespace
