/*
 * Checks how a masked date box is read: typedDate tells an empty box (a null date) from text that
 * is no day (no value), and datesTyped goes through several boxes and reports the first bad one.
 * Scripted dialogs record the message, so no box waits for a user.
 */
#include "shared/ui/masked_entry.h"

#include "shared/lib/dialog_port.h"
#include "testsupport/qt_app.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(DateEntry, WhatADateBoxHolds)
{
    zep::testing::testApp();
    QLineEdit box;
    // The mask supplies the dots, so the cases give digits only; "0" in a mask allows a digit
    // without requiring it, which makes partly typed text possible.
    box.setInputMask(QStringLiteral("0000.00.00"));
    struct Case {
        const char* typed;
        std::optional<QDate> date;
    };
    const Case cases[] = {
        {"20170228", QDate(2017, 2, 28)},
        {"", QDate()},          // nothing typed: no date
        {"20170230", std::nullopt},
        {"20171301", std::nullopt},
        {"201702", std::nullopt}, // typed in part
        {"00000000", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        box.setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(typedDate(&box), c.date);
    }
}

TEST(DateEntry, TheFirstBoxThatHoldsNoDayIsToldAndKeepsItsText)
{
    zep::testing::testApp();
    ScopedScriptedDialogs dialogs;
    QLineEdit good, empty, bad, worse;
    for (QLineEdit* b : {&good, &empty, &bad, &worse})
        b->setInputMask(QStringLiteral("0000.00.00"));
    good.setText(QStringLiteral("20170301"));
    bad.setText(QStringLiteral("20170230"));
    worse.setText(QStringLiteral("20171301"));
    // An empty box counts as valid here, so no message may appear.
    EXPECT_TRUE(datesTyped({&good, &empty}));
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_FALSE(datesTyped({&good, &empty, &bad, &worse}));
    // Exactly one message: the check stops at the first bad box, and the month 13 in the last one
    // is not reported.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("Błędna data: 2017.02.30 - popraw ją lub usuń...")});
    EXPECT_EQ(bad.text(), QStringLiteral("2017.02.30"));
}

} // namespace
} // namespace zep
