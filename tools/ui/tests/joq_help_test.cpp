/*
 * Checks the help viewer through its real window and through its static look-ups. The first test
 * follows the handle `help_obj` as one window replaces another and is then closed; the second goes
 * through the whole topic table and checks the form of each text. No event loop runs here, so
 * deferred deletions are carried out by hand before a window is expected to be gone.
 */
#include "tools/ui/joq_help.h"

#include "tools/ui/help_topics.h"

#include "testsupport/qt_app.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

TEST(JoqHelp, ShowsTheTopicAndReplacesAnEarlierHelpWindow)
{
    zep::testing::testApp();
    // A QPointer turns null when its window is deleted, which is how the test sees that the window
    // is gone and not just hidden.
    QPointer<joq_help> first = joq_help::open(QStringLiteral("HASLA"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("Informacje pomocnicze"));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("lab_tytul"))->text(),
              QStringLiteral("Definiowanie indentyfikatorów i uprawnień"));
    const QString text =
        first->findChild<QPlainTextEdit*>(QStringLiteral("edt_info"))->toPlainText();
    for (const char* letter : {"A  - administrator", "D  - dyspozytor (kierownik)", "KL - "})
        EXPECT_TRUE(text.contains(QString::fromUtf8(letter))) << letter;
    EXPECT_FALSE(first->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(handles().window(QStringLiteral("help_obj")), first.data());

    QPointer<joq_help> second = joq_help::open(QStringLiteral("COS"));
    // Deletions put off with deleteLater() wait for an event loop; sending this event type
    // explicitly carries them out now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(second->findChild<QPlainTextEdit*>(QStringLiteral("edt_info"))->toPlainText(),
              QStringLiteral("Brak informacji na podany temat..."));

    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("bt_end")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_FALSE(handles().isWindow(QStringLiteral("help_obj")));
}

TEST(JoqHelp, TopicsAreFoundByTheirExactKey)
{
    zep::testing::testApp();
    // The look-up neither ignores case nor trims: "HASLA" is a topic, "hasla" and "HASLA " are
    // not.
    for (const char* key : {"hasla", "HASLA ", "", "XYZ"}) {
        EXPECT_EQ(joq_help::topicTitle(QString::fromLatin1(key)), QString()) << key;
        EXPECT_EQ(joq_help::topicText(QString::fromLatin1(key)), QStringLiteral("Brak informacji na podany temat..."));
    }
    // Compared as a list, so the order of the topic table counts too, and a new topic has to be
    // added here at its place.
    const QStringList keys{"GRAFIK", "MONIT", "ABC", "ROZLICZ", "ZAMOW", "PRD", "GIB1", "GIB2",
                           "HASLA",  "PUNO",  "TAZ1", "TAZ2",   "REM",   "TUQ", "MIRO", "YOL1"};
    QStringList seen;
    qsizetype longest = 0;
    QString longestKey;
    for (const HelpTopic& t : helpTopics()) {
        seen << t.key;
        EXPECT_FALSE(t.caption.isEmpty()) << t.key.toStdString();
        // An empty line, then the heading line.
        EXPECT_TRUE(t.text.startsWith(QStringLiteral("\r\n"))) << t.key.toStdString();
        // Section 0 is the empty text before the first line end, so section 1 is the heading.
        EXPECT_FALSE(t.text.section(QStringLiteral("\r\n"), 1, 1).trimmed().isEmpty()) << t.key.toStdString();
        // Finds a \n without its \r. The pattern needs a character before the \n, so a bare one at
        // the very start is caught by the startsWith check instead.
        EXPECT_FALSE(t.text.contains(QRegularExpression(QStringLiteral("[^\r]\n")))) << t.key.toStdString();
        if (t.text.size() > longest) {
            longest = t.text.size();
            longestKey = t.key;
        }
    }
    EXPECT_EQ(seen, keys);
    EXPECT_EQ(longestKey, QStringLiteral("TUQ"));
    EXPECT_EQ(joq_help::topicTitle(QStringLiteral("YOL1")), QStringLiteral("Stawki VAT"));

    // The longest text scrolls in the text area from its first line to its last.
    joq_help w(QStringLiteral("TUQ"));
    // The scroll range depends on the laid-out size of the text area, so the window is shown
    // before it is read.
    w.show();
    auto* area = w.findChild<QPlainTextEdit*>(QStringLiteral("edt_info"));
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace zep
