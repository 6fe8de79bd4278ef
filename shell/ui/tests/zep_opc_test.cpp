/*
 * Tests the window of working parameters: what it loads from the .MEM files, what its save buttons
 * write, and how its grids edit the dictionary tables. The fixture declares the public variables
 * and makes a temporary data folder with STANOWIS and ZAWOD; a test that needs these tables opens
 * them itself before building the window or the model. The last test uses the grid's model alone,
 * without a window.
 */
#include "shell/ui/zep_opc.h"

#include "shell/ui/dict_grid.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "shell/tests/data_folder.h"
#include "testsupport/qt_app.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

using namespace zep;

namespace
{

class WorkParamsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        pub().releaseAll();
        installErrHandle();
        scope = std::make_unique<zep::testing::DataFolderScope>(
            std::vector<std::string>{"STANOWIS", "ZAWOD"});
        // A fixed day keeps the active month independent of the real date.
        declare_mm(QDate(2017, 3, 10));
        declare_slp();
        declare_std();
        declare_vor();
        declare_paths();
        pub().declare(QStringLiteral("glob_lim"), QString());
        // Has to follow the creation of the scope, which supplies the folder.
        pub().declare(QStringLiteral("p_main"), scope->data);
    }
    void TearDown() override
    {
        // Undone in the reverse of the order in SetUp: the data folder goes while the error
        // handler and the variables are still in place.
        scope.reset();
        removeErrHandle();
        pub().releaseAll();
    }

    template <class T> static T* child(const QWidget& w, const char* name)
    {
        T* c = w.findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    std::unique_ptr<zep::testing::DataFolderScope> scope;
};

TEST_F(WorkParamsWindow, PageOneShowsTheFilesAndSavesThem)
{
    // The active month stored earlier is what the window shows.
    pub().set(QStringLiteral("mm_rok"), 2016.0);
    ASSERT_TRUE(saveMem(scope->data + QStringLiteral("/MIESIAC.MEM"), QStringLiteral("mm_*")));
    // Back to 2017 after saving 2016, so that the 2016 in the window can come only from the file.
    pub().set(QStringLiteral("mm_rok"), 2017.0);

    zep_opc window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Parametry pracy systemu VOR"));
    EXPECT_EQ(child<QSpinBox>(window, "pole_rok")->value(), 2016);
    EXPECT_EQ(child<QLabel>(window, "lab_deks")->text(), QStringLiteral("brak"));
    // The label follows the text as it is typed: "brak" turns to "ok" once the field names an
    // existing folder, before anything is saved.
    child<QLineEdit>(window, "std_deks")->setText(scope->data);
    EXPECT_EQ(child<QLabel>(window, "lab_deks")->text(), QStringLiteral("ok"));
    EXPECT_EQ(child<QLabel>(window, "lab_vor")->text(), QStringLiteral("brak"));
    child<QSpinBox>(window, "slp_d1")->setValue(5);
    child<QSpinBox>(window, "slp_d3")->setValue(12);
    child<QSpinBox>(window, "pole_mies")->setValue(7);

    window.show();
    child<QPushButton>(window, "bt_zapisz1")->click();
    EXPECT_EQ(window.result(), QDialog::Accepted);
    // Each limit is written with three digits and closed by a bar: 5 gives "005|" and 12 gives
    // "012|".
    EXPECT_EQ(pub().text(QStringLiteral("glob_lim")), QStringLiteral("005|012|"));
    EXPECT_EQ(pub().number(QStringLiteral("mm_miesiac")), 7.0);
    EXPECT_EQ(pub().text(QStringLiteral("std_deks")), scope->data);
    for (const char* file : {"MIESIAC.MEM", "SLP.MEM", "STD.MEM", "VOR.MEM"})
        EXPECT_TRUE(QFile::exists(scope->data + u'/' + QLatin1String(file))) << file;
}

TEST_F(WorkParamsWindow, StaysOpenWhenAFileCannotBeWritten)
{
    // A folder under the file's name makes the write fail on any platform, even for a user with
    // full rights, whom a read-only file would not stop.
    ASSERT_TRUE(QDir(scope->data).mkdir(QStringLiteral("PATHS.MEM")));
    ScopedScriptedDialogs dialogs;
    zep_opc window;
    window.show();
    auto* folder = child<QLineEdit>(window, "path_stanow");
    folder->setText(scope->data);
    EXPECT_EQ(child<QLabel>(window, "lab_path_stanow")->text(), QStringLiteral("ok"));
    // The same folder was "ok" for the field above, so this label depends on more than the folder
    // being there.
    child<QLineEdit>(window, "path_gminy")->setText(scope->data);
    EXPECT_EQ(child<QLabel>(window, "lab_path_gminy")->text(), QStringLiteral("error"));
    child<QPushButton>(window, "bt_zapisz2")->click();
    EXPECT_TRUE(window.isVisible());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("PATHS.MEM")));
}

TEST_F(WorkParamsWindow, PositionsEditedInPlace)
{
    ASSERT_TRUE(open_dbc(QStringLiteral("ZEP"), QStringLiteral("STANOWIS"), QStringLiteral("S"),
                         QStringLiteral("ST")));
    ASSERT_TRUE(open_dbc(QStringLiteral("ZEP"), QStringLiteral("ZAWOD"), QStringLiteral("S"),
                         QStringLiteral("ZW")));
    store::Cursor* st = workAreas().cursor("ST");
    ASSERT_TRUE(st->appendBlank());
    // The new record becomes the current one, and the two replace calls fill it.
    ASSERT_TRUE(st->replace("KOD_STAN", "KIER"));
    ASSERT_TRUE(st->replace("NAZWA", "Kierownik"));

    zep_opc window;
    window.show();
    child<QTabWidget>(window, "pf_opcje")->setCurrentIndex(2);
    auto* grid = child<QTableView>(window, "grd_stanow");
    QAbstractItemModel* model = grid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Kod stanowiska"));
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("Kierownik"));

    // Moving below the last row adds a record; a code is kept in capitals.
    grid->setFocus();
    grid->setCurrentIndex(model->index(0, 0));
    // The key goes to the grid and not to the model, since adding a record is the grid's answer to
    // moving down from the last row. sendEvent returns after the key is handled, so the count can
    // be checked at once.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &down);
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(grid->currentIndex().row(), 1);
    ASSERT_TRUE(model->setData(model->index(1, 0), QStringLiteral("księgowy")));
    QCoreApplication::processEvents(); // the grid is read afresh around the record written
    // The new code may sort to another place when the grid is read again, so the row is asked for
    // and not assumed to be 1.
    const int row = grid->currentIndex().row();
    EXPECT_EQ(model->data(model->index(row, 0)).toString(), QStringLiteral("KSIĘGOWY"));
    ASSERT_TRUE(st->setOrder(1));
    // The search uses the order set above. Its result is checked twice: first that the search ran,
    // then that it found the code, with the Polish letter in capitals too.
    auto found = st->seek("KSIĘGOWY");
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(child<QTableView>(window, "grd_zawod")->model()->rowCount(), 0);
}

TEST_F(WorkParamsWindow, LongDictionaryReadAsItIsScrolled)
{
    ASSERT_TRUE(open_dbc(QStringLiteral("ZEP"), QStringLiteral("ZAWOD"), QStringLiteral("S"),
                         QStringLiteral("ZW")));
    store::Cursor* zw = workAreas().cursor("ZW");
    // Added from Z249 down to Z000, so the records lie in the reverse of their codes. Row 0 can
    // show "Z000" only if the model follows the order and not the record numbers.
    for (int i = 249; i >= 0; --i) {
        ASSERT_TRUE(zw->appendBlank());
        ASSERT_TRUE(zw->replace(
            "KOD_ZAW", QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')).toStdString()));
    }
    ASSERT_TRUE(zw->setOrder(1));
    ASSERT_TRUE(zw->goTop());
    // The first code was added last, so this record lies at the end of the table.
    const std::uint32_t current = zw->recno();

    DictGridModel model(*zw, {{"KOD_ZAW", QStringLiteral("Kod zawodu"), true}});
    // The model starts with a part of the rows; the loop below then asks for more in the way a
    // view does while it is scrolled.
    EXPECT_LT(model.rowCount(), 250);
    while (model.canFetchMore(QModelIndex()))
        model.fetchMore(QModelIndex());
    ASSERT_EQ(model.rowCount(), 250);
    for (int row : {0, 99, 100, 249})
        EXPECT_EQ(model.data(model.index(row, 0)).toString(),
                  QStringLiteral("Z%1").arg(row, 3, 10, QLatin1Char('0')));
    // The model reads through this same cursor, so it has to bring the cursor back after each
    // reading.
    EXPECT_EQ(zw->recno(), current); // the work area's pointer stays
}

} // namespace
