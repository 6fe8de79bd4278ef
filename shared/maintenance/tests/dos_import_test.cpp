/*
 * Runs the import of an old DOS data folder against real files in temporary folders and reads the
 * resulting tables back. The fixture writes the old tables record by record in a chosen code page,
 * can add records to the current data folder beforehand, and turns table contents into short
 * strings for comparison. The tests cover a complete import, the choice of code page for unmarked
 * tables, and imports refused because of oversized, damaged or unreadable data, after which the
 * current tables must be as before. A last test, without the fixture, covers the check of the
 * chosen folder.
 */
#include "shared/maintenance/dos_import.h"

#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"
#include "testsupport/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

using namespace zep;

namespace
{

using Row = std::vector<std::pair<const char*, store::Value>>;

// An old DOS data folder and a fresh data folder beside it.
class DosImportTest : public ::testing::Test
{
protected:
    // The public variables and the error handler are shared by the whole process, so leftovers of
    // an earlier test are released before the two variables are declared anew. A failed assertion
    // here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid()) << data.error().toStdString();
        ASSERT_TRUE(old.isValid());
        pub().releaseAll();
        installErrHandle();
        pub().declare(QStringLiteral("glob_open"), QStringLiteral("SELECT"));
        pub().declare(QStringLiteral("rep_this"), false);
    }
    // GoogleTest calls this even after a failed SetUp, so the global handler does not outlive the
    // test.
    void TearDown() override
    {
        removeErrHandle();
        pub().releaseAll();
    }

    // Writes a dBase III table of the old folder in `page`; `unmarked` then clears the code
    // page mark of its header, as the DOS version left it.
    void oldTable(const char* name, std::vector<store::FieldDesc> fields, store::CodePage page,
                  std::initializer_list<Row> rows, bool unmarked = false, bool lastDeleted = false)
    {
        const std::string path =
            (QDir(old.path()).filePath(QLatin1String(name)) + ".DBF").toStdString();
        store::TableSpec tableDef;
        tableDef.fields = std::move(fields);
        tableDef.layout = store::Layout::DBase3;
        tableDef.codePage = page;
        // Lets a test write the same old table again, as the loop over damaged files does with the
        // whole folder.
        tableDef.overwrite = true;
        ASSERT_TRUE(store::Table::create(path, tableDef));
        {
            // The block ends the life of the table and its cursor before the header is patched
            // below through a separate file handle.
            auto table = store::Table::open(path, {true, false});
            ASSERT_TRUE(table) << table.status().message();
            store::Cursor c(*table);
            for (const Row& row : rows) {
                // Fields a row does not name stay blank; the second employee gets no DATA_ZAT this
                // way and later reads back as an empty date.
                ASSERT_TRUE(c.appendBlank());
                for (const auto& [field, value] : row)
                    ASSERT_TRUE(c.replace(field, value)) << field;
            }
            // The cursor still stands on the record appended last, so that is the one marked as
            // deleted. It stays in the file, which gives the import a record to leave out. At
            // least one row is needed for this.
            if (lastDeleted) {
                ASSERT_TRUE(c.deleteRecord());
            }
            ASSERT_TRUE((*table)->flush());
        }
        if (unmarked) {
            QFile f(QString::fromStdString(path));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            // Byte 29 of a DBF header holds the code page mark. The length is passed to write
            // because a NUL taken as a C string would be empty.
            ASSERT_TRUE(f.seek(29));
            ASSERT_EQ(f.write("\0", 1), 1);
        }
    }

    // The usual old folder: employees in 852, users in Mazovia, occupations in 852 bytes
    // without a mark, one payroll list.
    void standardOldFolder()
    {
        oldTable("PRAC",
                 {{"KOD", 'N', 0, 6, 0, 0},
                  {"NAZWISKO", 'C', 0, 30, 0, 0},
                  {"IMIE", 'C', 0, 15, 0, 0},
                  {"DATA_ZAT", 'D', 0, 8, 0, 0},
                  {"KOD_ZAW", 'C', 0, 11, 0, 0},
                  {"STARE", 'C', 0, 5, 0, 0}},
                 store::CodePage::Cp852,
                 {{{"KOD", 1},
                   {"NAZWISKO", "Żółćwiński"},
                   {"IMIE", "Łucja"},
                   {"DATA_ZAT", store::Date{1995, 3, 1}},
                   {"KOD_ZAW", "ŚLUSARZ"},
                   {"STARE", "x"}},
                  {{"KOD", 2}, {"NAZWISKO", "Gęś"}, {"IMIE", "Ńa"}},
                  {{"KOD", 3}, {"NAZWISKO", "Usunięty"}}},
                 false, true);
        // The password is filled in so that the import can be seen to empty it.
        oldTable("KODY",
                 {{"KOD", 'C', 0, 4, 0, 0},
                  {"NAZWISKO", 'C', 0, 25, 0, 0},
                  {"PASWORD", 'C', 0, 10, 0, 0}},
                 store::CodePage::Mazovia,
                 {{{"KOD", "AB01"}, {"NAZWISKO", "Źdźbło"}, {"PASWORD", "TAJNE"}}});
        // With the mark cleared, nothing in the file tells its code page, so the reading of these
        // texts depends on the option given to the import.
        oldTable("ZAWOD", {{"KOD_ZAW", 'C', 0, 11, 0, 0}, {"NAZWA", 'C', 0, 15, 0, 0}},
                 store::CodePage::Cp852, {{{"KOD_ZAW", "ŚLUSARZ"}, {"NAZWA", "Ślusarz ąę"}}}, true);
        oldTable(
            "LISTY_PL",
            {{"SYMBOL", 'C', 0, 4, 0, 0}, {"NAZWA", 'C', 0, 30, 0, 0}, {"ROK", 'N', 0, 4, 0, 0}},
            store::CodePage::Cp852,
            {{{"SYMBOL", "LP01"}, {"NAZWA", "Lista styczeń"}, {"ROK", 1999}}});
    }

    // The visible records of a data folder table, each as the listed fields joined by "|".
    std::vector<std::string> rows(const char* table, std::initializer_list<const char*> fields)
    {
        // Failures are reported with EXPECT because ASSERT cannot be used in a function that
        // returns a value.
        std::vector<std::string> out;
        auto t = store::Table::open(data.filePath(std::string(table) + ".DBF"), {false, true});
        EXPECT_TRUE(t) << table;
        if (!t)
            return out;
        store::Cursor c(*t);
        for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip()) {
            std::string line;
            for (const char* f : fields) {
                // Numbers lose their fraction and dates their day: 1 March 1995 becomes "1995.3"
                // and an empty date "0.0". A value of another kind adds nothing, but its bar is
                // still written, so the columns keep their places.
                auto v = c.get(f);
                EXPECT_TRUE(v) << f;
                // For a text of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0,
                // which leaves an empty string.
                if (v && v->kind() == store::Value::Kind::Text)
                    line += v->text().substr(0, v->text().find_last_not_of(' ') + 1);
                else if (v && v->kind() == store::Value::Kind::Number)
                    line += std::to_string(static_cast<long>(v->number()));
                else if (v && v->kind() == store::Value::Kind::Date)
                    line += std::to_string(v->date().year) + "." + std::to_string(v->date().month);
                line += '|';
            }
            out.push_back(line);
        }
        return out;
    }

    void addCurrent(const char* table,
                    std::initializer_list<std::pair<const char*, store::Value>> fields)
    {
        auto t = store::Table::open(data.filePath(std::string(table) + ".DBF"), {true, false});
        ASSERT_TRUE(t) << t.status().message();
        // The index is attached before the record is appended, so that its tags take in the new
        // record as well.
        ASSERT_TRUE(store::attachStructuralIndex(**t));
        store::Cursor c(*t);
        ASSERT_TRUE(c.appendBlank());
        for (const auto& [f, v] : fields)
            ASSERT_TRUE(c.replace(f, v));
        ASSERT_TRUE((*t)->flush());
    }

    zep::testing::DataFolder data;
    QTemporaryDir old;
};

TEST_F(DosImportTest, TextsRecodedValuesKeptPasswordsEmptied)
{
    standardOldFolder();
    // Two kinds of records that must survive: LIMITY is not among the imported tables, while BANK
    // is one of them but has no file in the old folder.
    addCurrent("LIMITY", {{"KOD", 5}});
    addCurrent("BANK", {{"KOD", 7}, {"NAZWA", "Mój bank"}});

    DosImport import(old.path(), data.path(), DosCodePage::Latin2);
    // The records just added to LIMITY and BANK do not make the target count as filled.
    EXPECT_EQ(import.target(), DosImport::Target::Empty);
    // Collects the progress count of each call, to compare the first and the last after the run.
    std::vector<int> steps;
    import.progress = [&](int done, int total, const QString&) { EXPECT_EQ(total, 42);
    steps.push_back(done);
};
const DosImportResult r = import.run();
// The checks below read the replaced tables, so the test stops here if the import failed, showing
// its reason.
ASSERT_TRUE(r.replaced) << r.failure.toStdString();
EXPECT_TRUE(r.indexed);
EXPECT_EQ(steps.front(), 0);
EXPECT_EQ(steps.back(), 42);
// Of the 42 tables four are in the old folder, which leaves 38. The progress count still ends at
// 42, so missing tables are counted as steps too.
EXPECT_EQ(r.missing.size(), 38);
EXPECT_TRUE(r.missing.contains(QStringLiteral("BANK")));

// 852 and Mazovia tables read by their mark; the unmarked one recoded from 852. The
// deleted employee stays behind, the field only the old table had is dropped.
EXPECT_EQ(rows("PRAC", {"KOD", "NAZWISKO", "IMIE", "DATA_ZAT", "KOD_ZAW"}),
          (std::vector<std::string>{"1|Żółćwiński|Łucja|1995.3|ŚLUSARZ|", "2|Gęś|Ńa|0.0||"}));
EXPECT_EQ(rows("ZAWOD", {"KOD_ZAW", "NAZWA"}), (std::vector<std::string>{"ŚLUSARZ|Ślusarz ąę|"}));
EXPECT_EQ(rows("KODY", {"KOD", "NAZWISKO", "PASWORD"}),
          (std::vector<std::string>{"AB01|Źdźbło||"}));
EXPECT_EQ(rows("LISTY_PL", {"SYMBOL", "ROK"}), (std::vector<std::string>{"LP01|1999|"}));
// Tables the old folder lacks, and tables the import leaves alone, keep their records.
EXPECT_EQ(rows("BANK", {"KOD"}), (std::vector<std::string>{"7|"}));
EXPECT_EQ(rows("LIMITY", {"KOD"}), (std::vector<std::string>{"5|"}));

// The employees are found through the rebuilt tags.
auto prac = store::Table::open(data.filePath("PRAC.DBF"), {false, true});
ASSERT_TRUE(prac);
// Opening a table does not bring in its index here; without this step there would be no order to
// set.
ASSERT_TRUE(store::attachStructuralIndex(**prac));
store::Cursor c(*prac);
ASSERT_TRUE(c.setOrder(1));
// The key is the number as text, right-aligned to the six places of KOD: five blanks and the
// digit.
auto found = c.seek("     2");
ASSERT_TRUE(found);
EXPECT_TRUE(*found);
// The working folder made inside the data folder must be gone after a successful run.
EXPECT_TRUE(QDir(data.path()).entryList({QStringLiteral("IMPORT-*")}, QDir::Dirs).isEmpty());
} // namespace

TEST_F(DosImportTest, PlainLettersOptionLeavesUnmarkedTextsAsStored)
{
    standardOldFolder();
    DosImport import(old.path(), data.path(), DosCodePage::None);
    ASSERT_TRUE(import.run().replaced);
    // Only a difference is expected: without recoding, the 852 bytes cannot come out as the proper
    // Polish letters. PRAC carries its mark, so the next line expects correct letters despite the
    // option.
    EXPECT_NE(rows("ZAWOD", {"NAZWA"}), (std::vector<std::string>{"Ślusarz ąę|"}));
    EXPECT_EQ(rows("PRAC", {"IMIE"}).at(0), "Łucja|");

    // The first import has filled the folder, so a new import over it must report records. It is
    // only asked, not run.
    DosImport mazovia(old.path(), data.path(), DosCodePage::Mazovia);
    EXPECT_EQ(mazovia.target(), DosImport::Target::HasRecords);
}

TEST_F(DosImportTest, ACopyThatIsNotWholeChangesNothing)
{
    standardOldFolder();
    addCurrent("DZIALY", {{"KOD", "D1"}});
    // The old list's name is longer than the program's field holds.
    oldTable("LISTY_SK", {{"SYMBOL", 'C', 0, 4, 0, 0}}, store::CodePage::Cp852,
             {{{"SYMBOL", "LP01"}}});
    // Forty letters fit the old field of 60 but not the current one, so this single value has to
    // stop the whole import.
    oldTable("DZIALY", {{"KOD", 'C', 0, 60, 0, 0}}, store::CodePage::Cp852,
             {{{"KOD", std::string(40, 'X')}}});

    const DosImportResult r = DosImport(old.path(), data.path(), DosCodePage::Latin2).run();
    EXPECT_FALSE(r.replaced);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("DZIALY"))) << r.failure.toStdString();
    // The table at fault keeps its one record D1, and PRAC and LISTY_SK, whose old data is
    // readable, stay empty: either all tables are replaced or none.
    EXPECT_EQ(rows("DZIALY", {"KOD"}).size(), 1u);
    EXPECT_TRUE(rows("PRAC", {"KOD"}).empty());
    EXPECT_TRUE(rows("LISTY_SK", {"SYMBOL"}).empty());
    // The working folder is removed after a refusal as well.
    EXPECT_TRUE(QDir(data.path()).entryList({QStringLiteral("IMPORT-*")}, QDir::Dirs).isEmpty());
}

TEST_F(DosImportTest, ATableWithDamagedNumbersOrFieldNamesIsRefusedByName)
{
    // Bytes written over the second employee's KOD, or over the name of the first field.
    struct Damage {
        const char* what;
        int at; // -1: the record's KOD field, else an offset in the header
        QByteArray bytes;
    };
    // The three number cases are six bytes long, exactly the width of KOD, so neighbouring fields
    // stay intact. The first field description starts at byte 32 of the header with an 11-byte
    // name; "KODXXXXXXXX" fills all 11 and leaves no room for the closing NUL.
    const Damage cases[] = {{"asterisks of an overflow", -1, "*****1"},
                            {"an exponent past any double", -1, "9e9999"},
                            {"digits and rubbish", -1, "  12ab"},
                            {"a name without its NUL", 32, "KODXXXXXXXX"}};
    for (const Damage& d : cases) {
        // Writes the old folder anew, so that each round has just its own damage. The data folder
        // can be reused because a refused import leaves it unchanged.
        standardOldFolder();
        QFile f(old.filePath(QStringLiteral("PRAC.DBF")));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray head = f.read(12);
        // Bytes 8 and 9 hold the header length and bytes 10 and 11 the record length, low byte
        // first. The casts to quint8 keep a byte above 127 from turning negative.
        const int headerLength = quint8(head[8]) | quint8(head[9]) << 8;
        const int recordLength = quint8(head[10]) | quint8(head[11]) << 8;
        // Skips the header, the first record and the deletion mark of the second, which leads to
        // its first field, KOD. A record has 1 + 6 + 30 + 15 + 8 + 11 + 5 = 76 bytes, so the place
        // is 77 bytes past the header.
        ASSERT_TRUE(f.seek(d.at >= 0 ? d.at : headerLength + recordLength + 1));
        ASSERT_EQ(f.write(d.bytes), d.bytes.size());
        // Closing writes out the buffered bytes before the import opens the file.
        f.close();

        const DosImportResult r = DosImport(old.path(), data.path(), DosCodePage::Latin2).run();
        EXPECT_FALSE(r.replaced) << d.what;
        EXPECT_TRUE(r.failure.contains(QStringLiteral("PRAC")) && r.failure.contains(QStringLiteral("KOD")))
            << d.what << ": " << r.failure.toStdString();
        EXPECT_TRUE(rows("PRAC", {"KOD"}).empty()) << d.what;
    }
}

TEST_F(DosImportTest, AnUnreadableOldTableIsToldInPolish)
{
    standardOldFolder();
    // The standard folder has no DZIALY, so this creates one; its 11 bytes are shorter than the
    // 32-byte start of a DBF header.
    QFile damaged(QDir(old.path()).filePath(QStringLiteral("DZIALY.DBF")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a table");
    damaged.close();

    const DosImportResult r = DosImport(old.path(), data.path(), DosCodePage::Latin2).run();
    EXPECT_FALSE(r.replaced);
    EXPECT_TRUE(r.failure.contains(QStringLiteral("nie mogę odczytać tabeli źródłowej: plik nie jest "
                                                  "tabelą albo ma uszkodzony nagłówek")))
        << r.failure.toStdString();
}

// An empty answer means the folder is accepted; otherwise the text is the message for the user. No
// fixture is used, since no data folder is involved.
TEST(DosFolder, RefusedWithoutThePayrollListTable)
{
    QTemporaryDir dir;
    EXPECT_TRUE(dosFolderRefusal(QStringLiteral("  "))
                    .startsWith(QStringLiteral("Wpisz właściwą ścieżkę")));
    // The message joins folder and file name with a backslash on every platform.
    EXPECT_EQ(dosFolderRefusal(dir.path()), QStringLiteral("Nie mogę odnaleźć pliku: ") +
                                                dir.path() + QStringLiteral("\\LISTY_PL.DBF"));
    // An empty file with a lower-case name is enough: the check looks for the table regardless of
    // case and does not read its contents.
    QFile f(dir.filePath(QStringLiteral("listy_pl.dbf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(dosFolderRefusal(dir.path()).isEmpty());
    EXPECT_EQ(dosImportTables().size(), 42);
    // The table name is given in lower case here, so the lookup must not depend on case.
    EXPECT_EQ(dosRecodedFields(QStringLiteral("prac")).size(), 23);
}

} // namespace
