#pragma once

#include "shared/lib/pubvars.h"
#include "shared/store/session.h"

#include <QString>

#include <vector>

// The starter set: salary components, the algorithms and parameters that compute them and the
// absence day types of an employment contract paid monthly, kept as exchange files that the
// reports window's "importuj" reads (payroll/starter/wymiana). A new data folder gets from it
// what a month's payroll needs; the definitions below are the set's only source.

namespace zep::payroll {

// What the payroll settings are pointed at once the set is in a folder.
enum class StarterRole {
    None,
    Payout,         // "Składnik 'do wypłaty'" (slp_dw)
    SocialBase,     // plt_er and plt_cw
    HealthBase,     // plt_uz
    PensionInsured, // plt_keu
    DisabilityInsured, // plt_kru
    Sickness,       // plt_kuc
    Health,         // plt_kuz, PIT-11 health contributions
    PensionPayer,   // plt_kep
    DisabilityPayer, // plt_krp
    Accident,       // plt_kuw
    LabourFund,     // plt_fpr
    GuaranteedFund, // plt_fgs
    SickPay,        // plt_cho
    Gross,          // PIT-11 income
    Costs,          // PIT-11 costs of obtaining income
    TaxAdvance,     // PIT-11 tax advance
    SocialInsured,  // PIT-11 social contributions of the insured
};

struct StarterComponent {
    int pozycja;
    const char* kod;  // the short code that tells the set's components apart after an import
    const char* opis;
    const char* nazwa;
    char rodzaj;      // 'D' individual, 'O' computed from algorithm nr_alg
    int nrAlg;
    bool zus, podatek, wydruk, wynik, wyplata, zerowany;
    StarterRole role;
};
struct StarterAlgorithm {
    int kod;
    const char* nazwa;
    const char* formula;
};
struct StarterParameter {
    int kod;
    const char* nazwa;
    const char* wartosc; // decimal text, as a clerk would type it
};
struct StarterDayType {
    int number;
    const char* name;
    const char* benefitCode; // the social-insurance benefit or break code, "" for none
    bool sundays, daysOff, workingDays;
};

const std::vector<StarterComponent>& starterComponents();
const std::vector<StarterAlgorithm>& starterAlgorithms();
const std::vector<StarterParameter>& starterParameters();
const std::vector<StarterDayType>& starterDayTypes();
// The component template of the set: symbol "0001", every component in number order.
QString starterTemplateSymbol();
QString starterTemplateName();

// Writes the set's exchange files into `folder` (created when missing): skladn, alg_0001,
// par_0001, szabl_s and szabl_sl as dBase III tables, typ_day as a memory-variable file.
// False with the reason in `error`.
bool writeStarterSet(const QString& folder, QString* error = nullptr);

// The folder of the set in a source tree.
QString starterSetFolder(const QString& sourceTree);

// After an import: when the components table holds the starter set's components, every
// settings family that is still wholly empty is pointed at them and saved into its settings
// file in `dataFolder`: "Składnik 'do wypłaty'" (SLP.MEM), the declaration components and the
// set's accident rate (PLATNIK.MEM), the PIT-11 box definitions (P11_2.MEM). A family that
// holds any component number already is left as the clerk set it. The families changed, by
// their files' names (empty when none); false with a message when a file could not be saved.
bool pointSettingsAtStarter(store::Session& areas, const QString& dataFolder, PublicVars& vars = pub(),
                            QStringList* changed = nullptr);

} // namespace zep::payroll
