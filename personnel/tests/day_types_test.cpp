/*
 * Checks the forty absence types, which live in public variables and are kept in a typ_day.MEM
 * file, and the rows of the type picker. setDayTypes and dayTypes move the set into and out of the
 * variables; saveDayTypes and reloadDayTypes move it between the variables and the disk, in the
 * p_main folder or the one path_tday names below it. dayTypeUses joins the named types with an
 * employee's day totals.
 */
#include "personnel/day_count.h"
#include "personnel/day_types.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/pubvars.h"
#include "shell/declare.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

class DayTypesFile : public ::testing::Test {
protected:
    // The public variables outlive a single test, so each test declares them again, which blanks
    // the types, and points p_main at its own data folder.
    void SetUp() override
    {
        declare_typ_day();
        declare_paths();
        pub().declare(QStringLiteral("p_main"), data.path());
    }
    DataFolder data;
};

TEST_F(DayTypesFile, SavedAndRestoredWhateverTheCaseOfItsName)
{
    DayTypes types = dayTypes();
    // The flags are S, W and R in that order, and index 0 is type 1. countedKinds keeps a place
    // for each kind, so R alone comes after two blanks.
    types[0] = DayType{QStringLiteral("Urlop wypoczynkowy"), QStringLiteral("abc"), false, false, true};
    types[39] = DayType{QStringLiteral("Zwolnienie lekarskie"), QStringLiteral("313"), true, true, true};
    setDayTypes(types);
    EXPECT_EQ(pub().text(QStringLiteral("d_ks001")), QStringLiteral("ABC"));
    EXPECT_EQ(countedKinds(1), QStringLiteral("  R"));
    EXPECT_EQ(countedKinds(40), QStringLiteral("SWR"));
    ASSERT_TRUE(saveDayTypes());
    EXPECT_TRUE(QFile::exists(data.path() + QStringLiteral("/typ_day.MEM")));

    // Another workstation's file under another case of the name is found and restored.
    ASSERT_TRUE(QFile::rename(data.path() + QStringLiteral("/typ_day.MEM"), data.path() + QStringLiteral("/TYP_DAY.mem")));
    // Declaring again blanks the types in memory, so the values checked after the reload must come
    // from the file.
    declare_typ_day();
    EXPECT_EQ(opis_dw(1).trimmed(), QString());
    ASSERT_TRUE(reloadDayTypes());
    const DayTypes back = dayTypes();
    EXPECT_EQ(back[0].name, QStringLiteral("Urlop wypoczynkowy"));
    EXPECT_EQ(back[0].code, QStringLiteral("ABC"));
    EXPECT_TRUE(back[0].r && !back[0].s && !back[0].w);
    EXPECT_TRUE(back[39].s && back[39].w && back[39].r);
    // Saving again replaces that file, not a second one beside it.
    ASSERT_TRUE(saveDayTypes());
    // QDir matches the pattern without regard to case, so a second file in the other spelling
    // would be counted.
    EXPECT_EQ(QDir(data.path()).entryList({QStringLiteral("typ_day.*")}, QDir::Files).size(), 1);

    // A folder of its own in path_tday, relative to the data folder.
    ASSERT_TRUE(QDir(data.path()).mkdir(QStringLiteral("wspolne")));
    pub().set(QStringLiteral("path_tday"), QStringLiteral("wspolne"));
    ASSERT_TRUE(saveDayTypes());
    EXPECT_TRUE(QFile::exists(data.path() + QStringLiteral("/wspolne/typ_day.MEM")));

    // A damaged file is refused and leaves the types as they were.
    QFile bad(data.path() + QStringLiteral("/wspolne/typ_day.MEM"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("garbage");
    // Closing writes the buffered bytes out before the reload opens the file.
    bad.close();
    QString error;
    EXPECT_FALSE(reloadDayTypes(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(dayTypes()[0].name, QStringLiteral("Urlop wypoczynkowy"));
}

TEST_F(DayTypesFile, PickerRowsSumTheYearsOfDayTotals)
{
    pub().set(QStringLiteral("d_kt002"), QStringLiteral("Urlop"));
    pub().set(QStringLiteral("d_ks002"), QStringLiteral("UW "));
    pub().set(QStringLiteral("d_kt005"), QStringLiteral("Choroba"));
    store::Cursor& udn = data.add("UKL_DNI");
    addRecord(udn, {{"KOD", 7}, {"ROK", 2017}, {"MIESIAC", 1}, {"DNI_002", 3}, {"DNI_005", 1}});
    addRecord(udn, {{"KOD", 7}, {"ROK", 2017}, {"MIESIAC", 4}, {"DNI_002", 2}});
    addRecord(udn, {{"KOD", 7}, {"ROK", 2015}, {"MIESIAC", 4}, {"DNI_002", 9}});
    addRecord(udn, {{"KOD", 7}, {"ROK", 2013}, {"MIESIAC", 4}, {"DNI_002", 50}}); // too early
    addRecord(udn, {{"KOD", 8}, {"ROK", 2017}, {"MIESIAC", 1}, {"DNI_002", 70}}); // another one

    const std::vector<DayTypeUse> rows = dayTypeUses(data.session(), 7, 2017);
    ASSERT_EQ(rows.size(), 2u); // types without a name are left out
    EXPECT_EQ(rows[0].type, 2);
    EXPECT_EQ(rows[0].code, QStringLiteral("UW "));
    // The four places are the asked year and the three before it: 3 + 2 = 5 for 2017, nothing for
    // 2016, 9 for 2015 and nothing for 2014.
    EXPECT_EQ(rows[0].days, (std::array<int, 4>{5, 0, 9, 0}));
    EXPECT_EQ(rows[1].type, 5);
    EXPECT_EQ(rows[1].days, (std::array<int, 4>{1, 0, 0, 0}));
    // An employee without totals still gets a row for each named type, so the first row exists and
    // holds zeros.
    EXPECT_EQ(dayTypeUses(data.session(), 99, 2017)[0].days, (std::array<int, 4>{0, 0, 0, 0}));
}

} // namespace
