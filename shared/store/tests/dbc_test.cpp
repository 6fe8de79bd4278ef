/*
 * Builds a small container in a temporary folder, works on it through the Database calls and
 * checks the outcome both in the catalogue and in the files on disk. makeZep writes the container
 * and closes it, so a test opens it anew; openDb and openTable record a failure and return null,
 * so the pointer has to be tested before use. Tables are also opened apart from the container, to
 * compare their own header and index with what the catalogue says. The last tests read a
 * ready-made sample container and hand a written one to other programs, where these are installed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "shared/store/cursor.h"
#include "shared/store/dbc.h"
#include "shared/store/tests/test_dir.h"

namespace zep::store {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::TempDir;

const fs::path kSamples = fs::path(ZEP_SAMPLES_DIR);

// The names are given in capitals, but the catalogue hands them back in small letters, which is
// how the tests below compare them. The fourth value of each entry is the field's width.
std::vector<FieldDesc> kodyFields()
{
    return {{"KOD", 'C', 0, 4, 0, 0}, {"NAZWA", 'C', 0, 20, 0, 0}, {"ACC_MOD", 'C', 0, 10, 0, 0}};
}

// The memo field is the reason why PRAC gets an .FPT file and KODY does not. KOD is numeric here,
// so its tag goes through STR(KOD,6) to get a key of fixed width.
std::vector<FieldDesc> pracFields()
{
    return {{"KOD", 'N', 0, 6, 0, 0}, {"NAZWA", 'C', 0, 15, 0, 0}, {"DATA_ZAT", 'D', 0, 8, 0, 0},
            {"UWAGI", 'M', 0, 4, 0, 0}};
}

// A container ZEP with KODY (one tag) and PRAC (two tags) in `dir`.
void makeZep(const TempDir& dir)
{
    // The name has no extension; the .DBC is added for it. A failed ASSERT ends only this helper,
    // and the calling test then runs on to its own check of the opened container.
    ASSERT_TRUE(Database::create(dir.file("ZEP")));
    auto db = Database::open(dir.file("ZEP"));
    ASSERT_TRUE(db) << db.status().message();
    Status s = (*db)->addTable("KODY", kodyFields(), {{"kody", "KOD", "", false}});
    ASSERT_TRUE(s) << s.message();
    s = (*db)->addTable("PRAC", pracFields(), {{"prac1", "STR(KOD,6)", "", false}, {"prac2", "UPPER(NAZWA)", "", false}});
    ASSERT_TRUE(s) << s.message();
}

std::unique_ptr<Database> openDb(const std::string& path, bool exclusive = false)
{
    auto db = Database::open(path, exclusive);
    EXPECT_TRUE(db) << db.status().message();
    return db ? std::move(*db) : nullptr;
}

std::shared_ptr<Table> openTable(const std::string& path)
{
    auto t = Table::open(path);
    EXPECT_TRUE(t) << t.status().message();
    return t ? *t : nullptr;
}

// Rows of the container's order `tag` (deleted rows are not in its tags).
int rowsInOrder(Database& db, int tag)
{
    // Opens the catalogue as an ordinary table, beside the handle that db already has. Each
    // failure returns -1, which no row count can equal, so the comparison in the test fails.
    auto t = Table::open(db.path(), OpenOptions{false, true});
    if (!t) return -1;
    // A container keeps its index under .DCX instead of .CDX, so the path is built here and
    // attachStructuralIndex is not used.
    auto idx = CdxIndex::open(fs::path(db.path()).replace_extension(".DCX").string(), (*t)->fields(), true);
    if (!idx) return -1;
    (*t)->setIndex(std::move(*idx));
    Cursor c(*t);
    if (!c.setOrder(tag)) return -1;
    // Deleted rows are let through on purpose. If one had stayed in the tag it would be counted,
    // and the total would no longer match the live rows.
    c.setShowDeleted(true);
    int n = 0;
    for (c.goTop(); !c.eof(); c.skip()) ++n;
    return n;
}

TEST(Dbc, CreatedContainerReopensWithItsCatalogue)
{
    TempDir dir;
    makeZep(dir);
    for (const char* f : {"ZEP.DBC", "ZEP.DCT", "ZEP.DCX", "KODY.DBF", "KODY.CDX", "PRAC.DBF", "PRAC.FPT", "PRAC.CDX"})
        EXPECT_TRUE(fs::exists(dir.file(f))) << f;

    auto db = openDb(dir.file("zep.dbc")); // found whatever the case
    ASSERT_TRUE(db);
    EXPECT_EQ(db->name(), "ZEP");
    EXPECT_EQ(*db->tables(), (std::vector<std::string>{"kody", "prac"}));
    EXPECT_EQ(*db->fields("PRAC"), (std::vector<std::string>{"kod", "nazwa", "data_zat", "uwagi"}));
    EXPECT_EQ(*db->tags("prac"), (std::vector<std::string>{"prac1", "prac2"}));
    EXPECT_EQ(*db->tablePath("kody"), dir.file("KODY.DBF"));
    EXPECT_FALSE(db->fields("nope"));

    struct TagCase {
        const char* name;
        std::optional<TagRef> want;
    };
    // The number is the tag's place within its own table, counted from 1, so both prac1 and kody
    // have 1. The lookup ignores case and needs no table name.
    const TagCase cases[] = {{"PRAC2", TagRef{"prac", "prac2", 2}},
                             {"prac1", TagRef{"prac", "prac1", 1}},
                             {"kody", TagRef{"kody", "kody", 1}},
                             {"prac3", std::nullopt}};
    for (const TagCase& c : cases) {
        auto got = db->findTag(c.name);
        ASSERT_TRUE(got);
        // A tag that does not exist is a successful answer with no value, not an error, so the
        // result and the optional inside it are tested separately.
        ASSERT_EQ(got->has_value(), c.want.has_value()) << c.name;
        if (c.want) {
            EXPECT_EQ((*got)->table, c.want->table);
            EXPECT_EQ((*got)->tag, c.want->tag);
            EXPECT_EQ((*got)->number, c.want->number);
        }
    }

    // The tables carry the back-link and their tags in the order given.
    auto prac = openTable(dir.file("PRAC.DBF"));
    ASSERT_TRUE(prac);
    EXPECT_EQ(prac->backlink(), "zep.dbc");
    ASSERT_TRUE(attachStructuralIndex(*prac));
    EXPECT_EQ(prac->index()->tagName(2), "PRAC2");
    // The catalogue's database rows, and both of its tags over every live row.
    auto rows = db->rows();
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[0].type, "Database");
    EXPECT_EQ((*rows)[0].id, 1);
    EXPECT_EQ(rowsInOrder(*db, 1), static_cast<int>(rows->size()));
    EXPECT_EQ(rowsInOrder(*db, 2), static_cast<int>(rows->size()));
    auto report = db->validate();
    ASSERT_TRUE(report);
    // The message is evaluated only when the check fails. That matters, because front() on the
    // empty list of a good report would be undefined behaviour.
    EXPECT_TRUE(report->ok()) << report->problems.front();
}

TEST(Dbc, RefusesDuplicateNamesAndLeavesNothingOfAFailedTable)
{
    TempDir dir;
    makeZep(dir);
    auto db = openDb(dir.file("ZEP"));
    ASSERT_TRUE(db);
    const auto before = db->rows()->size();
    struct Case {
        const char* table;
        std::vector<IndexTagDef> tags;
        Code code;
    };
    // The first three are refused because of names: a table already listed, a tag that belongs to
    // PRAC, and two tags that differ only in case. The last has good names and fails on its key
    // expression, so the checks after the loop also cover files that may have been started.
    const Case cases[] = {
        {"kody", {}, Code::InvalidArgument},                                   // table catalogued
        {"NOWA", {{"PRAC1", "NAZWA", "", false}}, Code::InvalidArgument},       // tag used elsewhere
        {"NOWA", {{"x1", "NAZWA", "", false}, {"X1", "KOD", "", false}}, Code::InvalidArgument},
        {"NOWA", {{"x1", "NO_FIELD", "", false}}, Code::NoSuchField},          // a bad key
    };
    for (const Case& c : cases) {
        Status s = db->addTable(c.table, kodyFields(), c.tags);
        EXPECT_EQ(s.code(), c.code) << c.table << " " << s.message();
    }
    EXPECT_EQ(db->rows()->size(), before);
    EXPECT_FALSE(fs::exists(dir.file("NOWA.DBF")));
    EXPECT_FALSE(fs::exists(dir.file("NOWA.CDX")));
}

TEST(Dbc, RemovedTableStaysAsAFreeTableAndCanBeAddedBack)
{
    TempDir dir;
    makeZep(dir);
    auto db = openDb(dir.file("ZEP"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->removeTable("KODY"));
    EXPECT_EQ(*db->tables(), std::vector<std::string>{"prac"});
    EXPECT_FALSE(db->findTag("kody")->has_value());
    EXPECT_EQ(openTable(dir.file("KODY.DBF"))->backlink(), "");
    EXPECT_EQ(db->removeTable("KODY").code(), Code::FileNotFound);

    // A bare file name is looked for in the container's folder, in any case. Fields and tags are
    // not passed in, so they have to come from the table's header and its index file.
    ASSERT_TRUE(db->addExisting("kody.dbf"));
    EXPECT_EQ(*db->fields("kody"), (std::vector<std::string>{"kod", "nazwa", "acc_mod"}));
    EXPECT_EQ(*db->tags("kody"), std::vector<std::string>{"kody"});
    EXPECT_EQ(openTable(dir.file("KODY.DBF"))->backlink(), "zep.dbc");
    EXPECT_EQ(db->addExisting("KODY.DBF").code(), Code::InvalidArgument);

    // A table that claims another container is refused until it is freed.
    ASSERT_TRUE(db->removeTable("kody"));
    // No container of this name exists in the folder. The name in the table's header is enough for
    // addExisting to refuse it.
    ASSERT_TRUE(setBacklink(dir.file("KODY.DBF"), "inna.dbc"));
    EXPECT_EQ(db->addExisting("KODY.DBF").code(), Code::InvalidArgument);
    ASSERT_TRUE(freeTable(dir.file("KODY.DBF")));
    EXPECT_EQ(openTable(dir.file("KODY.DBF"))->backlink(), "");
    EXPECT_TRUE(db->addExisting("KODY.DBF"));
}

TEST(Dbc, TagsAddedAndRemovedKeepTheirNumbers)
{
    TempDir dir;
    makeZep(dir);
    auto db = openDb(dir.file("ZEP"));
    ASSERT_TRUE(db);
    {
        Cursor c(openTable(dir.file("KODY.DBF")));
        ASSERT_TRUE(attachStructuralIndex(c.table()));
        ASSERT_TRUE(c.appendBlank());
        ASSERT_TRUE(c.replace("NAZWA", std::string("Kowalski")));
    }
    // The table already has a row, so the new tag must be filled from it; the seek further down
    // finds that row.
    ASSERT_TRUE(db->addTag("kody", {"kody2", "UPPER(NAZWA)", "", false}));
    EXPECT_EQ((*db->findTag("KODY2"))->number, 2);
    EXPECT_EQ(db->addTag("kody", {"prac1", "KOD", "", false}).code(), Code::InvalidArgument);
    {
        Cursor c(openTable(dir.file("KODY.DBF")));
        ASSERT_TRUE(attachStructuralIndex(c.table()));
        ASSERT_TRUE(c.setOrder(2));
        // A shortened key is enough: "KOWAL" matches the start of UPPER(NAZWA), which is
        // "KOWALSKI" padded with blanks.
        EXPECT_TRUE(*c.seek("KOWAL"));
    }
    ASSERT_TRUE(db->removeTag("kody"));
    // Numbers are positions, so with the first tag gone kody2 moves from 2 to 1. Code that keeps a
    // number across removeTag would select the wrong order.
    EXPECT_EQ((*db->findTag("kody2"))->number, 1);
    EXPECT_EQ(db->removeTag("kody").code(), Code::IndexTagNotFound);
    EXPECT_TRUE(db->validate()->ok());
}

TEST(Dbc, ValidationReportsAMissingFileAndAWrongBacklink)
{
    TempDir dir;
    makeZep(dir);
    fs::remove(dir.file("PRAC.DBF"));
    ASSERT_TRUE(setBacklink(dir.file("KODY.DBF"), "inna.dbc"));
    auto db = openDb(dir.file("ZEP"));
    ASSERT_TRUE(db);
    auto report = db->validate(dir.file("err.txt"));
    ASSERT_TRUE(report);
    // Problems come in catalogue order, kody before prac, and the checks below depend on it.
    ASSERT_EQ(report->problems.size(), 2u);
    EXPECT_NE(report->problems[0].find("kody"), std::string::npos);
    EXPECT_NE(report->problems[0].find("inna.dbc"), std::string::npos);
    EXPECT_NE(report->problems[1].find("PRAC.DBF"), std::string::npos);
    const std::string text = readBytes(dir.file("err.txt"));
    EXPECT_NE(text.find("inna.dbc"), std::string::npos);
    EXPECT_NE(text.find("PRAC.DBF"), std::string::npos);

    // A field that differs and a tag gone from the index file.
    ASSERT_TRUE(setBacklink(dir.file("KODY.DBF"), "zep.dbc"));
    ASSERT_TRUE(Table::create(dir.file("PRAC.DBF"), TableSpec{{{"KOD", 'N', 0, 6, 0, 0}}, Layout::FoxPro,
                                                            CodePage::Cp1250, "zep.dbc", 0, false}));
    fs::remove(dir.file("PRAC.CDX"));
    {
        auto kody = openTable(dir.file("KODY.DBF"));
        auto idx = CdxIndex::open(dir.file("KODY.CDX"), kody->fields());
        ASSERT_TRUE(idx);
        ASSERT_TRUE((*idx)->deleteTag("KODY"));
        // validate reads the index file for itself, so the deletion has to be written out first.
        // The tag is removed behind the container's back, which leaves it listed in the catalogue.
        ASSERT_TRUE((*idx)->flush());
    }
    report = db->validate();
    ASSERT_TRUE(report);
    // The messages are in Polish: "brak indeksu kody" says that index kody is missing, and "pola"
    // means fields. PRAC now has one field where the catalogue lists four. Its missing index file
    // is reported once, although two tags were in it.
    ASSERT_EQ(report->problems.size(), 3u);
    EXPECT_NE(report->problems[0].find("brak indeksu kody"), std::string::npos) << report->problems[0];
    EXPECT_NE(report->problems[1].find("pola"), std::string::npos) << report->problems[1];
    EXPECT_NE(report->problems[2].find("PRAC.CDX"), std::string::npos) << report->problems[2];
}

TEST(Dbc, PackDropsDeletedRowsAndRebuildsTheIndex)
{
    TempDir dir;
    makeZep(dir);
    {
        auto db = openDb(dir.file("ZEP"));
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->removeTable("prac"));
        EXPECT_EQ(db->pack().code(), Code::NotExclusive);
    }
    auto db = openDb(dir.file("ZEP"), true);
    ASSERT_TRUE(db);
    const auto live = db->rows()->size();
    ASSERT_TRUE(db->pack());
    // The exclusive handle must be released first. In a plain assignment openDb would run before
    // the old container is closed, and the open could be refused.
    db.reset();
    db = openDb(dir.file("ZEP"));
    EXPECT_EQ(db->rows()->size(), live);
    EXPECT_EQ(rowsInOrder(*db, 1), static_cast<int>(live));
    EXPECT_EQ(*db->tables(), std::vector<std::string>{"kody"});
}

TEST(Dbc, TwoContainersOpenAtOnce)
{
    TempDir a, b;
    makeZep(a);
    ASSERT_TRUE(Database::create(b.file("ZEP")));
    Databases open;
    auto first = open.open(a.file("ZEP"));
    ASSERT_TRUE(first);
    auto second = open.open(b.file("zep.DBC"));
    ASSERT_TRUE(second);
    EXPECT_NE(*first, *second);
    EXPECT_EQ(open.current(), *second);
    EXPECT_EQ(*open.open(a.file("ZEP.DBC")), *first); // the same file is not opened twice
    EXPECT_EQ(open.size(), 2u);
    ASSERT_TRUE(open.setCurrent(b.file("ZEP")));
    EXPECT_EQ(open.current()->tables()->size(), 0u);
    EXPECT_EQ(open.find(a.file("ZEP"))->tables()->size(), 2u);
    open.close(b.file("ZEP"));
    // Closing the current container leaves none selected; the other one, still open, does not take
    // its place.
    EXPECT_EQ(open.current(), nullptr);
    EXPECT_EQ(open.find(b.file("ZEP")), nullptr);
    EXPECT_EQ(open.setCurrent(b.file("ZEP")).code(), Code::NoSuchAlias);
    EXPECT_FALSE(open.open(a.file("BRAK")));
}

TEST(Dbc, OpeningFailsClearly)
{
    TempDir dir;
    makeZep(dir);
    EXPECT_EQ(Database::open(dir.file("BRAK")).status().code(), Code::FileNotFound);
    // The copy is a sound table but has none of the catalogue's fields, so the extension alone
    // must not make it a container.
    fs::copy_file(dir.file("KODY.DBF"), dir.file("KODY.DBC"));
    EXPECT_EQ(Database::open(dir.file("KODY.DBC")).status().code(), Code::NotATable);
    EXPECT_EQ(Database::create(dir.file("ZEP")).code(), Code::FileExists);
    fs::remove(dir.file("ZEP.DCX"));
    EXPECT_EQ(Database::open(dir.file("ZEP")).status().code(), Code::IndexMissing);
}

// Field names of a table as another reader listed them in its .info.txt.
std::vector<std::string> expectedFields(const std::string& table)
{
    std::ifstream in(kSamples / "expected" / ("dbfdatareader-foxprodb." + table + ".dbf.info.txt"));
    std::vector<std::string> out;
    std::string line;
    bool inFields = false;
    while (std::getline(in, line)) {
        // rfind with position 0 tests whether the line starts with "Num". That line is the heading
        // of the field list, and each line after it begins with a number and a name. A file that
        // cannot be read gives an empty list, which the size check in the caller catches.
        if (line.rfind("Num\t", 0) == 0) {
            inFields = true;
            continue;
        }
        if (!inFields) continue;
        std::istringstream words(line);
        std::string num, name;
        words >> num >> name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        out.push_back(name);
    }
    return out;
}

TEST(Dbc, SampleContainerReads)
{
    TempDir dir;
    for (const auto& e : fs::directory_iterator(kSamples / "dbfdatareader-foxprodb")) {
        fs::copy_file(e.path(), dir.path() / e.path().filename());
        // A copy can take over a read-only mode from the sample, so write permission is added for
        // the owner.
        fs::permissions(dir.path() / e.path().filename(), fs::perms::owner_write, fs::perm_options::add);
    }
    auto db = openDb(dir.file("FOXPRO-DB-TEST"));
    ASSERT_TRUE(db);
    EXPECT_EQ(*db->tables(), (std::vector<std::string>{"types", "setup", "contacts", "calls"}));
    for (const std::string table : {"types", "setup", "contacts", "calls"}) {
        // The header holds long names cut to 10 characters, made unique with a digit
        // (contact_type_id twice in types: contact_ty, contact_t2).
        auto listed = db->fields(table);
        ASSERT_TRUE(listed);
        const std::vector<std::string> header = expectedFields(table);
        ASSERT_EQ(listed->size(), header.size()) << table;
        // Nine characters are compared because the tenth may be the digit that makes a name
        // unique: contact_type_id, contact_ty and contact_t2 all begin with "contact_t".
        for (std::size_t i = 0; i < header.size(); ++i)
            EXPECT_EQ(listed->at(i).substr(0, 9), header[i].substr(0, 9)) << table;
    }
    auto contacts = db->fields("contacts");
    ASSERT_TRUE(contacts);
    EXPECT_EQ(contacts->at(10), "company_name"); // the long name lives in the catalogue only
    EXPECT_EQ(*db->tags("calls"), (std::vector<std::string>{"call_id", "contact_id"}));
    EXPECT_EQ(*db->tablePath("calls"), dir.file("calls.dbf"));
    auto tag = db->findTag("call_id");
    ASSERT_TRUE(tag && tag->has_value());
    EXPECT_EQ((*tag)->table, "calls");
    auto report = db->validate();
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->ok()) << report->problems.front();
}

bool haveTool(const std::string& command) { return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0; }

// Returns what the command wrote, with errors mixed in by 2>&1. rc is the status from pclose, not
// the bare exit code: 0 means success, but on Linux an exit code of 1 appears as 256. It is -1 if
// the command could not be started.
std::string run(const std::string& command, int& rc)
{
    std::string out;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) {
        rc = -1;
        return out;
    }
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    rc = pclose(p);
    return out;
}

// The catalogue under the names the other readers look for (they know no .DBC/.DCT pair).
void copyAsPlainTable(const TempDir& dir)
{
    fs::copy_file(dir.file("ZEP.DBC"), dir.file("cat.dbf"));
    fs::copy_file(dir.file("ZEP.DCT"), dir.file("cat.fpt"));
}

TEST(Dbc, OtherReadersAcceptTheWrittenCatalogue)
{
    TempDir dir;
    makeZep(dir);
    copyAsPlainTable(dir);
    int rc = 0;
    // Without the program this part is passed over and the test still succeeds, so a pass does not
    // prove that another reader was tried.
    if (haveTool("dbf_dump")) {
        std::string out = run("dbf_dump --memofile " + dir.file("cat.fpt") + " " + dir.file("cat.dbf"), rc);
        EXPECT_EQ(rc, 0) << out;
        EXPECT_NE(out.find("prac2"), std::string::npos) << out;
        EXPECT_NE(out.find("StoredProceduresDependencies"), std::string::npos) << out;
        out = run("dbf_dump " + dir.file("PRAC.DBF"), rc);
        EXPECT_EQ(rc, 0) << out;
    }
    if (fs::exists("/usr/bin/python3") &&
        std::system("/usr/bin/python3 -c 'import dbfread' >/dev/null 2>&1") == 0) {
        const std::string script =
            "import dbfread,sys\n"
            "t=dbfread.DBF(sys.argv[1],encoding='latin-1',load=True)\n"
            "for r in t.records: print(r['OBJECTID'],r['PARENTID'],r['OBJECTTYPE'].strip(),r['OBJECTNAME'].strip(),"
            "len(r['PROPERTY'] or b''))\n";
        // The stream is a temporary that closes at the end of the statement, so the script is
        // complete on disk before it is run.
        std::ofstream(dir.file("read.py")) << script;
        std::string out = run("/usr/bin/python3 " + dir.file("read.py") + " " + dir.file("cat.dbf"), rc);
        EXPECT_EQ(rc, 0) << out;
        // The columns are object id, parent id, type, name and length of the property data. Table
        // kody is object 6 under the database, object 1, and its index is object 10 under 6; the
        // ids 7 to 9 between them fit its three fields. A change in the order of writing rows
        // would shift these numbers.
        EXPECT_NE(out.find("1 1 Database Database 11"), std::string::npos) << out;
        EXPECT_NE(out.find("6 1 Table kody 24"), std::string::npos) << out;
        EXPECT_NE(out.find("10 6 Index kody 8"), std::string::npos) << out;
    }
}

} // namespace
} // namespace zep::store
