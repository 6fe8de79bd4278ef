/*
 * Runs the main_zep window through its widgets over a small employee register. The test and the
 * window share one PRAC cursor, so its order and current record can be compared with the grid's
 * current row and with the card, which may lag behind. Other windows are replaced by lambdas in
 * the global mainZepTargets(), and questions are answered from the dialogs.answers queue. A card
 * moves from View to New or Correction and returns to View only when a save succeeds or the typed
 * values are given up.
 */
#include "personnel/fields.h"
#include "personnel/ui/tests/window_world.h"
#include "personnel/register.h"
#include "personnel/tests/fixture.h"
#include "personnel/ui/later.h"
#include "personnel/ui/register_model.h"
#include "personnel/ui/main_zep.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/zep_window.h"
#include "shell/declare.h"
#include "testsupport/held_elsewhere.h"
#include "testsupport/qt_app.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace zep;
using namespace zep::personnel;
using zep::personnel::testing::DataFolder;
using zep::personnel::testing::addRecord;

namespace {

using zep::testing::typeText;

// Receives the documents the window asks the desktop to open.
class Opened : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this slot by its name, which is why the class needs Q_OBJECT and the
    // file includes its own moc output at the end.
    void open(const QUrl& url) { urls << url; }
};

// Owns the window and borrows the cursor and the grid. The window is built last in SetUp, when the
// tables already hold their records, and goes first in TearDown.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        personnel::testing::declareWindowWorld();
        // The trailing blank must not double the space: lab_user is expected to read "Anna Kowal".
        pub().set(QStringLiteral("has_imie"), QStringLiteral("Anna "));
        pub().set(QStringLiteral("has_nazwisko"), QStringLiteral("Kowal"));
        pub().set(QStringLiteral("main_adr"), QStringLiteral("Firma Testowa"));
        mainZepTargets() = MainZepTargets{};

        prac = &data.add("PRAC");
        // The window drops this record without a code when it opens, so the grid shows three rows
        // out of four records.
        addRecord(*prac, {{"KOD", 0}});
        // By NAZWA the codes run 4, 3, 12; by PESEL and by KOD they both run 3, 4, 12. Row
        // positions cannot tell the last two apart, so the tests also ask the cursor for its
        // order.
        addRecord(*prac, {{"KOD", 12}, {"NAZWA", "NOWAK"}, {"NAZWISKO", "Nowak"}, {"IMIE", "Jan"},
                          {"PESEL", "80010112345"}, {"STATUS", "AKT"}});
        addRecord(*prac, {{"KOD", 3}, {"NAZWA", "KOWALSKI"}, {"NAZWISKO", "Kowalski"},
                          {"IMIE", "Piotr"}, {"PESEL", "12345678901"}});
        addRecord(*prac, {{"KOD", 4}, {"NAZWA", "ADAMSKA"}, {"NAZWISKO", "Adamska"}, {"IMIE", "Ewa"},
                          {"PESEL", "75020254321"}});
        // One calendar month for employee 12, which the grid lists as " 03, " in its last column.
        addRecord(data.add("FREE_DAY"), {{"ROK", 2017}, {"MIESIAC", 3}, {"TYP_GRAF", "P"}, {"KOD", 12}});
        data.add("DZIALY");
        window = std::make_unique<main_zep>(data.session());
        // Large enough for the rows to lie inside the viewport, where clickRow aims.
        window->resize(1400, 900);
        window->show();
        grid = window->findChild<QTableView*>(QStringLiteral("grid_prac"));
        ASSERT_NE(grid, nullptr);
    }
    void TearDown() override
    {
        window.reset();
        // The targets may hold lambdas with references to locals of the test that has just ended,
        // so none may survive into the next one.
        mainZepTargets() = MainZepTargets{};
    }

    // The cursor's view of the current employee; -1 means that it stands past the end.
    int kod() { return prac->eof() ? -1 : static_cast<int>(numberOf(*prac, "KOD")); }
    // The grid's view of the same employee, taken from column 0 and empty when no row is current.
    // Comparing it with kod() shows whether grid and cursor agree.
    QString gridKod()
    {
        const QModelIndex i = grid->currentIndex();
        return i.isValid() ? grid->model()->index(i.row(), 0).data().toString() : QString();
    }
    template <typename T = QWidget> T* child(const char* name)
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) { QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton); }
    void clickRow(int row)
    {
        // Rows are looked up in the present order, so a row number is good only until the next
        // sort.
        const QModelIndex index = grid->model()->index(row, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    // Finds the row by the code it displays, since the order moves rows; -1 when the code is not
    // in the grid.
    int rowOfKod(int k)
    {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, 0).data().toString() == QString::number(k))
                return r;
        return -1;
    }
    QString box(const char* name) { return child<QLineEdit>(name)->text(); }

    // Members are destroyed in reverse order, so the window never outlives the data folder or the
    // scripted dialogs.
    ScopedScriptedDialogs dialogs;
    DataFolder data;
    store::Cursor* prac = nullptr;
    std::unique_ptr<main_zep> window;
    QTableView* grid = nullptr;
};

TEST_F(MainWindow, OpensInSortNameOrderOnTheFirstEmployee)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kadry, płace - Firma Testowa"));
    EXPECT_EQ(child<QLabel>("lab_user")->text(), QStringLiteral("Anna Kowal"));
    EXPECT_EQ(child<QLabel>("lab_miesiac")->text(), QStringLiteral("MARZEC 2017"));
    EXPECT_EQ(grid->model()->rowCount(), 3); // the blank record is gone
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Nr.ewid."));
    EXPECT_EQ(grid->model()->headerData(12, Qt::Horizontal).toString(), QStringLiteral("Kalendarze"));
    EXPECT_EQ(prac->order(), orderNazwa());
    // ADAMSKA is the lowest sort name, so code 4 comes first although it was added last.
    EXPECT_EQ(kod(), 4);
    EXPECT_EQ(gridKod(), QStringLiteral("4"));
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("4"));
    EXPECT_EQ(box("pole_nazwisko"), QStringLiteral("Adamska"));
    EXPECT_TRUE(child<QLineEdit>("pole_nazwisko")->isReadOnly());
    const int nowak = rowOfKod(12);
    EXPECT_EQ(grid->model()->index(nowak, 4).data().toString(), QStringLiteral("Jan Nowak"));
    EXPECT_EQ(grid->model()->index(nowak, 12).data().toString(), QStringLiteral(" 03, "));
    // The colour follows STATUS: yellow for AKT, grey for employee 3, who has none yet.
    EXPECT_EQ(grid->model()->index(nowak, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 255, 127));
    EXPECT_EQ(grid->model()->index(rowOfKod(3), 3).data(Qt::BackgroundRole).value<QColor>(),
              QColor(240, 240, 240));
}

TEST_F(MainWindow, SearchAndSortThroughTheWindow)
{
    // What is typed chooses the order: digits search by KOD, letters by NAZWA.
    QTest::keyClicks(child<QLineEdit>("pole_seek"), QStringLiteral("12"));
    EXPECT_EQ(kod(), 12);
    EXPECT_EQ(prac->order(), orderKod());
    EXPECT_EQ(gridKod(), QStringLiteral("12"));
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("4")); // the card follows later

    child<QLineEdit>("pole_seek")->clear();
    // Small letters find KOWALSKI, so the search ignores case.
    QTest::keyClicks(child<QLineEdit>("pole_seek"), QStringLiteral("kow"));
    EXPECT_EQ(kod(), 3);
    EXPECT_EQ(prac->order(), orderNazwa());

    // The button goes round NAZWA, PESEL, KOD and back to NAZWA, and employee 3 stays current
    // through all three clicks.
    click("bt_sort");
    EXPECT_EQ(prac->order(), orderPesel());
    EXPECT_EQ(kod(), 3);
    EXPECT_EQ(grid->model()->index(0, 0).data().toString(), QStringLiteral("3")); // 1234... first
    click("bt_sort");
    EXPECT_EQ(prac->order(), orderKod());
    click("bt_sort");
    EXPECT_EQ(prac->order(), orderNazwa());
    EXPECT_EQ(gridKod(), QStringLiteral("3"));

    // A click in the grid loads the card.
    clickRow(rowOfKod(12));
    EXPECT_EQ(kod(), 12);
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("12"));

    // Letters that begin no sort name: no current employee, the menu offers only "Ukryj menu".
    child<QLineEdit>("pole_seek")->clear();
    QTest::keyClicks(child<QLineEdit>("pole_seek"), QStringLiteral("QQ"));
    EXPECT_TRUE(prac->eof());
    EXPECT_EQ(gridKod(), QString());
    QHeaderView* header = grid->horizontalHeader();
    // A click on the heading of column 2 sorts by PESEL. With no current employee the new order
    // must not pick one, so the cursor stays past the end.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
    EXPECT_EQ(prac->order(), orderPesel());
    EXPECT_TRUE(prac->eof());
    // The signal is emitted directly in place of a right click. The menu has to open without
    // blocking, as the test goes on to inspect it and hides it afterwards.
    emit grid->customContextMenuRequested(QPoint(5, 5));
    for (QAction* a : child<QMenu>("menu_prac")->actions())
        EXPECT_EQ(a->isEnabled(), a->objectName() == QLatin1String("mn_ukryj")) << a->objectName().toStdString();
    child<QMenu>("menu_prac")->hide();
}

TEST_F(MainWindow, OrderAndRecordPutBackAfterTheWindows)
{
    clickRow(rowOfKod(3));
    ASSERT_EQ(kod(), 3);

    // Absence entry (menu): order and record back.
    int opened = 0;
    // The lambda leaves the cursor as a real window might, by KOD on the last record (12). The
    // window must restore NAZWA and employee 3 after it returns.
    mainZepTargets().dni_new = [&](int k) {
        ++opened;
        EXPECT_EQ(k, 3);
        (void)prac->setOrder(orderKod());
        (void)prac->goBottom();
    };
    emit grid->customContextMenuRequested(QPoint(5, 5));
    window->findChild<QAction*>(QStringLiteral("mn_nieobecnosci"))->trigger();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(kod(), 3);
    EXPECT_EQ(prac->order(), orderNazwa());
    EXPECT_EQ(gridKod(), QStringLiteral("3"));

    // The calendar, opened again while it asks for a redraw: only the order back.
    int calendars = 0;
    // glob_kal asks for another round: the first call sets it to 1, so the calendar opens again,
    // and the second sets it to 0 and ends the loop. Two calls are therefore expected.
    mainZepTargets().kalend = [&](const QDate& first, int span, const QString& kind, int person) {
        EXPECT_EQ(first, QDate(2017, 3, 1));
        EXPECT_EQ(span, 90);
        EXPECT_EQ(kind, QStringLiteral("F"));
        EXPECT_EQ(person, 0);
        pub().set(QStringLiteral("glob_kal"), ++calendars < 2 ? 1.0 : 0.0);
        (void)prac->setOrder(orderPesel());
        (void)prac->goTop();
    };
    click("bt_kalendarz");
    EXPECT_EQ(calendars, 2);
    EXPECT_EQ(prac->order(), orderNazwa());

    // The payroll lists: the register goes to its first employee; a second click while the
    // window is open opens no second one.
    clickRow(rowOfKod(12));
    int lists = 0;
    // The target returns this widget, and the register uses it to tell whether the lists are still
    // open. The test deletes it itself below.
    auto* listWindow = new ZepWindow;
    mainZepTargets().zep_licz = [&]() -> QWidget* {
        ++lists;
        listWindow->show();
        return listWindow;
    };
    click("bt_listy");
    click("bt_listy");
    EXPECT_EQ(lists, 1);
    // Employee 12 was current before the click; 4 is the first one by NAZWA.
    EXPECT_EQ(kod(), 4);
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("4"));
    delete listWindow;

    // Start of employment: the card shows what the window wrote.
    clickRow(rowOfKod(3));
    mainZepTargets().zt_start = [&](int k) {
        (void)prac->setOrder(orderKod());
        // The KOD key is six characters wide and padded on the left, so 3 is sought as "     3".
        // That works only after the order has been set to KOD.
        ASSERT_TRUE(*prac->seek(str(k, 6).toStdString()));
        ASSERT_TRUE(prac->replace("STATUS", "AKT"));
    };
    window->findChild<QAction*>(QStringLiteral("mn_zatrudnienie"))->trigger();
    // Here the order set by the lambda stays, unlike after the absence entry; the employee is
    // still 3.
    EXPECT_EQ(prac->order(), orderKod());
    EXPECT_EQ(gridKod(), QStringLiteral("3"));
    EXPECT_EQ(box("pole_status"), QStringLiteral("AKT"));
    EXPECT_EQ(grid->model()->index(rowOfKod(3), 0).data(Qt::BackgroundRole).value<QColor>(),
              QColor(255, 255, 127));
}

TEST_F(MainWindow, NewEmployeeThroughTheCard)
{
    click("bt_nowy");
    EXPECT_EQ(window->mode(), CardMode::New);
    // No code is given before the save, so the label shows dots.
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("...."));
    EXPECT_EQ(box("pole_kod_ubezp"), QStringLiteral("011000"));
    EXPECT_EQ(child<QLabel>("lab_stamps")->text(), QString());
    typeText(child<QLineEdit>("pole_nazwisko"), QStringLiteral("Żółć"));
    // The sort name follows the surname as it is typed: Polish letters lose their marks and all
    // become capitals.
    EXPECT_EQ(box("pole_nazwa"), QStringLiteral("ZOLC"));
    QTest::keyClicks(child<QLineEdit>("pole_imie"), QStringLiteral("Ola"));
    QLineEdit* konto = child<QLineEdit>("pole_konto");
    konto->setFocus();
    // The box is masked, so the cursor is set to the first position for the digits to fill it from
    // the start.
    konto->home(false);
    QTest::keyClicks(konto, QStringLiteral("12345678901234567890123456"));
    click("bt_zapisz");
    // With an account typed in, the save has nothing to ask; the tests without one must answer a
    // question first.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(window->mode(), CardMode::View);
    // Highest code 12 at record 4: the next is 13.
    EXPECT_EQ(kod(), 13);
    EXPECT_EQ(trimmedOf(*prac, "NAZWA"), QStringLiteral("ZOLC"));
    EXPECT_EQ(trimmedOf(*prac, "KONTO"), QStringLiteral("12 3456 7890 1234 5678 9012 3456"));
    EXPECT_EQ(trimmedOf(*prac, "USER_REJ"), QStringLiteral("AB01"));
    EXPECT_TRUE(dateTimeOf(*prac, "TIME_REJ").isValid());
    EXPECT_EQ(child<QLabel>("lab_kod")->text(), QStringLiteral("13"));
    EXPECT_TRUE(child<QLabel>("lab_stamps")->text().startsWith(QStringLiteral("Zarejestr.")));
    EXPECT_EQ(gridKod(), QStringLiteral("13"));
}

// A birth date that is no date is refused before anything is saved, and stays to be corrected.
TEST_F(MainWindow, ABirthDateThatIsNoDateIsRefusedAndStays)
{
    clickRow(rowOfKod(3));
    // Taken before the correction, to prove afterwards that the record did not change.
    const QDate stored = dateOf(*prac, "DATA_UR");
    click("bt_korekta");
    child<QLineEdit>("pole_data_ur")->setText(QStringLiteral("19800230"));
    click("bt_zapisz");
    // Exactly one message: the date is checked before the question about the missing account,
    // which employee 3 would otherwise raise.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Błędna data: 1980.02.30 - popraw ją lub usuń...")});
    EXPECT_EQ(window->mode(), CardMode::Correction);
    EXPECT_EQ(box("pole_data_ur"), QStringLiteral("1980.02.30"));
    EXPECT_EQ(dateOf(*prac, "DATA_UR"), stored);
}

// Another workstation holds the employee's record: the save says that it did not happen and
// the typed values stay on the card, to be saved again once the record is free.
TEST_F(MainWindow, SaveOfARecordLockedElsewhereSaysSoAndKeepsTheCard)
{
    clickRow(rowOfKod(3));
    const std::uint32_t recno = prac->recno();
    // The cursor's own changes are written out before another holder locks the record.
    ASSERT_TRUE(prac->flush());
    zep::testing::HeldElsewhere other(data.file("PRAC.DBF"), zep::testing::HeldElsewhere::Lock::Record,
                                      recno);
    // Without a lock really held, the refusal below would prove nothing.
    ASSERT_TRUE(other.holding());

    click("bt_korekta");
    QLineEdit* imie = child<QLineEdit>("pole_imie");
    imie->selectAll();
    typeText(imie, QStringLiteral("Paweł"));
    dialogs.answers = {Answer::Yes}; // no bank account: saved all the same
    click("bt_zapisz");
    // The first message is the question about the missing account, the second says that the save
    // failed.
    ASSERT_EQ(dialogs.messages().size(), 2);
    EXPECT_TRUE(dialogs.messages()[1].contains(QStringLiteral("nie została zapisana")));
    EXPECT_EQ(window->mode(), CardMode::Correction);
    EXPECT_EQ(box("pole_imie"), QStringLiteral("Paweł"));
    EXPECT_EQ(trimmedOf(*prac, "IMIE"), QStringLiteral("Piotr"));
    // An empty USER_UPD shows that the failed save left no stamp behind either.
    EXPECT_EQ(trimmedOf(*prac, "USER_UPD"), QString());

    other.release();

    // Free again: the same card saves.
    dialogs.shown.clear();
    dialogs.answers = {Answer::Yes};
    click("bt_zapisz");
    EXPECT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(u'|').toStdString();
    EXPECT_EQ(window->mode(), CardMode::View);
    EXPECT_EQ(trimmedOf(*prac, "IMIE"), QStringLiteral("Paweł"));
}

// On an ordinary screen (1280x800) the window fits with every control inside it and every
// caption whole; an account typed after a click at the end of its empty box keeps every digit.
TEST_F(MainWindow, FitsAnOrdinaryScreenAndMaskedBoxesKeepEveryDigit)
{
    const QSize least = window->minimumSizeHint();
    // Even the smallest size the layout allows must fit in 1260 by 740 pixels.
    EXPECT_LE(least.width(), 1280 - 20);
    EXPECT_LE(least.height(), 800 - 60);
    window->resize(1280, 800 - 60);
    // The layout settles in the event loop; before that the positions of the controls could be the
    // old ones.
    QApplication::processEvents();
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden widgets, separate windows and plain containers are skipped; only labels, buttons,
        // edit boxes and tables are measured.
        if (!w->isVisibleTo(window.get()) || w->isWindow() || !(qobject_cast<QLabel*>(w) ||
                                                               qobject_cast<QPushButton*>(w) ||
                                                               qobject_cast<QLineEdit*>(w) ||
                                                               qobject_cast<QTableView*>(w)))
            continue;
        // A widget's own position is relative to its parent, so it is mapped to the window before
        // the comparison.
        const QRect at(w->mapTo(window.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(inside.contains(at)) << w->objectName().toStdString();
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w))
            text = l->text();
        else if (auto* b = qobject_cast<QPushButton*>(w))
            text = b->text();
        // Edit boxes and tables leave the text empty, so for them the width is 0 and the check
        // passes.
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), w->width()) << text.toStdString();
    }

    click("bt_korekta");
    QLineEdit* konto = child<QLineEdit>("pole_konto");
    konto->clear();
    // Near the right edge the click lands behind the empty mask. All 26 digits must still go in
    // from the first position, grouped as 2 and then six times 4.
    QTest::mouseClick(konto, Qt::LeftButton, {}, QPoint(konto->width() - 4, konto->height() / 2));
    QTest::keyClicks(konto, QStringLiteral("12345678901234567890123456"));
    EXPECT_EQ(konto->text(), QStringLiteral("12 3456 7890 1234 5678 9012 3456"));
}

// A department of a long name: the card shows what fits of it and the window stays within an
// ordinary screen, its buttons whole.
TEST_F(MainWindow, LongDepartmentNameNeverWidensTheWindow)
{
    const QString longName = QStringLiteral("Dział Zaopatrzenia i Logistyki Międzynarodowej");
    addRecord(*data.session().cursor("DZ"), {{"KOD", "ZAO-001"},
                                             {"NAZWA_1", longName.toStdString()},
                                             {"NAZWA_2", "Klientów Kluczowych Regionu Północno-Wschodniego"}});
    // Walks the register to find employee 12, which may leave the cursor elsewhere; the clickRow
    // below makes 12 current and loads the card with the new department.
    for (prac->goTop(); !prac->eof(); prac->skip()) {
        if (numberOf(*prac, "KOD") == 12) {
            ASSERT_TRUE(prac->replace("DZIAL", "ZAO-001"));
        }
    }
    window->resize(1200, 740);
    clickRow(rowOfKod(12));
    QApplication::processEvents();
    auto* opis = child<QLabel>("opis_dzial");
    ASSERT_NE(opis, nullptr);
    // The label may cut the name, so the tooltip carries it in full.
    EXPECT_TRUE(opis->toolTip().startsWith(longName)) << opis->toolTip().toStdString();
    // A label normally asks for the width of its text; this one must not raise the window's
    // minimum with it.
    EXPECT_LE(window->minimumSizeHint().width(), 1280 - 20);
    EXPECT_LE(window->width(), 1280);
    for (const char* name : {"bt_listy", "bt_end"}) {
        QWidget* b = child(name);
        EXPECT_TRUE(window->rect().contains(QRect(b->mapTo(window.get(), QPoint(0, 0)), b->size()))) << name;
    }
}

// The lendings grid names its columns in Polish, never by the lending register's field names.
TEST(LendingsGrid, ColumnsHavePolishCaptions)
{
    // Only the model is tested, so the register window and its data folder are not needed.
    zep::testing::testApp();
    LendingModel model;
    personnel::Lending l;
    l.pozycja = 1;
    l.baza_opis = QStringLiteral("Laptop");
    l.data_wyd = QDate(2026, 3, 2);
    model.show({l});
    ASSERT_EQ(model.columnCount(), 7);
    const QStringList fieldNames = {"pozycja", "baza_opis", "data_wyd", "time_wyd", "data_zwr", "time_zwr", "status"};
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString caption = model.headerData(c, Qt::Horizontal).toString();
        EXPECT_FALSE(caption.isEmpty()) << c;
        // Case is ignored, so "Status" would fail as well: it is the field name with a capital.
        EXPECT_FALSE(fieldNames.contains(caption, Qt::CaseInsensitive)) << caption.toStdString();
        EXPECT_TRUE(caption.at(0).isUpper()) << caption.toStdString();
    }
}

TEST_F(MainWindow, UnsavedChangesAreNotLost)
{
    clickRow(rowOfKod(3));
    click("bt_korekta");
    QLineEdit* imie = child<QLineEdit>("pole_imie");
    imie->selectAll();
    typeText(imie, QStringLiteral("Paweł"));

    // Cancel: the card stays as typed, the grid on its employee.
    dialogs.answers.push_back(Answer::Cancel);
    // Choosing another row during a correction brings up the question first; the move happens only
    // if the answer allows it.
    clickRow(rowOfKod(12));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(window->mode(), CardMode::Correction);
    EXPECT_EQ(box("pole_imie"), QStringLiteral("Paweł"));
    EXPECT_EQ(gridKod(), QStringLiteral("3"));

    // Yes: saved (no account: confirmed), then the chosen employee.
    dialogs.answers.push_back(Answer::Yes);
    dialogs.answers.push_back(Answer::Yes);
    clickRow(rowOfKod(12));
    EXPECT_EQ(kod(), 12);
    EXPECT_EQ(window->mode(), CardMode::View);
    (void)prac->setOrder(orderKod());
    // Read from the record itself, since the card now shows employee 12.
    ASSERT_TRUE(*prac->seek("     3"));
    EXPECT_EQ(trimmedOf(*prac, "IMIE"), QStringLiteral("Paweł"));
    EXPECT_EQ(trimmedOf(*prac, "USER_UPD"), QStringLiteral("AB01"));
    (void)prac->setOrder(orderNazwa());
    // The cursor was moved behind the window's back, so the grid has to be brought in line with it
    // again.
    window->refreshGrid();

    // The close box with a typed new card asks as well; Cancel keeps the window open.
    click("bt_nowy");
    typeText(child<QLineEdit>("pole_nazwisko"), QStringLiteral("Wiśniewski"));
    dialogs.shown.clear();
    dialogs.answers.push_back(Answer::Cancel);
    window->close();
    EXPECT_EQ(dialogs.shown.size(), 1u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(box("pole_nazwisko"), QStringLiteral("Wiśniewski"));

    // No: the typed card is dropped and the window closes; nothing was stored.
    dialogs.answers.push_back(Answer::No);
    // The typed card is still there after the Cancel, so closing asks a second time and takes the
    // No.
    window->close();
    EXPECT_FALSE(window->isVisible());
    // The four records of SetUp, the dropped one without a code still counted among them.
    EXPECT_EQ(*prac->recordCount(), 4u);
}

TEST_F(MainWindow, InfoWritesAndOpensTheReminderFile)
{
    const QString previous = QDir::currentPath();
    // The reminder file goes to the current folder, so the test works inside its data folder and
    // restores the previous one afterwards.
    ASSERT_TRUE(QDir::setCurrent(data.path()));
    Opened opened;
    // Takes over file links, so that no real program is started and the address can be checked.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    clickRow(rowOfKod(12));
    click("bt_info");
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // No program to open it (the offscreen desktop has none): the user is told where it is.
    click("bt_info");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].contains(QStringLiteral("pr_info.txt")));
    QDir::setCurrent(previous);

    // Only the first click reached the handler; it was already removed at the second.
    ASSERT_EQ(opened.urls.size(), 1);
    const QString path = opened.urls[0].toLocalFile();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("pr_info.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is in code page 1250 with CR LF line ends, and only the heading is there, as no
    // employee has a date falling due.
    EXPECT_EQ(file.readAll(), cp1250Bytes(QStringLiteral("Terminy przypadające w ciągu najbliższych: 14 dni\r\n\r\n")));
    EXPECT_EQ(kod(), 12);
    EXPECT_EQ(prac->order(), orderNazwa());
}

TEST_F(MainWindow, SingleInstanceUnderMainObj)
{
    // The fixture's window goes first, so that the one opened below is the only one.
    window.reset();
    main_zep* first = open_main_zep(data.session());
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(handles().isWindow(QStringLiteral("main_obj")));
    EXPECT_EQ(open_main_zep(data.session()), first);
    first->close();
    // Closing only schedules the deletion, and no event loop runs here; without this call the
    // window would still be registered under main_obj.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(handles().isWindow(QStringLiteral("main_obj")));
}

} // namespace

#include "main_zep_test.moc"
