/*
 * Builds two data folders in a row and checks that both are complete, that they share nothing on
 * disk and that the process-wide state around them is untouched. The public variables and the
 * dialog port are set up before the first folder is built, because the later checks compare
 * against that state. A record appended in the first folder must leave the same table in the
 * second one empty.
 */
#include "testsupport/data_folder.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/schema/tables.h"
#include "shared/store/dbc.h"
#include "shared/store/table.h"

#include <QFile>

#include <gtest/gtest.h>

namespace zep::testing {
namespace {

TEST(DataFolder, EachIsAFreshCompleteFolderAndTheCallersWorldStaysAsItWas)
{
    ScopedScriptedDialogs port;
    pub().releaseAll();
    pub().declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));

    DataFolder first;
    ASSERT_TRUE(first.isValid()) << first.error().toStdString();
    DataFolder second;
    ASSERT_TRUE(second.isValid()) << second.error().toStdString();
    EXPECT_NE(first.path(), second.path());

    EXPECT_TRUE(port.shown.empty());
    // A variable left behind by the build would appear here as a second name.
    EXPECT_EQ(pub().names(), QStringList{QStringLiteral("glob_open")});

    for (const DataFolder* folder : {&first, &second}) {
        auto db = store::Database::open(folder->filePath("ZEP.DBC"));
        ASSERT_TRUE(db);
        EXPECT_EQ((*db)->tables()->size(), std::size_t(schema::kTableCount));
        EXPECT_TRUE(QFile::exists(folder->file(QStringLiteral("VERSION.MEM"))));
    }

    // A change in one folder is not seen in the other.
    {
        auto t = store::Table::open(first.filePath("KODY.DBF"), {true, false});
        ASSERT_TRUE(t);
        ASSERT_TRUE((*t)->appendBlank());
    }
    auto other = store::Table::open(second.filePath("KODY.DBF"));
    ASSERT_TRUE(other);
    EXPECT_EQ(*(*other)->recordCount(), 0u);
    pub().releaseAll();
}

} // namespace
} // namespace zep::testing
