#include "tools/ui/joq_help.h"

#include "testsupport/qt_app.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace zep
{
namespace
{

TEST(JoqHelp, ShowsTheTopicAndReplacesAnEarlierHelpWindow)
{
    zep::testing::testApp();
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(second->findChild<QPlainTextEdit*>(QStringLiteral("edt_info"))->toPlainText(),
              QStringLiteral("Brak informacji na podany temat..."));

    QTest::mouseClick(second->findChild<QPushButton*>(QStringLiteral("bt_end")), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(second);
    EXPECT_FALSE(handles().isWindow(QStringLiteral("help_obj")));
}

} // namespace
} // namespace zep
