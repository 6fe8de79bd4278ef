/*
 * Imports a small old data folder into a new one through the import window and reads the surnames
 * back from the destination table. SetUp makes both folders and publishes the destination in
 * p_main, which has to happen before a window is built because the window shows that path in its
 * field. The tests press the window's buttons, with the folder choice and the answers queued in
 * the scripted dialogs. The outcome is seen in the window's state, the messages and the imported
 * records.
 */
#include "shell/ui/imp_zep.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"
#include "shell/tests/data_folder.h"
#include "testsupport/qt_app.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zep;

namespace
{

class ImportWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        zep::testing::testApp();
        ASSERT_TRUE(data.isValid());
        ASSERT_TRUE(old.isValid());
        // Public variables outlive a test, so leftovers are cleared before this one declares its
        // own.
        pub().releaseAll();
        installErrHandle();
        pub().declare(QStringLiteral("glob_open"), QStringLiteral("SELECT"));
        pub().declare(QStringLiteral("rep_this"), false);
        pub().declare(QStringLiteral("p_main"), data.path());
        zep::testing::makeDataFolder(data.path());
        // An old folder: its payroll list table and one employee, written in code page 852.
        for (const char* name : {"LISTY_PL", "PRAC"}) {
            store::TableSpec tableDef;
            tableDef.layout = store::Layout::DBase3;
            tableDef.codePage = store::CodePage::Cp852;
            tableDef.fields = {{"KOD", 'N', 0, 6, 0, 0}, {"NAZWISKO", 'C', 0, 30, 0, 0}};
            // LISTY_PL replaces the field list set above with a single field and stays without
            // records.
            if (QLatin1String(name) == QLatin1String("LISTY_PL"))
                tableDef.fields = {{"SYMBOL", 'C', 0, 4, 0, 0}};
            const std::string path =
                old.filePath(QLatin1String(name) + QStringLiteral(".DBF")).toStdString();
            ASSERT_TRUE(store::Table::create(path, tableDef));
            if (QLatin1String(name) == QLatin1String("PRAC")) {
                auto t = store::Table::open(path, {true, false});
                ASSERT_TRUE(t);
                store::Cursor c(*t);
                ASSERT_TRUE(c.appendBlank());
                ASSERT_TRUE(c.replace("KOD", 4));
                // The name has letters outside ASCII, so it survives the import only if the old
                // table is read in its own code page.
                ASSERT_TRUE(c.replace("NAZWISKO", "Świątek"));
                // Written out now, because the import opens the file by its path.
                ASSERT_TRUE((*t)->flush());
            }
        }
    }
    void TearDown() override
    {
        removeErrHandle();
        pub().releaseAll();
    }

    // Returns the surnames in table order without their padding. If the table cannot be opened the
    // list is empty, which also fails the caller's comparison.
    std::vector<std::string> surnames()
    {
        std::vector<std::string> out;
        auto t = store::Table::open(data.filePath(QStringLiteral("PRAC.DBF")).toStdString(),
                                    {false, true});
        EXPECT_TRUE(t);
        if (!t)
            return out;
        store::Cursor c(*t);
        // Ends at the end of the table or at the first move that reports a failure.
        for (store::Status s = c.goTop(); s && !c.eof(); s = c.skip()) {
            const std::string text = (*c.get("NAZWISKO")).text();
            // Fields are padded with blanks to their full width. For a field of blanks only, npos
            // + 1 wraps to 0 and the text becomes empty.
            out.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
        }
        return out;
    }

    // The destination of the import; the folder below is its source. Both are deleted with the
    // fixture.
    QTemporaryDir data;
    QTemporaryDir old;
};

TEST_F(ImportWindow, ImportsTheOldFolderIntoTheDataFolder)
{
    ScopedScriptedDialogs dialogs;
    // Queued before the browse button is clicked, as the answer to the folder dialog it opens.
    dialogs.folders.push_back(old.path());
    imp_ZEP window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Import danych do WIN_ZEP"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("pole_nowy"))->text(), data.path());
    EXPECT_TRUE(window.findChild<QRadioButton*>(QStringLiteral("op_znaki_1"))->isChecked());
    window.findChild<QPushButton*>(QStringLiteral("bt_przegladaj"))->click();
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("pole_stary"))->text(), old.path());
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("bt_import"))->click();
    // Tables missing from the old folder are reported but do not stop the import.
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(surnames(), (std::vector<std::string>{"Świątek"}));
    // The tables the old folder lacks were named.
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_TRUE(dialogs.messages().first().contains(QStringLiteral("ALG_0001")));
}

TEST_F(ImportWindow, NoToTheQuestionKeepsTheDataAndTheWindow)
{
    ScopedScriptedDialogs dialogs;
    // This first import puts a record into the destination, which gives the second window
    // something to ask about.
    imp_ZEP first;
    first.findChild<QLineEdit*>(QStringLiteral("pole_stary"))->setText(old.path());
    first.findChild<QPushButton*>(QStringLiteral("bt_import"))->click();
    ASSERT_EQ(surnames().size(), 1u);

    // Queued only now, so that the first import cannot use it up.
    dialogs.answers.push_back(Answer::No);
    imp_ZEP again;
    again.findChild<QLineEdit*>(QStringLiteral("pole_stary"))->setText(old.path());
    again.show();
    // The list already holds messages of the first import, so its present length is the index of
    // the next one shown.
    const int shown = static_cast<int>(dialogs.shown.size());
    again.findChild<QPushButton*>(QStringLiteral("bt_import"))->click();
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(dialogs.shown.at(static_cast<std::size_t>(shown)).title,
              QStringLiteral("UWAGA !!! W folderze docelowym są już jakieś zapisy !!!"));

    // A folder that is no old data folder closes the window with its message.
    again.findChild<QLineEdit*>(QStringLiteral("pole_stary"))
        ->setText(data.path() + QStringLiteral("/brak"));
    again.findChild<QPushButton*>(QStringLiteral("bt_import"))->click();
    EXPECT_FALSE(again.isVisible());
    // Only the beginning is compared; what follows the colon is left open.
    EXPECT_TRUE(dialogs.messages().last().startsWith(QStringLiteral("Nie mogę odnaleźć pliku: ")));
}

} // namespace
