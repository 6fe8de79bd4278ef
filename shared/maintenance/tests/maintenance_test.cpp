/*
 * Runs the maintenance code against real files in a temporary folder: a test builds the tables
 * with a verification, damages or fills them, runs one operation and reads the result back from
 * disk. The fixture ties the steps together with one folder, one recorder of dialogs and two
 * counters, while the global variables are reset around each test. Helpers open a table of their
 * own and let it go on return, because a handle left open can keep a later step from rebuilding
 * that table. Tests that go through CHECK_SYS also check its outcome, the messages shown and
 * whether quitting was asked for.
 */
#include "shared/maintenance/check_sys.h"
#include "shared/maintenance/maintenance.h"
#include "shared/maintenance/tests/counting_fs.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/dbc.h"
#include "shared/store/table.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace zep {
namespace {

namespace fs = std::filesystem;
using store::Value;

// A layout as text: "NAME type length.decimals@offset" per field.
std::vector<std::string> layoutText(const std::vector<store::FieldDesc>& fields)
{
    // The offset is part of the text, so two layouts with equal fields at shifted positions still
    // differ. A field KOD of type C, length 7, no decimals, at offset 1 gives "KOD C 7.0@1".
    std::vector<std::string> out;
    for (const auto& f : fields)
        out.push_back(f.name + ' ' + f.type + ' ' + std::to_string(f.length) + '.' +
                      std::to_string(f.decimals) + '@' + std::to_string(f.offset));
    return out;
}

// Holds what one test shares between its steps. GoogleTest makes a new fixture for each test, so
// the folder, the recorded dialogs and the counters start fresh; the pub() variables are global
// and have to be reset by hand.
class MaintenanceTest : public ::testing::Test {
protected:
    // Variables left by an earlier test are released first; releasing them after the declarations
    // would drop sys_dir again. The "NOSELECT" given to glob_open is the value that tests expect
    // to find once CHECK_SYS returns.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        pub().releaseAll();
        installErrHandle();
        pub().declare(QStringLiteral("sys_dir"), m_dir.path());
        pub().declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
    }
    // The variables outlive the fixture, and sys_dir names a folder that disappears with it, so
    // they must not reach the next test.
    void TearDown() override
    {
        removeErrHandle();
        pub().releaseAll();
    }

    std::string path(const std::string& name) const
    {
        return (fs::path(m_dir.path().toStdString()) / name).string();
    }
    // Each call makes a new object, so two operations in one test share only the files and the
    // global variables. The callback taking an int does nothing, so the tests do not wait, and the
    // last one only counts. It captures the fixture and must not outlive it.
    Maintenance work() { return Maintenance({m_dir.path(), [](int) {}, [this] { ++m_quits; }}); }
    bool verify() { return work().wer_struc(); }

    // A free table of `fields` in the data folder holding `rows` (values by field name).
    void makeTable(const std::string& name, std::vector<store::FieldDesc> fields,
                   const std::vector<std::map<std::string, Value>>& rows)
    {
        // An existing table of that name is replaced, which is how tests put an older layout over
        // a current one. No index is attached here, so tags for these rows are left to the next
        // verification. A failed ASSERT leaves only this helper; the calling test goes on with the
        // failure recorded.
        store::TableSpec desc;
        desc.fields = std::move(fields);
        desc.overwrite = true;
        ASSERT_TRUE(store::Table::create(path(name + ".DBF"), desc));
        auto t = store::Table::open(path(name + ".DBF"), {true, false});
        ASSERT_TRUE(t);
        store::Cursor c(*t);
        // Fields missing from a row stay as appendBlank left them. The map goes through the names
        // alphabetically, so a row may list its fields in any order.
        for (const auto& row : rows) {
            ASSERT_TRUE(c.appendBlank());
            for (const auto& [field, value] : row)
                ASSERT_TRUE(c.replace(field, value)) << field;
        }
    }

    // Every visible record of a table: field name -> value, texts without their padding.
    std::vector<std::map<std::string, Value>> records(const std::string& name)
    {
        // No order is set, so records come in the order they were appended and tests can address
        // them by position. Deleted ones are skipped.
        std::vector<std::map<std::string, Value>> out;
        auto t = store::Table::open(path(name + ".DBF"), {false, true});
        // ASSERT cannot be used in a function that returns a value, so a table that does not open
        // is recorded as a failure and gives an empty list.
        EXPECT_TRUE(t) << name;
        if (!t)
            return out;
        store::Cursor c(*t);
        for (c.goTop(); !c.eof(); c.skip()) {
            std::map<std::string, Value> row;
            for (std::size_t i = 0; i < (*t)->fields().size(); ++i) {
                Value v = *c.get(static_cast<int>(i));
                if (v.kind() == Value::Kind::Text) {
                    std::string s = v.text();
                    // Only trailing spaces go: "001" stored in a field of 7 characters compares
                    // equal to "001", while leading spaces still count as a difference.
                    while (!s.empty() && s.back() == ' ')
                        s.pop_back();
                    v = Value(s);
                }
                row[(*t)->fields()[i].name] = v;
            }
            out.push_back(row);
        }
        return out;
    }

    std::vector<std::string> tagNames(const std::string& table)
    {
        // An empty list stands for a missing table, a missing index or an index without tags
        // alike. Names come in tag number order, from 1, and in lower case to match the
        // definitions, so comparing with listedTags() checks the numbering as well as the names.
        std::vector<std::string> out;
        auto t = store::Table::open(path(table + ".DBF"), {false, true});
        if (!t || !store::attachStructuralIndex(**t) || !(*t)->index())
            return out;
        for (int i = 1; i <= (*t)->index()->tagCount(); ++i) {
            std::string n = (*t)->index()->tagName(i);
            // The cast to unsigned char is needed because tolower is undefined for negative values
            // other than EOF, which a plain char can hold.
            for (char& ch : n)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            out.push_back(n);
        }
        return out;
    }

    static std::vector<std::string> listedTags(const std::string& table)
    {
        std::vector<std::string> out;
        for (const auto* t : schema::tagsOf(table))
            out.push_back(t->tag);
        return out;
    }

    // The defaults let CHECK_SYS through both gates: no main window open and the administrator's
    // consent given. The two flags are captured by value, as the callbacks run after this function
    // has returned; the counters are reached through the fixture.
    CheckSysHooks hooks(bool mainWindowOpen = false, bool granted = true)
    {
        CheckSysHooks h;
        h.folder = m_dir.path();
        h.mainWindowOpen = [mainWindowOpen] { return mainWindowOpen; };
        h.askAdministrator = [this, granted] {
            ++m_asked;
            return granted;
        };
        h.quit = [this] { ++m_quits; };
        h.pause = [](int) {};
        return h;
    }

    static QString finished() { return QString::fromUtf16(check_sys_text::kFinished); }

    // Messages shown with that title.
    QStringList titled(const QString& title) const
    {
        // Only plain messages count, so a question with the same title is left out. Texts keep the
        // order in which they were shown, and comparing the whole list also catches a message
        // shown twice.
        QStringList out;
        for (const Shown& s : m_dialogs.shown)
            if (s.kind == Shown::Kind::Message && s.title == title)
                out << s.text;
        return out;
    }

    // The records of a table appended without its index, so that its tags miss them.
    void appendWithoutIndex(const std::string& table, int count)
    {
        auto t = store::Table::open(path(table + ".DBF"), {true, false});
        ASSERT_TRUE(t) << table;
        store::Cursor c(*t);
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(c.appendBlank());
    }

    // Records reached walking tag `tag` of a table.
    int walked(const std::string& table, int tag)
    {
        // The result -1 means that the table, its index or the tag is not there, which differs
        // from 0 for a tag without entries. After two records appended without the index to an
        // empty table, the walk gives 0 until the tag is rebuilt, then 2.
        auto t = store::Table::open(path(table + ".DBF"), {false, true});
        if (!t || !store::attachStructuralIndex(**t))
            return -1;
        store::Cursor c(*t);
        if (!c.setOrder(tag))
            return -1;
        int n = 0;
        for (c.goTop(); !c.eof(); c.skip())
            ++n;
        return n;
    }

    // Declared first and so destroyed last, which keeps the folder in place while the other
    // members go.
    QTemporaryDir m_dir;
    ScopedScriptedDialogs m_dialogs;
    // Raised by the quit callbacks of both work() and hooks().
    int m_quits = 0;
    int m_asked = 0;
};

TEST_F(MaintenanceTest, EmptyFolderGetsContainerAllTablesAndTags)
{
    // Option 2 is the verification, which here has to create everything; option 1, used further
    // down, rebuilds the indexes.
    EXPECT_EQ(CHECK_SYS(2, hooks()), CheckSysOutcome::Ended);
    EXPECT_EQ(m_dialogs.messages(), QStringList{finished()});
    EXPECT_EQ(m_quits, 1);
    EXPECT_EQ(pub().text(QStringLiteral("glob_open")), QStringLiteral("NOSELECT"));

    auto db = store::Database::open(path("ZEP.DBC"));
    ASSERT_TRUE(db);
    auto listed = (*db)->tables();
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->size(), std::size_t(schema::kTableCount));

    int tags = 0;
    for (const schema::TableDef& def : schema::tables()) {
        SCOPED_TRACE(def.name);
        EXPECT_TRUE((*db)->hasTable(def.name));
        auto t = store::Table::open(path(def.name + ".DBF"), {false, true});
        ASSERT_TRUE(t);
        EXPECT_EQ(int((*t)->recordLength()), def.recordLength());
        // The link stored in the table must be the one the container gives out, or the table would
        // not count as belonging to it.
        EXPECT_EQ((*t)->backlink(), (*db)->backlink());
        EXPECT_EQ(tagNames(def.name), listedTags(def.name));
        auto catalogued = (*db)->tags(def.name);
        ASSERT_TRUE(catalogued);
        EXPECT_EQ(catalogued->size(), listedTags(def.name).size());
        // Summed over the tables to check the total below, so a tag missing from both the index
        // and its list would still show.
        tags += int(listedTags(def.name).size());
    }
    EXPECT_EQ(tags, schema::kTagCount);
    EXPECT_FALSE(fs::exists(path("error_i.mem")));
    EXPECT_TRUE(fs::exists(path("err.txt")));

    // Declared empty first, so the texts checked below can only have come from the file.
    pub().declare(QStringLiteral("ver_nr"), QString());
    pub().declare(QStringLiteral("ver_dat"), QString());
    ASSERT_EQ(restoreMem(QString::fromStdString(path("VERSION.MEM")), QStringLiteral("ver_*")).outcome,
              MemOutcome::Restored);
    EXPECT_EQ(pub().text(QStringLiteral("ver_nr")), QStringLiteral("v.1.13"));
    EXPECT_EQ(pub().text(QStringLiteral("ver_dat")), QStringLiteral("2017.03.14"));
}

// Building a folder from nothing waits for the disk once for each file that stays, at the
// end; files that come and go on the way (the tag marker, pack work files) are not waited for.
TEST_F(MaintenanceTest, FolderBuiltFromNothingSyncsEachFileOnce)
{
    // Wraps the real file system, so files are still written while the waits are counted by path.
    auto counting = std::make_shared<CountingFs>(store::posixFileSystem());
    Maintenance m({m_dir.path(), [](int) {}, [this] { ++m_quits; }}, counting);
    ASSERT_TRUE(m.wer_struc());
    for (const auto& [file, times] : counting->byFile)
        EXPECT_EQ(times, 1) << file;
    // The path must be absent altogether, which means the marker was never waited for.
    EXPECT_EQ(counting->byFile.count(path("error_i.mem")), 0u);
    // Without this lower bound the loop above would also pass if nothing had been counted.
    EXPECT_GE(counting->flushes, schema::kTableCount);
}

TEST_F(MaintenanceTest, VerifyingAgainKeepsRecordsTagsAndOrders)
{
    ASSERT_TRUE(verify());
    {
        auto t = store::Table::open(path("PRAC.DBF"), {true, false});
        ASSERT_TRUE(t);
        // With the index attached, the new records enter the tags as they are written. The block
        // then closes the table before the second verification.
        ASSERT_TRUE(store::attachStructuralIndex(**t));
        store::Cursor c(*t);
        // Code 7 is appended before code 3, so that key order and record order differ. The Polish
        // letters check that text and memo survive in the table's encoding.
        const struct {
            int kod;
            const char* nazwa;
            const char* pesel;
            const char* memo;
        } people[] = {{7, "Żółkiewska", "85010112345", "uwagi: ąęś"}, {3, "Kowalski", "70123154321", ""}};
        for (const auto& p : people) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("KOD", Value(p.kod)));
            ASSERT_TRUE(c.replace("NAZWA", Value(p.nazwa)));
            ASSERT_TRUE(c.replace("PESEL", Value(p.pesel)));
            ASSERT_TRUE(c.replace("INF_DOD", Value(p.memo)));
        }
    }
    // Taken for all tables, as a needless conversion could change any of them, not only PRAC.
    std::map<std::string, std::vector<std::map<std::string, Value>>> before;
    for (const auto& def : schema::tables())
        before[def.name] = records(def.name);

    ASSERT_TRUE(verify());
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    for (const auto& def : schema::tables()) {
        EXPECT_EQ(records(def.name), before[def.name]) << def.name;
        EXPECT_EQ(tagNames(def.name), listedTags(def.name)) << def.name;
    }

    // Order 2 is the search name in capitals, order 5 the PESEL number.
    auto t = store::Table::open(path("PRAC.DBF"), {false, true});
    ASSERT_TRUE(t);
    ASSERT_TRUE(store::attachStructuralIndex(**t));
    store::Cursor c(*t);
    ASSERT_TRUE(c.setOrder(2));
    // The beginning of a key is enough: "ŻÓŁK" finds "Żółkiewska" only if the key is in capitals,
    // Polish letters included.
    auto found = c.seek("ŻÓŁK");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(c.get("KOD")->number(), 7);
    ASSERT_TRUE(c.setOrder(5));
    found = c.seek("70123154321");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(c.get("KOD")->number(), 3);
    ASSERT_TRUE(c.setOrder(1));
    c.goTop();
    // Code 3 was appended second, so finding it at the top shows that order 1 follows the code.
    EXPECT_EQ(c.get("KOD")->number(), 3);
}

TEST_F(MaintenanceTest, OlderLayoutsAreConvertedKeepingEveryValue)
{
    // Builds the container and all the tables first, so that only what is replaced or removed
    // below is out of date.
    ASSERT_TRUE(verify());
    using F = store::FieldDesc;
    // LIMITY without DNI_NOM.
    makeTable("LIMITY", {F{"KOD", 'N', 0, 6, 0, 0}, F{"DNI", 'N', 0, 4, 0, 0},
                         F{"KOD_DW", 'N', 0, 3, 0, 0}, F{"ROK", 'N', 0, 4, 0, 0}},
              {{{"KOD", Value(12)}, {"DNI", Value(26)}, {"KOD_DW", Value(1)}, {"ROK", Value(2017)}},
               {{"KOD", Value(13)}, {"DNI", Value(20)}, {"KOD_DW", Value(1)}, {"ROK", Value(2016)}}});
    // DZIALY with a narrower NAZWA_1 and without KONTO; one record deleted.
    makeTable("DZIALY",
              {F{"KOD", 'C', 0, 7, 0, 0}, F{"NAZWA", 'C', 0, 15, 0, 0}, F{"NAZWA_1", 'C', 0, 30, 0, 0},
               F{"NAZWA_2", 'C', 0, 50, 0, 0}, F{"DATA_REJ", 'D', 0, 8, 0, 0}},
              {{{"KOD", Value("001")}, {"NAZWA", Value("KSIEGOWOSC")},
                {"NAZWA_1", Value("Dział księgowości")}, {"DATA_REJ", Value(store::Date{2017, 3, 14})}},
               {{"KOD", Value("002")}, {"NAZWA", Value("USUNIETY")}}});
    {
        auto t = store::Table::open(path("DZIALY.DBF"), {true, false});
        ASSERT_TRUE(t);
        // Records are numbered from 1, so this marks the one with code "002".
        ASSERT_TRUE((*t)->setDeleted(2, true));
    }
    // FUNDUSZE with its code kept as text.
    makeTable("FUNDUSZE", {F{"KOD", 'C', 0, 4, 0, 0}, F{"NAZWA", 'C', 0, 15, 0, 0}},
              {{{"KOD", Value("  12")}, {"NAZWA", Value("ZUS Łódź")}}});
    // PRAC of an older version: without its last field, its memo in a memo file of its own.
    {
        // Derived from the current definition instead of written out, so it stays one field behind
        // when the definition changes.
        std::vector<F> older = schema::findTable("PRAC")->layout();
        older.pop_back();
        makeTable("PRAC", older,
                  {{{"KOD", Value(1)}, {"NAZWISKO", Value("Wójcik")}, {"INF_DOD", Value("badania 2017")}},
                   {{"KOD", Value(2)}, {"NAZWISKO", Value("Zając")}, {"INF_DOD", Value("")}}});
    }
    // A missing table and a missing container file are mixed with the old layouts, so one
    // verification has to mend all of them.
    fs::remove(path("KODY.DBF"));
    fs::remove(path("KODY.CDX"));
    fs::remove(path("ZEP.DCT"));

    ASSERT_TRUE(verify());
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.messages().join("|").toStdString();

    for (const auto& def : schema::tables()) {
        SCOPED_TRACE(def.name);
        auto t = store::Table::open(path(def.name + ".DBF"), {false, true});
        ASSERT_TRUE(t);
        EXPECT_EQ(layoutText((*t)->fields()), layoutText(def.layout()));
        EXPECT_EQ(tagNames(def.name), listedTags(def.name));
    }
    const auto limity = records("LIMITY");
    ASSERT_EQ(limity.size(), 2u);
    EXPECT_EQ(limity[0].at("KOD"), Value(12));
    EXPECT_EQ(limity[0].at("DNI"), Value(26));
    EXPECT_EQ(limity[1].at("ROK"), Value(2016));
    // A field new to the table gets no invented value: DNI_NOM is null here, while the new text
    // field KONTO below is empty.
    EXPECT_TRUE(limity[0].at("DNI_NOM").isNull());

    const auto dzialy = records("DZIALY");
    ASSERT_EQ(dzialy.size(), 1u); // deleted records stay hidden, also from the copy
    EXPECT_EQ(dzialy[0].at("NAZWA_1"), Value("Dział księgowości"));
    EXPECT_EQ(dzialy[0].at("DATA_REJ"), Value(store::Date{2017, 3, 14}));
    EXPECT_EQ(dzialy[0].at("KONTO"), Value(""));

    const auto fundusze = records("FUNDUSZE");
    ASSERT_EQ(fundusze.size(), 1u);
    // The text "  12" has to arrive as the number 12, leading spaces and all.
    EXPECT_EQ(fundusze[0].at("KOD"), Value(12));
    EXPECT_EQ(fundusze[0].at("NAZWA"), Value("ZUS Łódź"));
    const auto prac = records("PRAC");
    ASSERT_EQ(prac.size(), 2u);
    EXPECT_EQ(prac[0].at("NAZWISKO"), Value("Wójcik"));
    EXPECT_EQ(prac[0].at("INF_DOD"), Value("badania 2017"));
    EXPECT_EQ(prac[1].at("INF_DOD"), Value(""));
    EXPECT_EQ(prac[1].at("KONTO_LUN"), Value(""));
    // The walks show that the tags were filled from the converted records, not just created under
    // the right names.
    EXPECT_EQ(walked("LIMITY", 1), 2);
    EXPECT_EQ(walked("PRAC", 2), 2);
    EXPECT_TRUE(records("KODY").empty());

    auto db = store::Database::open(path("ZEP.DBC"));
    ASSERT_TRUE(db);
    EXPECT_EQ((*db)->tables()->size(), std::size_t(schema::kTableCount));
    // The conversion must not leave this table behind.
    EXPECT_FALSE(fs::exists(path("AKUKU.DBF")));
}

TEST_F(MaintenanceTest, LostOrDamagedIndexFilesAreBuiltAgain)
{
    ASSERT_TRUE(verify());
    // The records are in the table but not in its index, so the new index can only get them from
    // the table itself.
    appendWithoutIndex("PRAC", 2);
    fs::remove(path("PRAC.CDX"));
    {
        std::ofstream garbage(path("LIMITY.CDX"), std::ios::binary | std::ios::trunc);
        // The file exists but its content is no index, a different case from the missing one
        // above.
        garbage << std::string(1024, 'x');
    }
    ASSERT_TRUE(verify());
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.messages().join("|").toStdString();
    EXPECT_EQ(tagNames("PRAC"), listedTags("PRAC"));
    EXPECT_EQ(tagNames("LIMITY"), listedTags("LIMITY"));
    // Tag 6 is walked to show that tags after the first are filled too.
    EXPECT_EQ(walked("PRAC", 6), 2);
}

TEST_F(MaintenanceTest, CodeTooWideForItsKeyStillGetsEveryTag)
{
    ASSERT_TRUE(verify());
    {
        auto t = store::Table::open(path("UKL_DNI.DBF"), {true, false});
        ASSERT_TRUE(t);
        store::Cursor c(*t);
        ASSERT_TRUE(c.appendBlank());
        // The five digits of 12345 do not fit such a key. The index is not attached, so the key is
        // first worked out by the verification.
        ASSERT_TRUE(c.replace("KOD", Value(12345))); // the tag keeps the code in 4 characters
    }
    EXPECT_TRUE(verify());
    EXPECT_TRUE(m_dialogs.messages().isEmpty()) << m_dialogs.messages().join("|").toStdString();
    EXPECT_EQ(tagNames("UKL_DNI"), listedTags("UKL_DNI"));
    // The record must still have an entry, even though its key cannot show the whole code.
    EXPECT_EQ(walked("UKL_DNI", 1), 1);
    EXPECT_FALSE(fs::exists(path("error_i.mem")));
}

TEST_F(MaintenanceTest, PackDropsDeletedRecordsAfterTheQuestion)
{
    ASSERT_TRUE(verify());
    {
        auto t = store::Table::open(path("DZIALY.DBF"), {true, false});
        ASSERT_TRUE(t);
        ASSERT_TRUE(store::attachStructuralIndex(**t));
        store::Cursor c(*t);
        for (const char* kod : {"001", "002", "003"}) {
            ASSERT_TRUE(c.appendBlank());
            ASSERT_TRUE(c.replace("KOD", Value(kod)));
        }
        // Only marks record 2; it stays in the file until a pack.
        ASSERT_TRUE((*t)->setDeleted(2, true));
    }
    // Opens the table again on each call, because a pack changes the file. Deleted records are
    // included in the number, unlike in records().
    auto count = [&] { return *(*store::Table::open(path("DZIALY.DBF")))->recordCount(); };

    // Answers the question that pack_dat asks; after No, all three records, the deleted one
    // included, must remain.
    m_dialogs.answers = {Answer::No};
    work().pack_dat();
    EXPECT_EQ(count(), 3u);

    m_dialogs.answers = {Answer::Yes};
    work().pack_dat();
    EXPECT_EQ(count(), 2u);
    const auto dzialy = records("DZIALY");
    ASSERT_EQ(dzialy.size(), 2u);
    // "003" moves up from third to second place, so the tag has to be rebuilt to match the new
    // record numbers.
    EXPECT_EQ(dzialy[1].at("KOD"), Value("003"));
    EXPECT_EQ(walked("DZIALY", 1), 2);
    EXPECT_EQ(tagNames("DZIALY"), listedTags("DZIALY"));
}

// A value the new layout cannot hold stops nothing: the table as it was goes to a dated copy
// beside it, the table is converted (the value left empty there), the administrator is told
// where the copy is, and the verification ends clean, so START is allowed.
TEST_F(MaintenanceTest, ValueThatDoesNotFitIsKeptInADatedCopyAndTheTableConverted)
{
    ASSERT_TRUE(verify());
    using F = store::FieldDesc;
    // Each row breaks the current layout in one way. "Administracja i kadry" has 21 characters for
    // a NAZWA of 15, "123456789" has 9 for a KOD of 7, STARE has no field to go to, and "wczoraj"
    // is not a date.
    const struct {
        const char* what;
        std::vector<F> fields;
        std::map<std::string, Value> row;
        QString field;
        std::string kod; // KOD as the converted table holds it
    } cases[] = {
        {"text too long", {F{"KOD", 'C', 0, 7, 0, 0}, F{"NAZWA", 'C', 0, 30, 0, 0}},
         {{"KOD", Value("001")}, {"NAZWA", Value("Administracja i kadry")}}, "NAZWA", "001"},
        {"field the definition lost", {F{"KOD", 'C', 0, 7, 0, 0}, F{"STARE", 'C', 0, 10, 0, 0}},
         {{"KOD", Value("001")}, {"STARE", Value("ważne")}}, "STARE", "001"},
        {"code wider than its field", {F{"KOD", 'C', 0, 9, 0, 0}},
         {{"KOD", Value("123456789")}}, "KOD", ""},
        {"text for a date", {F{"KOD", 'C', 0, 7, 0, 0}, F{"DATA_REJ", 'C', 0, 10, 0, 0}},
         {{"KOD", Value("001")}, {"DATA_REJ", Value("wczoraj")}}, "DATA_REJ", "001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one fixture, so messages and copies of the previous case are cleared;
        // otherwise the checks below could be met by old ones.
        m_dialogs.shown.clear();
        for (const auto& e : fs::directory_iterator(m_dir.path().toStdString()))
            if (e.path().filename().string().rfind("DZIALY_", 0) == 0)
                fs::remove(e.path());
        makeTable("DZIALY", c.fields, {c.row});
        // makeTable writes a free table; the link makes it look like one that belongs to the
        // container.
        ASSERT_TRUE(store::setBacklink(path("DZIALY.DBF"), "zep.dbc"));
        const std::vector<std::map<std::string, Value>> before = records("DZIALY");

        Maintenance m({m_dir.path(), [](int) {}, {}});
        // Must still be false after the call: a value set aside in a copy does not count as a
        // failed check.
        pub().declare(QStringLiteral("rep_this"), false);
        ASSERT_TRUE(m.openContainer());
        m.test_dbf2(QStringLiteral("DZIALY"));
        // Lets go of the files before the test opens them again.
        m.closeAll();
        EXPECT_FALSE(pub().logical(QStringLiteral("rep_this")));

        std::string copy;
        for (const auto& e : fs::directory_iterator(m_dir.path().toStdString()))
            if (e.path().filename().string().rfind("DZIALY_", 0) == 0 && e.path().extension() == ".DBF")
                copy = e.path().filename().string();
        ASSERT_FALSE(copy.empty());
        // records() adds ".DBF" itself, so the 4 characters of the extension are cut off. The copy
        // has to match what was read before the conversion, field by field.
        EXPECT_EQ(records(copy.substr(0, copy.size() - 4)), before) << "every value kept";

        const QStringList shown = titled(QStringLiteral("Konwersja danych"));
        ASSERT_EQ(shown.size(), 1) << m_dialogs.messages().join("|").toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("DZIALY")));
        EXPECT_TRUE(shown[0].contains(c.field)) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QString::fromStdString(copy))) << shown[0].toStdString();

        const auto after = records("DZIALY");
        ASSERT_EQ(after.size(), 1u);
        // Only the code that is too wide ends up empty; in the other cases the rest of the row is
        // kept.
        EXPECT_EQ(after[0].at("KOD"), Value(c.kod));
        EXPECT_FALSE(fs::exists(path("AKUKU.DBF")));
    }
    // The next verification ends clean and records the version.
    fs::remove(path("VERSION.MEM"));
    EXPECT_TRUE(verify());
    // The file was removed just before, so finding it proves that this verification wrote it.
    EXPECT_TRUE(fs::exists(path("VERSION.MEM")));
}

TEST_F(MaintenanceTest, VerificationThatKeepsFailingSaysSoAndRecordsNoVersion)
{
    ASSERT_TRUE(verify());
    fs::remove(path("VERSION.MEM"));
    // A table whose memo file is gone does not open in any pass.
    makeTable("DZIALY", {store::FieldDesc{"KOD", 'C', 0, 7, 0, 0}, store::FieldDesc{"OPIS", 'M', 0, 4, 0, 0}},
              {{{"KOD", Value("001")}, {"OPIS", Value("opis")}}});
    fs::remove(path("DZIALY.FPT"));

    // A failed verification still ends normally and asks to quit once; what differs is the message
    // and the missing version file.
    EXPECT_EQ(CHECK_SYS(2, hooks()), CheckSysOutcome::Ended);
    EXPECT_EQ(titled(QString::fromUtf16(check_sys_text::kVerifyFailedTitle)),
              QStringList{QString::fromUtf16(check_sys_text::kVerifyFailed)});
    EXPECT_FALSE(m_dialogs.messages().contains(finished()));
    EXPECT_FALSE(fs::exists(path("VERSION.MEM")));
    EXPECT_EQ(m_quits, 1);
}

TEST_F(MaintenanceTest, ReindexRebuildsEveryTagFromItsStoredKey)
{
    ASSERT_TRUE(verify());
    appendWithoutIndex("PRAC", 3);
    appendWithoutIndex("UM_ZLEC", 2);
    // Shows that the tags really miss the records; without it, the counts below would prove
    // nothing about the rebuild.
    ASSERT_EQ(walked("PRAC", 1), 0);

    EXPECT_EQ(CHECK_SYS(1, hooks()), CheckSysOutcome::Ended);
    EXPECT_EQ(m_dialogs.messages(), QStringList{finished()});
    EXPECT_EQ(m_quits, 1);
    for (int tag = 1; tag <= 6; ++tag)
        EXPECT_EQ(walked("PRAC", tag), 3) << tag;
    for (int tag = 1; tag <= 5; ++tag)
        EXPECT_EQ(walked("UM_ZLEC", tag), 2) << tag;
    EXPECT_EQ(tagNames("PRAC"), listedTags("PRAC"));
}

TEST_F(MaintenanceTest, ReindexStopsAtAMissingTable)
{
    ASSERT_TRUE(verify());
    appendWithoutIndex("PRAC", 1);    // before the missing table
    appendWithoutIndex("UM_ZLEC", 1); // after it
    fs::remove(path("SKLADN.DBF"));

    EXPECT_EQ(CHECK_SYS(1, hooks()), CheckSysOutcome::Ended);
    EXPECT_EQ(titled(QString::fromUtf16(check_sys_text::kIncompleteTitle)),
              QStringList{QString::fromUtf16(check_sys_text::kUseVerification)});
    // The closing message comes even after an incomplete run, in addition to the warning.
    EXPECT_TRUE(m_dialogs.messages().contains(finished()));
    EXPECT_EQ(walked("PRAC", 1), 1);
    // Tables are rebuilt in turn: PRAC comes before the missing SKLADN and is done, UM_ZLEC comes
    // after it and keeps its old tags, which give 0.
    EXPECT_EQ(walked("UM_ZLEC", 1), 0);
}

TEST_F(MaintenanceTest, ReindexWithoutContainerSendsToVerification)
{
    ASSERT_TRUE(verify());
    for (const char* file : {"ZEP.DCT", "ZEP.DCX", "ZEP.DBC"}) {
        SCOPED_TRACE(file);
        // Restores the file removed in the previous round, so that just one is missing at a time.
        ASSERT_TRUE(verify());
        m_dialogs.shown.clear();
        fs::remove(path(file));
        EXPECT_EQ(CHECK_SYS(1, hooks()), CheckSysOutcome::LeftEarly);
        EXPECT_EQ(titled(QString::fromUtf16(check_sys_text::kNoContainerTitle)),
                  QStringList{QString::fromUtf16(check_sys_text::kUseVerification)});
        // Leaving early goes back to the caller without quitting, so the user can choose the
        // verification next.
        EXPECT_EQ(m_quits, 0);
        EXPECT_EQ(pub().text(QStringLiteral("glob_open")), QStringLiteral("NOSELECT"));
    }
}

TEST_F(MaintenanceTest, ReindexWithContainerHeldElsewhereSendsToVerification)
{
    ASSERT_TRUE(verify());
    // The handle lives to the end of the test, so the container exists but cannot be had
    // exclusively; the title shown differs from the one for a missing container.
    auto held = store::Database::open(path("ZEP.DBC"));
    ASSERT_TRUE(held);
    EXPECT_EQ(CHECK_SYS(1, hooks()), CheckSysOutcome::LeftEarly);
    EXPECT_EQ(titled(QString::fromUtf16(check_sys_text::kNotExclusiveTitle)),
              QStringList{QString::fromUtf16(check_sys_text::kUseVerification)});
    EXPECT_EQ(m_quits, 0);
}

TEST_F(MaintenanceTest, GatesBeforeAnyOption)
{
    EXPECT_EQ(CHECK_SYS(2, hooks(true)), CheckSysOutcome::Refused);
    EXPECT_EQ(titled(QString::fromUtf16(check_sys_text::kCloseWindowsTitle)),
              QStringList{QString::fromUtf16(check_sys_text::kCloseWindows)});
    // The open window is checked first, so the administrator is not asked for nothing.
    EXPECT_EQ(m_asked, 0);

    m_dialogs.shown.clear();
    EXPECT_EQ(CHECK_SYS(2, hooks(false, false)), CheckSysOutcome::Refused);
    // A refusal by the administrator adds no message of its own.
    EXPECT_TRUE(m_dialogs.shown.empty());
    EXPECT_EQ(m_asked, 1);
    EXPECT_EQ(m_quits, 0);
    // Option 2 would have created the container, so its absence shows that neither refused call
    // got as far as the work.
    EXPECT_FALSE(fs::exists(path("ZEP.DBC")));
}

TEST_F(MaintenanceTest, TagThatCannotBeBuiltKeepsTheNumbersOfTheOthers)
{
    ASSERT_TRUE(verify());
    auto db = store::Database::open(path("ZEP.DBC"), true);
    ASSERT_TRUE(db);
    Maintenance m({m_dir.path(), [](int) {}, {}});
    pub().declare(QStringLiteral("glob_err"), false); // as after the table check
    pub().declare(QStringLiteral("rep_this"), false);

    // "E" takes the tags off all the tables and "C" builds them, so the second call starts from
    // nothing.
    m.inde_dbf(QStringLiteral("E"), **db);
    for (const auto& def : schema::tables())
        EXPECT_TRUE(tagNames(def.name).empty()) << def.name;
    {
        // Lives only in this block, so PRAC is free again for the last call.
        auto holder = store::Table::open(path("PRAC.DBF")); // another user has PRAC open
        ASSERT_TRUE(holder);
        m.inde_dbf(QStringLiteral("C"), **db);
    }
    const QStringList warned = titled(QStringLiteral("UWAGA"));
    // One warning for each of the six tags of PRAC: a failed tag does not stop those after it.
    ASSERT_EQ(warned.size(), 6);
    EXPECT_EQ(warned[0], QStringLiteral("ZEP - Plik: (prac - prac1) nie został przeindeksowany - "
                                        "spróbuj ponownie"));
    EXPECT_TRUE(pub().logical(QStringLiteral("rep_this")));
    EXPECT_TRUE(tagNames("PRAC").empty());
    for (const auto& def : schema::tables()) {
        if (def.name != "PRAC") {
            EXPECT_EQ(tagNames(def.name), listedTags(def.name)) << def.name;
        }
    }

    m_dialogs.shown.clear();
    // With PRAC free, the same call fills in its tags without a message and in the listed order,
    // which the orders chosen by number depend on.
    m.inde_dbf(QStringLiteral("C"), **db);
    EXPECT_TRUE(m_dialogs.messages().isEmpty());
    EXPECT_EQ(tagNames("PRAC"), listedTags("PRAC"));
    EXPECT_FALSE(fs::exists(path("error_i.mem")));
}

} // namespace
} // namespace zep
