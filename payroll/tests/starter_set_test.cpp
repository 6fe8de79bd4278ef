/*
 * Proves that the starter set of payroll definitions gives correct pay from import to yearly
 * declaration. The expected amounts are worked out by hand and kept in one table, against which
 * the open list, the closed list, the declaration file and the PIT-11 boxes are all compared. The
 * fixture resets the global settings and works in its own data folder; import, employees,
 * calculation and closing then have to run in that order, as each step uses the records of the one
 * before. Further tests check that the committed set matches its definitions in code, and when
 * importing may change settings.
 */
#include "payroll/starter_set.h"

#include "payroll/dbase3_file.h"
#include "payroll/exchange.h"
#include "payroll/kedu.h"
#include "payroll/list_close.h"
#include "payroll/list_prep.h"
#include "payroll/pit11.h"
#include "payroll/tests/declaration_fixture.h"
#include "personnel/day_count.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/record_fields.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::day;

// The set committed in the source tree. Tests import from it or compare with it, and write only to
// temporary folders.
const QString kSet = starterSetFolder(QStringLiteral(ZEP_SOURCE_DIR));

// March 2026 (22 working days), worked out by hand from the set's rates:
//   1 Nowak: rate 6500.00 and a bonus of 500.00, the whole month worked;
//   2 Wiśniewska: rate 4806.00, sick 10-12 March (3 days of sick pay), unpaid leave on 16 March.
// Nowak: base 7000.00; pension 683.20, disability 105.00, sickness 171.50 (959.70);
//   health 9% of 6040.30 = 543.63; tax (7000.00-959.70-250 = 5790) * 12% - 300 = 394.80 -> 395;
//   net 7000.00-959.70-543.63-395 = 5101.67.
// Wiśniewska: deductions 4806/30*3 = 480.60 and 4806/22*1 = 218.45 (699.05), base 4106.95;
//   sick pay: (4806*86.29% = 4147.10)/30*80% = 110.59 a day, 331.77; gross 4438.72;
//   pension 400.84, disability 61.60, sickness 100.62 (563.06); health 9% of 3875.66 = 348.81;
//   tax (4438.72-563.06-250 = 3626) * 12% - 300 = 135.12 -> 135; net 3391.85.
struct Expected {
    // The component's number, as the list stores it in KOD_S.
    int component;
    double nowak, wisniewska;
};
// The rows build on each other, for example for Wiśniewska: 4 is 1 less 3 (4806.00 - 699.05 =
// 4106.95), 7 is 6 plus 5 (4106.95 + 331.77 = 4438.72), 11 sums 8 to 10, and 17 is 7 less 11, 13
// and 16. Components 19, 20 and 22 are 6.5%, 1.67% and 0.1% of component 6, for Nowak 455.00,
// 116.90 and 7.00. A changed rate therefore touches several rows.
const Expected kMarch[] = {
    {1, 6500.00, 4806.00}, {2, 500.00, 0.00},     {3, 0.00, 699.05},    {4, 6500.00, 4106.95},
    {5, 0.00, 331.77},     {6, 7000.00, 4106.95}, {7, 7000.00, 4438.72}, {8, 683.20, 400.84},
    {9, 105.00, 61.60},    {10, 171.50, 100.62},  {11, 959.70, 563.06}, {12, 6040.30, 3875.66},
    {13, 543.63, 348.81},  {14, 250.00, 250.00},  {15, 5790.00, 3626.00}, {16, 395.00, 135.00},
    {17, 5101.67, 3391.85}, {18, 683.20, 400.84}, {19, 455.00, 266.95}, {20, 116.90, 68.59},
    {21, 171.50, 100.62},  {22, 7.00, 4.11},
};

double expected(int kod, int component)
{
    for (const Expected& e : kMarch) {
        if (e.component == component)
            return kod == 1 ? e.nowak : e.wisniewska;
    }
    // No amount in the table is negative, so a component the table does not know fails its
    // comparison.
    return -1;
}

// A fresh data folder, every settings family at its defaults, the starter set imported.
class StarterSet : public ::testing::Test {
protected:
    void SetUp() override
    {
        installErrHandle();
        // The settings are global to the process. They are copied before releaseAll empties them,
        // and TearDown puts the copy back for the tests that follow.
        saved = pub();
        pub().releaseAll();
        declare_slp();
        declare_std();
        declare_typ_day();
        declare_paths();
        declare_plt();
        declare_p11(QDate(2026, 3, 31));
        declare_p11_2();
        // Declared after releaseAll, which would otherwise drop it.
        pub().declare(QStringLiteral("p_main"), f.path());
        pub().declare(QStringLiteral("max_typ"), 40.0);
        for (const auto& [table, alias] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"ALG_0001", "ALG"}, {"PAR_0001", "PAR"}, {"PRAC_SKL", "PSKL"}, {"UKL_DNI", "UDN"},
                 {"SZABL_S", "SZ_S"}, {"SZABL_SL", "SZ_SL"}, {"SZABL_P", "SZ_P"}, {"SZABL_PL", "SZ_PL"}})
            f.add(table, alias);
    }
    void TearDown() override
    {
        pub() = saved;
        removeErrHandle();
    }

    bool import()
    {
        // One flag for each table of the exchange set, all true, so the whole set is imported.
        ExchangeRequest r{kSet, f.path(), std::vector<bool>(exchangeSet().size(), true)};
        // The settings are pointed at the set only after a successful import, because they refer
        // to components that must already be there. The names of the settings files touched end up
        // in changed.
        return importuj(f.session(), r, [] { return false; }, pub()) &&
               pointSettingsAtStarter(f.session(), f.path(), pub(), &changed);
    }

    store::Cursor& cursor(const char* alias) { return *f.session().cursor(alias); }

    void employees()
    {
        const struct {
            int kod;
            const char *surname, *name, *pesel;
        } people[] = {{1, "Nowak", "Jan", "80010112345"}, {2, "Wiśniewska", "Ewa", "90020254321"}};
        // The template of employees: its header here and one SZ_PL line for each person below
        // share the symbol 0001.
        addRecord(cursor("SZ_P"), {{"SYMBOL", "0001"}, {"NAZWA", "WSZYSCY"}});
        for (const auto& p : people) {
            f.person(p.kod, QString::fromUtf8(p.surname), QString::fromUtf8(p.name));
            f.personField(p.kod, "PESEL", p.pesel);
            f.personField(p.kod, "KOD_UBEZP", "011000");
            f.personField(p.kod, "ETAT_1", "1");
            f.personField(p.kod, "ETAT_2", "1");
            addRecord(cursor("SZ_PL"), {{"SYMBOL", "0001"}, {"KOD", p.kod}, {"POZYCJA", p.kod}});
        }
        // The individual values, as "Definiowanie składników indywidualnych" stores them.
        const std::tuple<int, int, double> values[] = {{1, 1, 6500}, {1, 2, 500}, {2, 1, 4806}};
        // Wiśniewska gets no value for component 2, and the table expects 0.00 there.
        for (const auto& [kod, component, value] : values)
            addRecord(cursor("PSKL"), {{"KOD", kod}, {"SKLADNIK", component}, {"RODZAJ", "S"}, {"WARTOSC", value}});
        // The absences, as the absence entry stores them.
        const std::tuple<store::Date, store::Date, int, const char*, int> absences[] = {
            {day(2026, 3, 10), day(2026, 3, 12), 2, "331", 3}, {day(2026, 3, 16), day(2026, 3, 16), 4, "", 1}};
        // Both absences belong to employee 2. The sick leave carries the benefit code 331 and the
        // unpaid leave none, a difference the declaration check relies on.
        for (const auto& [from, to, type, code, days] : absences)
            addRecord(cursor("PRW"), {{"KOD", 2}, {"ROK", 2026}, {"MIESIAC", 3}, {"DATA_OD", from}, {"DATA_DO", to},
                                      {"KOD_DW", type}, {"KOD_SWIAD", code}, {"DNI", days}});
        // Runs last, when the employees and absences are in place. A failed ASSERT leaves only
        // this helper; the calling test goes on.
        ASSERT_TRUE(dod_kal_m(f.session(), 2026, 3, QStringLiteral("F"), 0));
    }

    RunOutcome calculate()
    {
        // Fixed dates here and in the run below keep the result independent of the day the test is
        // run.
        ListForm form = proposeNewList(f.session(), QDate(2026, 3, 27));
        RunHooks hooks;
        hooks.openSets = [](int, int) { return true; };
        hooks.rebuildDays = [this](int year) { return personnel::check_days(f.session(), year); };
        return calculateList(f.session(), form, true, 2026, QDateTime(QDate(2026, 3, 27), QTime(10, 0)), hooks);
    }

    // The list's values: employee -> component -> value.
    std::map<int, std::map<int, double>> listValues(const char* alias)
    {
        std::map<int, std::map<int, double>> out;
        // A cursor of its own over the shared table, so that walking it does not move the
        // session's cursor.
        store::Cursor c(cursor(alias).sharedTable());
        // A failed read ends the loop as the end of the table does. The result is then too short,
        // which the callers' size or equality checks reveal.
        for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip())
            out[int(numberOf(c, "KOD_P"))][int(numberOf(c, "KOD_S"))] = numberOf(c, "WARTOSC");
        return out;
    }

    QList<QByteArray> keduLines(const QString& lists)
    {
        KeduRunRequest r;
        r.month = 3;
        r.year = 2026;
        r.lists = lists;
        r.idMonth = 4;
        r.idYear = 2026;
        r.reportDate = QDate(2026, 4, 10);
        r.fileName = QStringLiteral("FIRMA000");
        r.folder = f.path() + QStringLiteral("/kdu");
        const KeduRunResult result = kedu_run(f.session(), r, f.path(), pub());
        // EXPECT and not ASSERT, because a function that returns a value cannot hold a fatal gtest
        // assertion.
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        QFile file(result.path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = file.readAll().split('\n');
        // Trimming removes carriage returns and padding, so lines can be found by their exact
        // text.
        for (QByteArray& l : lines)
            l = l.trimmed();
        return lines;
    }

    PublicVars saved;
    testing::DeclarationFolder f;
    ScopedScriptedDialogs dialogs;
    QStringList changed;
};

// The amount as the declaration file writes it: in grosze, zero-padded.
QByteArray grosze(double zloty, int width)
{
    // The product may fall just below a whole number, so it is rounded and not cut. For example
    // 683.20 with width 7 gives "0068320". A longer amount is not shortened to the width.
    return QByteArray::number(qRound64(zloty * 100)).rightJustified(width, '0');
}

TEST(StarterSetFiles, TheCommittedFilesAreTheDefinitions)
{
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(writeStarterSet(dir.path(), &error)) << error.toStdString();
    const QStringList files = QDir(kSet).entryList(QDir::Files, QDir::Name);
    // Comparing the lists of names catches a file that is missing on either side; the loop alone
    // would only notice those missing from the new set.
    EXPECT_EQ(files, QDir(dir.path()).entryList(QDir::Files, QDir::Name));
    for (const QString& name : files) {
        if (name.endsWith(QLatin1String(".dbf"))) {
            auto committed = readDbase3(kSet + QLatin1Char('/') + name);
            auto written = readDbase3(dir.filePath(name));
            ASSERT_TRUE(committed && written) << name.toStdString();
            // Tables are compared by their rows, since a dBase header also holds the date of the
            // last update and the bytes may differ from day to day.
            EXPECT_EQ(committed->rows, written->rows) << name.toStdString() << ": run zep_starter_set";
        } else {
            QFile a(kSet + QLatin1Char('/') + name), b(dir.filePath(name));
            ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
            EXPECT_EQ(a.readAll(), b.readAll()) << name.toStdString();
        }
        EXPECT_LT(QFileInfo(kSet + QLatin1Char('/') + name).size(), 64 * 1024);
    }
}

TEST_F(StarterSet, FirstMonthEqualsTheHandComputedTableAndTheDeclarationsCarryTheSameSums)
{
    ASSERT_TRUE(import());
    EXPECT_EQ(changed, QStringList({"SLP.MEM", "PLATNIK.MEM", "P11_2.MEM"}));
    EXPECT_EQ(pub().text("d_kt002").trimmed(), "Zwolnienie lekarskie - wynagrodzenie chorobowe");
    employees();
    ASSERT_EQ(calculate(), RunOutcome::Done);
    for (const auto& shown : dialogs.shown) // only the import's note and the wait windows
        EXPECT_TRUE(shown.title.isEmpty() || shown.title == "Gotowe...") << shown.text.toStdString();

    const auto values = listValues("LSS");
    ASSERT_EQ(values.size(), 2u);
    for (const auto& [kod, row] : values) {
        // The count catches missing components, and the lookup in expected() catches unknown ones.
        EXPECT_EQ(row.size(), std::size(kMarch)) << "employee " << kod;
        for (const auto& [component, value] : row)
            EXPECT_DOUBLE_EQ(value, expected(kod, component)) << "employee " << kod << ", component " << component;
    }

    // The declaration: bases and contributions of each person as the list holds them.
    const auto declared = [&](const QList<QByteArray>& lines) {
        qsizetype at = -1;
        for (int kod : {1, 2}) {
            // The search goes on after the previous person's block, so the second pass cannot find
            // the first person again.
            at = lines.indexOf("<DDORNA>", at + 1);
            ASSERT_GE(at, 0);
            // The persons stand in employee-number order.
            const std::pair<int, int> fields[] = {{8, 6}, {9, 6}, {10, 12}, {11, 8}, {12, 9}, {13, 10},
                                                  {14, 13}, {15, 18}, {16, 19}, {17, 20}};
            // Each pair is a line's distance from <DDORNA> and the component it must equal. The
            // bases at 8 to 10 are eight digits wide, the contributions after them seven: Nowak's
            // 7000.00 is "00700000" and his 105.00 is "0010500".
            for (const auto& [offset, component] : fields)
                EXPECT_EQ(lines[at + offset], grosze(expected(kod, component), offset <= 10 ? 8 : 7))
                    << "person " << kod << ", line " << offset;
        }
        // The sick pay goes whole to the sick-leave piece: the unpaid leave carries no benefit
        // code, so the declaration's daily rate is not spread over it.
        qint64 sickPay = 0;
        int elements = 0;
        for (qsizetype rsa = lines.indexOf("<DDORSA>"); rsa >= 0; rsa = lines.indexOf("<DDORSA>", rsa + 1)) {
            EXPECT_EQ(lines[rsa + 6], "331");
            sickPay += lines[rsa + 11].toLongLong();
            ++elements;
        }
        // Two absences were entered, but only the sick leave may produce an element, with 33177
        // grosze.
        EXPECT_EQ(elements, 1);
        EXPECT_EQ(sickPay, qRound64(expected(2, 5) * 100));
    };
    declared(keduLines(QStringLiteral("O")));

    // Closed, the list feeds the PIT-11 boxes with the same sums, and the declaration still.
    ASSERT_EQ(closeList(f.session(), OpenList{2026, 3, listSymbol(QStringLiteral("LP03"))},
                        QDateTime(QDate(2026, 3, 31), QTime(12, 0))),
              MoveResult::Done);
    // Closing moves the list to the archive table, and no amount may change on the way.
    EXPECT_EQ(listValues("A_SKL"), values);
    declared(keduLines(QStringLiteral("Z")));
    for (int kod : {1, 2}) {
        const std::map<int, double> boxes = pit11BoxValues(f.session(), kod, 2026, pub());
        // Pairs of a PIT-11 box and the component it sums. March is the only closed list of the
        // year, so the yearly box equals the month's amount, such as 7000.00 in box 34 for Nowak.
        const std::pair<int, int> pit[] = {{34, 7}, {35, 14}, {37, 16}, {75, 11}, {76, 13}};
        for (const auto& [box, component] : pit)
            EXPECT_DOUBLE_EQ(boxes.at(box), expected(kod, component)) << "person " << kod << ", box " << box;
    }
}

TEST_F(StarterSet, SettingsAClerkHasChosenAreKept)
{
    // One value that differs from its default is enough to protect the whole family: p34_1 stays 0
    // below although only p52_1 was set. The payer's settings were not touched, so they are still
    // filled in.
    pub().set(QStringLiteral("slp_dw"), 40.0);
    pub().set(QStringLiteral("p52_1"), 3.0);
    ASSERT_TRUE(import());
    EXPECT_EQ(changed, QStringList{"PLATNIK.MEM"});
    EXPECT_EQ(pub().number("slp_dw"), 40);
    EXPECT_EQ(pub().number("p34_1"), 0);
    EXPECT_EQ(pub().number("plt_kuz"), 13);
    EXPECT_DOUBLE_EQ(pub().number("plt_skw"), 1.67);
    // A family that is kept is not saved either, so no file appears for it.
    EXPECT_FALSE(QFile::exists(f.path() + "/SLP.MEM"));
    EXPECT_FALSE(QFile::exists(f.path() + "/P11_2.MEM"));
}

TEST_F(StarterSet, AnotherSetOfComponentsPointsNothing)
{
    ASSERT_TRUE(import());
    // Back to the default, so that only the incomplete set can be the reason for leaving it alone.
    pub().set(QStringLiteral("slp_dw"), 0.0);
    store::Cursor& skl = cursor("SKL");
    ASSERT_TRUE(skl.goTop());
    ASSERT_TRUE(skl.deleteRecord()); // the set is no longer whole
    ASSERT_TRUE(pointSettingsAtStarter(f.session(), f.path(), pub(), &changed));
    // The import had put three names here. An empty list shows that the call clears it first, and
    // its true result that having nothing to change is no failure.
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(pub().number("slp_dw"), 0);
}

} // namespace
} // namespace zep::payroll
