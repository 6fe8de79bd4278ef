/*
 * Covers the life of a contract record in UM_ZLEC: it is numbered and stamped, gets its data, is
 * paid or cancelled, and is found again. The rules for numbers and states are checked in tables
 * first. The fixture tests then work through one cursor, where a call acts on the record it stands
 * on, so the order of steps matters. The last test numbers contracts from two processes in one
 * table file.
 */
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/dialog_port.h"
#include "shared/store/cdx_index.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace zep::contracts {
namespace {

using personnel::numberOf;
using personnel::textOf;
using personnel::testing::DataFolder;

// A fixed moment, so that the stamped time and the "-26" of the contract numbers can be expected
// literally.
const QDateTime kNow(QDate(2026, 3, 14), QTime(10, 20, 30));

QString yy() { return QStringLiteral("-26"); }

TEST(ContractNumbering, SequenceAndNumber)
{
    // The registration number is a fallback, not the usual source: the "abc" row has 5 and still
    // expects 1, while "-1", where counting on would give 0, expects the registration, 9.
    struct {
        const char* typed;
        const char* last;
        int registration;
        double sequence;
    } cases[] = {
        {"", "", 1, 1},                 // the first contract
        {"123", "00007-26", 8, 123},    // a typed number wins
        {"00123-17", "", 2, 123},       // another year's digits: only the five count
        {"", "00041-25", 42, 42},       // the next after the last, across the year
        {"", "abc", 5, 1},              // an unreadable last number starts at 1
        {"", "-1", 9, 9},               // ... and one reading -1 takes the registration
        {"  12", "", 3, 12},            // leading blanks skipped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_DOUBLE_EQ(nextSequence(QString::fromLatin1(c.typed), QString::fromLatin1(c.last),
                                      c.registration),
                         c.sequence);
    }
    EXPECT_EQ(contractNumber(1, QDate(2026, 1, 2)), QStringLiteral("00001-26"));
    EXPECT_EQ(contractNumber(123, QDate(2017, 5, 2)), QStringLiteral("00123-17"));
}

TEST(ContractStates, WhatEachStateAllows)
{
    struct {
        QString state;
        bool correctPlain, correctPrivileged, cancelPlain;
    } rows[] = {
        {kNew, true, true, true},
        {kPaid, false, true, false},
        {kListed, false, true, false},
        {kCancelled, false, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.state.toStdString());
        EXPECT_EQ(mayCorrect(r.state, false), r.correctPlain);
        EXPECT_EQ(mayCorrect(r.state, true), r.correctPrivileged);
        EXPECT_EQ(mayOfferCancel(r.state, false), r.cancelPlain);
        // Offering is not cancelling: a privileged operator is offered it in all four states, yet
        // cancelContract() refuses a paid contract, as a later test shows.
        EXPECT_TRUE(mayOfferCancel(r.state, true));
    }
    // Rights are separate entries, not letters to look for: "BLOKADA" contains both A and D and
    // gives nothing. "S,,Z" gives nothing either, so in "D,S" it is the D that counts.
    for (auto [rights, privileged] : {std::pair{"A", true}, {"D,S", true}, {"S,,Z", false},
                                      {"BLOKADA", false}, {"", false}, {"KL", false}})
        EXPECT_EQ(privilegedOperator(QString::fromLatin1(rights)), privileged) << rights;
}

class ContractRecords : public ::testing::Test {
protected:
    DataFolder folder;
    store::Cursor& umz = folder.add("UM_ZLEC");
    ScopedScriptedDialogs dialogs;

    // Adds a numbered contract and leaves umz on it. ASSERT_TRUE cannot be used in a function that
    // returns a value, so a failure is only recorded and an empty Numbered returned, which spares
    // the test from reading an empty optional.
    Numbered add(const QString& typed = QString())
    {
        QString error;
        auto n = numberNewContract(umz, typed, QStringLiteral("JK01"), kNow, &error);
        EXPECT_TRUE(n) << error.toStdString();
        return n.value_or(Numbered{});
    }
    QString status() { return textOf(umz, "STATUS").trimmed(); }
};

TEST_F(ContractRecords, NumbersStampsAndCancellingTheLastDeletesIt)
{
    const Numbered first = add();
    EXPECT_EQ(first.numEwid, 1);
    EXPECT_EQ(first.umowa, QStringLiteral("00001") + yy());
    EXPECT_EQ(textOf(umz, "USER"), QStringLiteral("JK01"));
    EXPECT_EQ(status(), kNew);
    EXPECT_EQ(textOf(umz, "GODZINA"), QStringLiteral("10:20:30"));

    const Numbered typed = add(QStringLiteral("123"));
    EXPECT_EQ(typed.umowa, QStringLiteral("00123") + yy());

    // Cancelling the last contract deletes it: the next one takes its contract number, and a
    // registration number one higher.
    const Numbered last = add();
    EXPECT_EQ(last.umowa, QStringLiteral("00124") + yy());
    dialogs.answers = {Answer::Yes};
    EXPECT_EQ(cancelContract(umz), Outcome::Done);
    EXPECT_EQ(status(), kCancelled);
    EXPECT_TRUE(umz.deleted());

    // The one before it, now the last that can be seen, only becomes "S".
    ASSERT_TRUE(umz.go(2));
    dialogs.answers = {Answer::Yes};
    EXPECT_EQ(cancelContract(umz), Outcome::Done);
    EXPECT_EQ(status(), kCancelled);
    EXPECT_FALSE(umz.deleted());

    // The last contract still visible is 00123, so 123 + 1 gives 00124 a second time. The
    // registration counts the deleted record too: 3 + 1 = 4.
    const Numbered next = add();
    EXPECT_EQ(next.numEwid, 4);
    EXPECT_EQ(next.umowa, last.umowa);

    // Only new contracts are cancelled; a "no" changes nothing.
    dialogs.answers = {Answer::No};
    EXPECT_EQ(cancelContract(umz), Outcome::Declined);
    EXPECT_EQ(status(), kNew);
    ASSERT_TRUE(umz.replace("STATUS", store::Value("Z")));
    EXPECT_EQ(cancelContract(umz), Outcome::Refused);
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("Usuwać można tylko nowe umowy..."));
    EXPECT_EQ(status(), kPaid);

    // The record is found again by its tag 1 key.
    ASSERT_TRUE(umz.setOrder(1));
    // The seek uses the order set just before. Its result has two levels: the outer one is checked
    // first, because it must hold a value before the inner "found" can be read.
    auto found = umz.seek(contractKey(first.numEwid, first.timeRej), true);
    ASSERT_TRUE(found);
    EXPECT_TRUE(*found);
    EXPECT_EQ(textOf(umz, "UMOWA").trimmed(), first.umowa);
}

TEST_F(ContractRecords, DataWrittenWithBoxesAndReadBack)
{
    add();
    ContractData d;
    d.kontrahent = 7;
    d.data = d.zDnia = d.dataDo = kNow.date();
    d.calc.gross = 1000;
    d.calc.rates = {9.76, 6.50, 2.45, 7.75, 0.75, 9.76, 6.50, 1.20, 2.45, 0.15};
    d.calc.taxRate = 19;
    d.calc.due.fill(true);
    d.calc.due[UbCho] = false;
    d.amounts = count_umz(d.calc);
    // Set after count_umz(), whose result would otherwise overwrite it. The figure is 2.45 % of
    // the gross 1000.
    d.amounts.amounts[UbCho] = 24.50; // a stale figure behind a cleared box is not stored
    QString error;
    ASSERT_TRUE(writeContractData(umz, d, &error)) << error.toStdString();
    // Clearing a box drops the amount but keeps the rate in the record.
    EXPECT_DOUBLE_EQ(numberOf(umz, "UB_CHO"), 0);
    EXPECT_DOUBLE_EQ(numberOf(umz, "UB_CHO_P"), 2.45);

    const ContractData back = readContract(umz);
    EXPECT_FALSE(back.calc.due[UbCho]);
    EXPECT_TRUE(back.calc.due[UbEme]);
    EXPECT_DOUBLE_EQ(back.amounts.payout, d.amounts.payout);
    EXPECT_DOUBLE_EQ(back.amounts.printedBase, d.amounts.printedBase);
    EXPECT_EQ(back.kontrahent, 7);
}

TEST_F(ContractRecords, PaymentFromEachState)
{
    add();
    // registerPayment() takes no amount: what it records as paid is the payout already in the
    // record.
    ASSERT_TRUE(umz.replace("WYPLATA", 682.80));
    ASSERT_EQ(registerPayment(umz, QDate(2026, 3, 15), QStringLiteral("przelew nr 12345"), kNow),
              Outcome::Done);
    EXPECT_EQ(status(), kPaid);
    EXPECT_DOUBLE_EQ(numberOf(umz, "ZAPLACONO"), 682.80);
    // The basis is cut to ten characters, and "przelew nr" is exactly ten.
    EXPECT_EQ(textOf(umz, "PODSTAWA"), QStringLiteral("przelew nr"));
    EXPECT_EQ(personnel::dateOf(umz, "DNIA"), QDate(2026, 3, 15));

    // A listed contract paid again is paid, its list kept.
    ASSERT_TRUE(umz.replace("STATUS", store::Value("L")));
    ASSERT_TRUE(umz.replace("NUMER", 12));
    EXPECT_EQ(registerPayment(umz, QDate(), QString(), kNow), Outcome::Done);
    EXPECT_EQ(status(), kPaid);
    EXPECT_DOUBLE_EQ(numberOf(umz, "NUMER"), 12);
    EXPECT_TRUE(personnel::dateOf(umz, "DNIA").isNull());

    // A cancelled contract becomes paid, and so eligible for the next list.
    ASSERT_TRUE(umz.replace("STATUS", store::Value("S")));
    EXPECT_EQ(registerPayment(umz, QDate(2026, 3, 15), QString(), kNow), Outcome::Done);
    EXPECT_EQ(status(), kPaid);
}

// Two processes number contracts at the same time: no registration or contract number is
// given twice.
TEST(ContractNumberingAcrossProcesses, NoNumberTwice)
{
    DataFolder folder;
    const std::string table = folder.file("UM_ZLEC.DBF");
    constexpr int kEach = 25;
    // Runs in both processes after the fork, so each opens the table through a session of its own.
    // It returns false rather than asserting, because a failure recorded in the child would not
    // reach the parent's test result.
    auto numberSome = [&](const char* user) {
        store::Session session;
        store::AreaOptions options;
        options.alias = "UMZ";
        if (!session.open(table, options))
            return false;
        store::Cursor& umz = *session.cursor("UMZ");
        if (!store::attachStructuralIndex(umz.table()))
            return false;
        for (int i = 0; i < kEach; ++i)
            if (!numberNewContract(umz, QString(), QString::fromLatin1(user),
                                   QDateTime::currentDateTime()))
                return false;
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // _exit() skips destructors and exit handlers, so the child does not tear down the folder that
    // the parent still uses.
    if (child == 0)
        _exit(numberSome("DRUG") ? 0 : 1);
    const bool mine = numberSome("PIER");
    int status = 0;
    // The child is waited for before the parent's own result is checked: a failed ASSERT leaves
    // the test and destroys folder, while the child might still be writing there.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(mine);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    store::Cursor& umz = folder.add("UM_ZLEC");
    std::set<int> ewid;
    std::set<QString> numbers;
    int rows = 0;
    ASSERT_TRUE(umz.goTop());
    for (; !umz.eof(); (void)umz.skip()) {
        ++rows;
        ewid.insert(int(numberOf(umz, "NUM_EWID")));
        numbers.insert(textOf(umz, "UMOWA").trimmed());
    }
    // Two times 25 makes 50 rows; a number given twice would leave its set smaller than that.
    EXPECT_EQ(rows, 2 * kEach);
    EXPECT_EQ(int(ewid.size()), 2 * kEach);
    EXPECT_EQ(int(numbers.size()), 2 * kEach);
}

} // namespace
} // namespace zep::contracts
