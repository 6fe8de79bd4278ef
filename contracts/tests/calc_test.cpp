/*
 * Checks the arithmetic of a contract's bill, from gross through contributions, costs and tax to
 * the payout, then the coupling of the contribution boxes and the cost percentages kept in the
 * parameters. The inputs come from the values declare_um puts into a fresh PublicVars, so the
 * expected amounts rest on those defaults and have to be worked out again when the defaults
 * change.
 */
#include "contracts/umz_calc.h"
#include "contracts/umz_params.h"
#include "shell/declare.h"

#include <gtest/gtest.h>

namespace zep::contracts {
namespace {

// The variables are local to the call, so no test sees rates changed by another. `due` sets every
// contribution box alike; tests then alter single boxes.
UmzInput defaults(double gross, bool due, double costs)
{
    PublicVars vars;
    declare_um(vars);
    UmzInput in;
    takeSettingRates(in, vars);
    in.gross = gross;
    in.due.fill(due);
    in.costPercent = costs;
    return in;
}

// An empty `{}` for `amounts` in the table below stands for ten zeros.
struct Case {
    const char* name;
    UmzInput in;
    // insured's three, health two, payer's five
    std::array<double, kContributions> amounts;
    double costs, printedBase, taxBase, tax, payout;
};

TEST(CountUmz, CasesOfTheRegister)
{
    UmzInput zeroTax = defaults(1000, true, 20);
    zeroTax.taxRate = 0;
    // The first case in full: 1000 less 97.60, 65.00 and 24.50 is 812.90; 20 % of it is 162.58,
    // leaving 650.32, taxed as 650. The tax of 123.50 less the deductible 63.00 is 60.50, rounded
    // to 61. The payout is 812.90 - 61 - 63.00 - 6.10 = 682.80.
    const Case cases[] = {
        {"1000 all boxes 20%", defaults(1000, true, 20),
         {97.60, 65.00, 24.50, 63.00, 6.10, 97.60, 65.00, 12.00, 24.50, 1.50},
         162.58, 650.32, 650, 61, 682.80},
        {"1000 no boxes 50%", defaults(1000, false, 50), {}, 500, 500, 500, 95, 905.00},
        {"1000 no boxes 0%", defaults(1000, false, 0), {}, 0, 1000, 1000, 190, 810.00},
        // 10 x 2.45 % is 0.245, which a binary product rounds down to 0.24.
        {"10.00 all boxes", defaults(10, true, 20),
         {0.98, 0.65, 0.25, 0.63, 0.06, 0.98, 0.65, 0.12, 0.25, 0.02},
         1.62, 6.50, 7, 1, 6.43},
        // The health part exceeds a zero tax: the advance stays 0, never negative.
        {"zero tax rate", zeroTax,
         {97.60, 65.00, 24.50, 63.00, 6.10, 97.60, 65.00, 12.00, 24.50, 1.50},
         162.58, 650.32, 650, 0, 743.80},
        {"gross 0", defaults(0, true, 20), {}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UmzAmounts out = count_umz(c.in);
        for (int i = 0; i < kContributions; ++i)
            EXPECT_DOUBLE_EQ(out.amounts[i], c.amounts[i]) << amountField(Contribution(i));
        EXPECT_DOUBLE_EQ(out.costs, c.costs);
        EXPECT_DOUBLE_EQ(out.printedBase, c.printedBase);
        EXPECT_DOUBLE_EQ(out.taxBase, c.taxBase);
        EXPECT_DOUBLE_EQ(out.taxAdvance, c.tax);
        EXPECT_DOUBLE_EQ(out.payout, c.payout);
    }
}

TEST(CountUmz, HealthBoxesApart)
{
    // Only the non-deductible part cleared: the deductible part still lowers tax and payout.
    UmzInput in = defaults(1000, true, 20);
    // The tax stays at 61 because just the 63.00 enters it; the payout rises by the 6.10 no longer
    // withheld.
    in.due[UbZdrn] = false;
    UmzAmounts out = count_umz(in);
    EXPECT_DOUBLE_EQ(out.amounts[UbZdrp], 63.00);
    EXPECT_DOUBLE_EQ(out.amounts[UbZdrn], 0);
    EXPECT_DOUBLE_EQ(out.taxAdvance, 61);
    EXPECT_DOUBLE_EQ(out.payout, 812.90 - 61 - 63.00);

    // Only the deductible part cleared: the whole health contribution is the other part.
    in = defaults(1000, true, 20);
    in.due[UbZdrp] = false;
    out = count_umz(in);
    EXPECT_DOUBLE_EQ(out.amounts[UbZdrp], 0);
    // 63.00 + 6.10 = 69.10. With nothing to deduct, the tax of 123.50 rounds up to 124.
    EXPECT_DOUBLE_EQ(out.amounts[UbZdrn], 69.10);
    EXPECT_DOUBLE_EQ(out.taxAdvance, 124);
}

TEST(CountUmz, CoupledBoxesAndStoredState)
{
    std::array<bool, kContributions> due{};
    setDue(due, UbEme, true);
    setDue(due, UbRen, true);
    setDue(due, UbZdrp, true);
    EXPECT_TRUE(due[UbEme2] && due[UbRen2] && due[UbZdrn]);
    // Clearing the insured's box clears the payer's as well, while the payer's box, set next, does
    // not reach back.
    setDue(due, UbEme, false);
    EXPECT_FALSE(due[UbEme2]);
    setDue(due, UbEme2, true); // the payer's box alone
    EXPECT_FALSE(due[UbEme]);
    setDue(due, UbCho, true);
    EXPECT_FALSE(due[Fp]);

    EXPECT_TRUE(dueFromStored(0.01, 2.45));
    EXPECT_FALSE(dueFromStored(0, 2.45));
    EXPECT_FALSE(dueFromStored(5, 0));
    // 0 and 50 are kept as they are; 30 falls back to 20.
    for (auto [percent, option] : {std::pair{0.0, 0}, {50.0, 50}, {20.0, 20}, {30.0, 20}})
        EXPECT_EQ(costOption(percent), option) << percent;
}

TEST(ContractParameters, KindsClassesAndTheirCosts)
{
    PublicVars vars;
    declare_um(vars);
    // The declared defaults offer one kind and one class.
    ASSERT_EQ(kat_z(vars).size(), 1u);
    EXPECT_EQ(kat_z(vars)[0].code, QStringLiteral("XXX"));
    EXPECT_EQ(kat_i(vars)[0].code, QStringLiteral("YYY"));
    EXPECT_DOUBLE_EQ(costPercentOfKind(QStringLiteral("XXX"), vars), 20);

    vars.set(QStringLiteral("um_kod2"), QStringLiteral("ZLE"));
    vars.set(QStringLiteral("um_proc2"), 50.0);
    vars.set(QStringLiteral("um_kod4"), QStringLiteral("ART"));
    vars.set(QStringLiteral("um_proc4"), 30.0);
    vars.set(QStringLiteral("um_naz5"), QStringLiteral("bez kodu")); // blank code: not offered
    vars.set(QStringLiteral("um_kkod3"), QStringLiteral("K01"));
    const auto kinds = kat_z(vars);
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].code, QStringLiteral("ZLE"));
    EXPECT_EQ(kinds[1].code, QStringLiteral("ART"));
    EXPECT_EQ(kat_i(vars).size(), 1u);
    EXPECT_DOUBLE_EQ(costPercentOfKind(QStringLiteral("ZLE"), vars), 50);
    EXPECT_DOUBLE_EQ(costPercentOfKind(QStringLiteral("ART"), vars), 20); // 30 % counts as 20
    // Two kinds of one code: the last decides.
    vars.set(QStringLiteral("um_kod5"), QStringLiteral("ZLE"));
    vars.set(QStringLiteral("um_proc5"), 0.0);
    // Slots 2 and 5 now both hold ZLE, with 50 and 0 percent; slot 5 wins, and its 0 counts as a
    // real percentage.
    EXPECT_DOUBLE_EQ(costPercentOfKind(QStringLiteral("ZLE"), vars), 0);
}

} // namespace
} // namespace zep::contracts
