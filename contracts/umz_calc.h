#pragma once

#include <QString>

#include <array>

// The amounts of a civil-law contract from its gross: the insured's social contributions, the
// two parts of the health contribution, the costs of obtaining income, the income-tax advance,
// the payout and the payer's contributions. Every amount is reckoned in whole grosze on the
// decimal values as written, so no binary rounding trap can move a grosz.

namespace zep::contracts {

// The ten contributions in the order of the register's rows (and of the contract's fields).
enum Contribution {
    UbEme,  // insured's pension, UB_EME
    UbRen,  // insured's disability, UB_REN
    UbCho,  // insured's sickness, UB_CHO
    UbZdrp, // health, the part deducted from the tax, UB_ZDRP
    UbZdrn, // health, the part not deducted, UB_ZDRN
    UbEme2, // payer's pension, UB_EME2
    UbRen2, // payer's disability, UB_REN2
    UbWyp,  // accident insurance, UB_WYP
    Fp,     // Labour Fund, FP
    Fgs,    // FGŚP, FGS
    kContributions
};

// The contract's amount field of each contribution and its rate field.
const char* amountField(Contribution c);
const char* rateField(Contribution c);

struct UmzInput {
    double gross = 0;                           // WARTOSC
    std::array<double, kContributions> rates{}; // percent, two decimals
    std::array<bool, kContributions> due{};     // the ten boxes
    double taxRate = 0;                         // PODATEK_P, percent
    double costPercent = 20;                    // KOSZT_U_P: 20, 50 or 0
};

struct UmzAmounts {
    std::array<double, kContributions> amounts{}; // 0 where the box is cleared
    double costs = 0;       // KOSZT_U
    double taxBase = 0;     // gross less the insured's contributions and costs, whole złoty
    double printedBase = 0; // the same before its rounding to złoty (the contract printout's)
    double taxAdvance = 0;  // PODATEK, whole złoty, never below 0
    double payout = 0;      // WYPLATA
};

// The calculation. The tax advance is the tax on the base less the deductible health part,
// rounded to whole złoty; when the health part exceeds the tax the advance is 0 (a negative
// advance would hand the contractor money out of the tax office's due).
UmzAmounts count_umz(const UmzInput& in);

// The coupled boxes: a change of the insured's pension, disability or deductible health box
// sets the payer's pension, payer's disability or non-deductible health box the same way.
void setDue(std::array<bool, kContributions>& due, Contribution c, bool on);

// A stored contract's box: ticked when both its stored amount and rate are non-zero.
bool dueFromStored(double amount, double rate);

// The cost option for a stored or chosen percent: 0 and 50 stand for themselves, anything
// else is 20.
int costOption(double percent);

} // namespace zep::contracts
