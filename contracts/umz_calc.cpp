#include "contracts/umz_calc.h"

#include "shared/lib/rounding.h"

#include <cmath>
#include <cstdint>

namespace zep::contracts {

namespace {

using Int = std::int64_t;

// num / den rounded half away from zero (den > 0).
Int divRound(Int num, Int den)
{
    const Int q = num / den;
    const Int r = num % den;
    if (2 * (r < 0 ? -r : r) >= den)
        return num < 0 ? q - 1 : q + 1;
    return q;
}

// A value with two decimals as a whole number of hundredths (grosze, or hundredths of a
// percent), read on its decimal form.
Int hundredths(double value)
{
    return static_cast<Int>(std::llround(roundDecimal(value, 2) * 100.0));
}

// `base` grosze times `rate` hundredths of a percent, in grosze.
Int share(Int base, Int rate) { return divRound(base * rate, 10000); }

double money(Int grosze) { return static_cast<double>(grosze) / 100.0; }

const char* const kAmount[kContributions] = {"UB_EME",  "UB_REN",  "UB_CHO", "UB_ZDRP", "UB_ZDRN",
                                            "UB_EME2", "UB_REN2", "UB_WYP", "FP",      "FGS"};
const char* const kRate[kContributions] = {"UB_EME_P",  "UB_REN_P",  "UB_CHO_P", "UB_ZDRP_P",
                                          "UB_ZDRN_P", "UB_EME2_P", "UB_REN2_P", "UB_WYP_P",
                                          "FP_P",      "FGS_P"};

} // namespace

const char* amountField(Contribution c) { return kAmount[c]; }
const char* rateField(Contribution c) { return kRate[c]; }

UmzAmounts count_umz(const UmzInput& in)
{
    const Int gross = hundredths(in.gross);
    std::array<Int, kContributions> amount{};
    auto rate = [&](Contribution c) { return hundredths(in.rates[c]); };

    for (Contribution c : {UbEme, UbRen, UbCho})
        amount[c] = in.due[c] ? share(gross, rate(c)) : 0;
    const Int b1 = gross - amount[UbEme] - amount[UbRen] - amount[UbCho];

    amount[UbZdrp] = in.due[UbZdrp] ? share(b1, rate(UbZdrp)) : 0;
    // The whole health contribution is rounded once; its non-deductible part is what remains
    // after the deductible part.
    amount[UbZdrn] = in.due[UbZdrn] ? share(b1, rate(UbZdrn) + rate(UbZdrp)) - amount[UbZdrp] : 0;

    const Int costs = share(b1, hundredths(in.costPercent));
    const Int printedBase = b1 - costs;
    const Int baseZl = divRound(printedBase, 100);
    // base [zł] x rate [1/100 %] is in 1/10000 zł, as is the health part in grosze x 100.
    Int tax = divRound(baseZl * hundredths(in.taxRate) - amount[UbZdrp] * 100, 10000);
    if (tax < 0)
        tax = 0;

    for (Contribution c : {UbEme2, UbRen2, UbWyp, Fp, Fgs})
        amount[c] = in.due[c] ? share(gross, rate(c)) : 0;

    UmzAmounts out;
    for (int c = 0; c < kContributions; ++c)
        out.amounts[c] = money(amount[c]);
    out.costs = money(costs);
    out.printedBase = money(printedBase);
    out.taxBase = static_cast<double>(baseZl);
    out.taxAdvance = static_cast<double>(tax);
    out.payout = money(b1 - tax * 100 - amount[UbZdrn] - amount[UbZdrp]);
    return out;
}

void setDue(std::array<bool, kContributions>& due, Contribution c, bool on)
{
    due[c] = on;
    if (c == UbEme)
        due[UbEme2] = on;
    else if (c == UbRen)
        due[UbRen2] = on;
    else if (c == UbZdrp)
        due[UbZdrn] = on;
}

bool dueFromStored(double amount, double rate) { return amount != 0 && rate != 0; }

int costOption(double percent)
{
    const double p = roundDecimal(percent, 2);
    if (p == 0)
        return 0;
    if (p == 50)
        return 50;
    return 20;
}

} // namespace zep::contracts
