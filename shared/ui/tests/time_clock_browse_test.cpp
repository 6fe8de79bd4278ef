/*
 * Builds a throwaway table, opens it as `LOB` and checks which record the browse window selects
 * when it opens. The same table is measured at 5 and then 20 records, with a fresh window each
 * time because the constructor picks the row.
 */
#include "shared/ui/time_clock_browse.h"

#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/store/table.h"
#include "shared/ui/cursor_grid_model.h"
#include "testsupport/qt_app.h"

#include <QDir>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(AdminOpc, OpensOnTheTenthRecordBeforeTheLastOfALongTable)
{
    zep::testing::testApp();
    QTemporaryDir dir;
    pub().declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
    const QString path = dir.filePath(QStringLiteral("LOB.DBF"));
    store::TableSpec tableDef;
    tableDef.fields = {{"USER", 'C', 0, 4}, {"TIME_REJ", 'T'}, {"DIR", 'C', 0, 1}};
    ASSERT_TRUE(store::Table::create(path.toStdString(), tableDef));
    ASSERT_TRUE(open_dbf(path, QStringLiteral("S"), QStringLiteral("LOB")));
    store::Cursor* lob = workAreas().cursor("LOB");
    for (int n : {5, 20}) {
        SCOPED_TRACE(n);
        // Tops the table up instead of refilling it: the second pass appends 15 records to the 5
        // already there.
        while (static_cast<int>(*lob->recordCount()) < n) {
            ASSERT_TRUE(lob->appendBlank());
            ASSERT_TRUE(lob->replace("USER", "JK01"));
        }
        admin_opc_window w;
        const QModelIndex current = w.grid()->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(current.row(), 0)).toString(), QStringLiteral("JK01"));
        const auto* model = static_cast<const CursorGridModel*>(w.grid()->model());
        // With 5 records the walk back from the last runs out after four steps, so record 1 is
        // current; with 20, ten steps lead to record 10.
        EXPECT_EQ(model->recnoAt(current.row()), n < 10 ? 1u : static_cast<std::uint32_t>(n - 10));
    }
    (void)workAreas().closeAll();
    pub().releaseAll();
}

} // namespace
} // namespace zep
