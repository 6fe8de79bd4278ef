/*
 * Works the user list window against a KODY table in a temporary folder: the general code first,
 * then adding, changing, blocking and printing users. open() types the code that lets the window
 * show its grid; click, type and pick then act on widgets found by object name, and
 * testing::userField reads the stored record back. Stored texts are padded with spaces to the
 * width of their field, which is why many expected values end in spaces.
 */
#include "shell/ui/user_list_window.h"

#include "shared/lib/dialog_port.h"
#include "shell/declare.h"
#include "shell/open_all.h"
#include "shell/tests/data_folder.h"
#include "shell/ui/tool_targets.h"
#include "testsupport/qt_app.h"

#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

class UserListWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        pub().declare(QStringLiteral("glob_sys"), QStringLiteral("ZEP"));
        pub().declare(QStringLiteral("sys_dir"), QString());
        ASSERT_TRUE(openUserTable());
        // ABCD has a password and KL has none; the removal of a password is tried on the first,
        // and the second shows that changes to ABCD leave others alone.
        testing::addUser("ABCD", "stare", "A", "Ewa", "Nowak");
        testing::addUser("KL", "", "K", "Karol", "Lis");
    }
    // T has to fit the widget's class: findChild gives null for a right name with another type,
    // and the failure then prints that name.
    template <typename T = QWidget> T* child(const char* name)
    {
        T* c = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    void open(const char* code = "adm1")
    {
        // The check knows only "ADM1" while the tests type "adm1", so the gate opens only if the
        // code is turned into capitals on the way.
        window = std::make_unique<get_users>(
            QString(), [](const QString& typed) { return typed == QStringLiteral("ADM1"); });
        window->show();
        QTest::keyClicks(child<QLineEdit>("pole_haslo_ogolne"), QString::fromLatin1(code));
        QTest::keyClick(child<QLineEdit>("pole_haslo_ogolne"), Qt::Key_Return);
    }
    void click(const char* button)
    {
        QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    }
    void type(const char* field, const QString& text)
    {
        QLineEdit* e = child<QLineEdit>(field);
        // Selecting first makes the keys replace the old text. Key events are used because setText
        // would also change a field that is read-only.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // Compares the whole code without its padding, so "AB" does not match "ABCD". Adding a user
    // can move the rows, so callers look the row up again and do not keep the number.
    int rowOf(const char* kod)
    {
        auto* grid = child<QTableWidget>("grd_kody");
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 0)->text().trimmed() == QString::fromLatin1(kod))
                return r;
        return -1;
    }
    void pick(const char* kod)
    {
        auto* grid = child<QTableWidget>("grd_kody");
        const int r = rowOf(kod);
        ASSERT_GE(r, 0) << kod;
        grid->setCurrentCell(r, 0);
    }

    testing::DataFolderScope folder{{"KODY"}};
    ScopedScriptedDialogs port;
    // Declared last and therefore destroyed first, while the table folder and the dialog port are
    // still there.
    std::unique_ptr<get_users> window;
};

TEST_F(UserListWindowTest, AWrongGeneralCodeClosesTheWindow)
{
    open("zle");
    EXPECT_FALSE(window->gateOpen());
    // A wrong code does not close the window at once; it starts a timer and the grid stays hidden
    // meanwhile.
    EXPECT_TRUE(window->closeTimer()->isActive());
    EXPECT_FALSE(child<QTableWidget>("grd_kody")->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Definiowanie listy użytkowników systemu "));
}

// Before the general code only the prompt and its field show; after it the whole window fits
// an ordinary screen (1280x800), every column of the grid and every value shown from its
// beginning.
TEST_F(UserListWindowTest, GateFirstThenTheWholeWindowFitsTheScreen)
{
    // Built here without open(), because the state before the code is typed has to be seen too.
    window = std::make_unique<get_users>(
        QString(), [](const QString& typed) { return typed == QStringLiteral("ADM1"); });
    window->show();
    for (QPushButton* b : window->findChildren<QPushButton*>())
        EXPECT_FALSE(b->isVisible()) << b->text().toStdString();
    EXPECT_TRUE(child<QLineEdit>("pole_haslo_ogolne")->isVisible());

    QTest::keyClicks(child<QLineEdit>("pole_haslo_ogolne"), QStringLiteral("adm1"));
    QTest::keyClick(child<QLineEdit>("pole_haslo_ogolne"), Qt::Key_Return);
    ASSERT_TRUE(window->gateOpen());
    // The limits leave 20 pixels of the width and 60 of the height free: 1260 by 740.
    EXPECT_LE(window->width(), 1280 - 20);
    EXPECT_LE(window->height(), 800 - 60);
    const QRect inside = window->rect();
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isVisible() && (qobject_cast<QPushButton*>(w) || qobject_cast<QLineEdit*>(w))) {
            // A widget's own position is relative to its parent, so it is mapped to the window
            // before the comparison. Hidden widgets are passed over.
            EXPECT_TRUE(inside.contains(QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size())))
                << w->objectName().toStdString();
        }
    }
    // On an ordinary screen every label whole, no field over a label.
    EXPECT_LE(window->minimumSizeHint().width(), 1280 - 20);
    window->resize(1280 - 20, 800 - 60);
    // Lets the pending layout finish; the sizes read before it could still be the old ones.
    QApplication::processEvents();
    const QList<QLabel*> labels = window->findChildren<QLabel*>();
    for (QLabel* l : labels) {
        if (!l->isVisible() || l->text().isEmpty())
            continue;
        // A label that is cut has a text wider than the room inside it.
        EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
        const QRect at(l->mapTo(window.get(), QPoint(0, 0)), l->size());
        for (QLineEdit* e : window->findChildren<QLineEdit*>()) {
            if (e->isVisible()) {
                EXPECT_FALSE(at.intersects(QRect(e->mapTo(window.get(), QPoint(0, 0)), e->size())))
                    << l->text().toStdString() << " / " << e->objectName().toStdString();
            }
        }
    }
    auto* grid = child<QTableWidget>("grd_kody");
    int columns = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        columns += grid->columnWidth(c);
    // If the columns together fit the viewport, the grid needs no sideways scrolling.
    EXPECT_LE(columns, grid->viewport()->width());

    pick("ABCD");
    QLineEdit* base = child<QLineEdit>("pole_folder");
    // A field scrolls to keep its cursor in sight, so position 0 is what shows a long value from
    // its beginning.
    EXPECT_EQ(base->cursorPosition(), 0);
    EXPECT_GE(base->width(), base->fontMetrics().horizontalAdvance(QStringLiteral("c:\\belton\\")));
}

TEST_F(UserListWindowTest, TheHelpButtonOpensTheTopicOfIdentifiersThroughItsTarget)
{
    open();
    ASSERT_TRUE(window->gateOpen());
    QStringList topics;
    shellToolTargets().joq_help = [&topics](const QString& key) { topics << key; };
    child<QPushButton>("bt_help")->click();
    EXPECT_EQ(topics, QStringList{QStringLiteral("HASLA")});
    // The targets are shared by the process and the one set above refers to the local `topics`, so
    // they are put back before the test ends.
    shellToolTargets() = ShellToolTargets();
}

TEST_F(UserListWindowTest, AddChangeBlockAndDeleteAPassword)
{
    open();
    ASSERT_TRUE(window->gateOpen());
    EXPECT_TRUE(child<QPushButton>("bt_drukuj")->isVisible());
    EXPECT_EQ(child<QTableWidget>("grd_kody")->rowCount(), 2);

    // A new "AB" beside "ABCD".
    click("bt_nowy");
    // "AB" is also the beginning of "ABCD"; a search by the first letters would take it for a user
    // already there. The small letters typed here must be stored as "AB", "Anna" and "Zak".
    type("pole_kod", QStringLiteral("ab"));
    type("pole_imie", QStringLiteral("anna"));
    type("pole_nazwisko", QStringLiteral("zak"));
    click("bt_zapisz");
    ASSERT_GE(rowOf("AB"), 0);
    // The fourth character is padding, which shows that the stored name ends after "Zak".
    EXPECT_EQ(testing::userField("AB", "NAZWISKO").substr(0, 4), "Zak ");
    EXPECT_EQ(testing::userField("AB", "IMIE").substr(0, 4), "Anna");

    // Changing ABCD: the identifier cannot be typed over, the change stays with ABCD.
    pick("ABCD");
    click("bt_edytuj");
    EXPECT_TRUE(child<QLineEdit>("pole_kod")->isReadOnly());
    // Were these keys accepted, the change could go to KL; both records are therefore read after
    // saving.
    QTest::keyClicks(child<QLineEdit>("pole_kod"), QStringLiteral("KL"));
    type("pole_imie", QStringLiteral("Ewelina"));
    click("bt_zapisz");
    EXPECT_EQ(testing::userField("ABCD", "IMIE"), "Ewelina     ");
    EXPECT_EQ(testing::userField("KL", "IMIE"), "Karol       ");

    // A first name longer than its field is refused, not cut.
    pick("ABCD");
    click("bt_edytuj");
    // Thirteen letters for a field of twelve. The save button stays enabled because the edit is
    // still open, and the stored name is the one from before.
    type("pole_imie", QStringLiteral("Bartlomiejowa"));
    click("bt_zapisz");
    EXPECT_TRUE(child<QPushButton>("bt_zapisz")->isEnabled());
    EXPECT_TRUE(port.messages().last().contains(QStringLiteral("Imię")));
    EXPECT_EQ(testing::userField("ABCD", "IMIE"), "Ewelina     ");

    pick("ABCD");
    EXPECT_EQ(child<QLabel>("lab_haslo")->text(), QStringLiteral("ma swoje hasło"));
    click("bt_usun_haslo");
    EXPECT_EQ(child<QLabel>("lab_haslo")->text(), QStringLiteral("nie ma hasła"));
    EXPECT_FALSE(child<QPushButton>("bt_usun_haslo")->isEnabled());
    // Removing the password fills all its 128 characters with spaces, and with none left the
    // button is disabled.
    EXPECT_EQ(testing::userField("ABCD", "PASWORD"), std::string(128, ' '));

    click("bt_blokada");
    // A block is stored in the record as this word, and the grid adds it after the surname.
    EXPECT_EQ(testing::userField("ABCD", "ACC_MOD").substr(0, 8), "BLOKADA ");
    auto* grid = child<QTableWidget>("grd_kody");
    EXPECT_EQ(grid->item(rowOf("ABCD"), 2)->text(), QStringLiteral("Nowak  -  blokada"));
}

// A click into a field, anywhere along it, and the typing lands there: a new user's fields and
// a stored user's padded values take what is typed after the click.
TEST_F(UserListWindowTest, TypingAfterAClickIntoAFieldIsKept)
{
    open();
    ASSERT_TRUE(window->gateOpen());
    // Clicks 4 pixels from the right edge, usually well past the text, where the cursor would go
    // behind any padding.
    auto clickAtEnd = [](QLineEdit* e) {
        QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(e->width() - 4, e->height() / 2));
    };
    click("bt_nowy");
    clickAtEnd(child<QLineEdit>("pole_kod"));
    QTest::keyClicks(child<QLineEdit>("pole_kod"), QStringLiteral("jk"));
    clickAtEnd(child<QLineEdit>("pole_imie"));
    QTest::keyClicks(child<QLineEdit>("pole_imie"), QStringLiteral("jan"));
    EXPECT_EQ(child<QLineEdit>("pole_kod")->text(), QStringLiteral("JK"));
    click("bt_zapisz");
    // A refused save explains itself in a message, so this check comes first and prints the
    // reason.
    EXPECT_TRUE(port.messages().isEmpty()) << port.messages().join(u'|').toStdString();
    ASSERT_GE(rowOf("JK"), 0);
    EXPECT_EQ(testing::userField("JK", "IMIE").substr(0, 4), "Jan ");

    pick("ABCD");
    click("bt_edytuj");
    clickAtEnd(child<QLineEdit>("pole_imie"));
    QTest::keyClicks(child<QLineEdit>("pole_imie"), QStringLiteral("lina"));
    click("bt_zapisz");
    EXPECT_TRUE(port.messages().isEmpty()) << port.messages().join(u'|').toStdString();
    // "Ewa" is stored with nine spaces behind it. The typed "lina" must follow the last letter,
    // not the padding, giving "Ewalina" and five spaces.
    EXPECT_EQ(testing::userField("ABCD", "IMIE"), "Ewalina     ");
}

TEST_F(UserListWindowTest, ThePrintoutListsEveryUser)
{
    const QString pdf = folder.path(QStringLiteral("kody.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // The printout takes its system description from the window, so one has to be open although
    // nothing is clicked in it.
    open();
    UserList list(port);
    dr_kody(printer, list.rows(), window->opisSys());

    QProcess text;
    // Needs the pdftotext program on the search path; "-" sends the text to standard output. If it
    // cannot be started, the wait below returns false and the test stops there.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished());
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains(QStringLiteral("ZEP"))) << out.toStdString();
    for (const char* s : {"ABCD", "Ewa", "Nowak", "KL", "Karol", "Lis"})
        EXPECT_TRUE(out.contains(QString::fromUtf8(s))) << s << "\n" << out.toStdString();
}

} // namespace
} // namespace zep
