#pragma once

#include "contracts/umz_calc.h"
#include "shared/lib/pubvars.h"

#include <QString>

#include <vector>

// The contract parameters: the public `um_*` settings (UM.MEM, restored at start-up) and the
// last contract payroll list number `lpl_num` (LPL.MEM, read when it is needed).

namespace zep::contracts {

// The setting of each contribution's rate (`um_ub_eme` ... `um_fgs`) and of the tax advance.
QString rateSetting(Contribution c);
inline const QString kTaxRateSetting = QStringLiteral("um_zal");

// The eleven rates of the settings put into `in` (the boxes, gross and cost percent stay).
void takeSettingRates(UmzInput& in, const PublicVars& vars = pub());

struct ContractKind {
    QString code; // three characters
    QString name;
    double percent = 20;
};
struct AccountClass {
    QString code;
    QString name;
    QString account;
};

// The kinds whose code is not blank, rows 1 to 5; the single kind "XXX" "niezdefiniowane"
// 20 % when there is none.
std::vector<ContractKind> kat_z(const PublicVars& vars = pub());
// The classes whose code is not blank, rows 1 to 12; the single class "YYY"
// "niezdefiniowane" when there is none.
std::vector<AccountClass> kat_i(const PublicVars& vars = pub());

// The cost percent of the kind `code` in the current settings (the last row with that code):
// 20, 50 or 0; 20 when no kind has the code or its percent is another number.
double costPercentOfKind(const QString& code, const PublicVars& vars = pub());

// LPL.MEM of the data folder: `lpl_num`, 0 when the file is missing. `ok` false when the file
// is there but damaged (the number then reads 0 too, and the caller must not count on it).
double readLplNum(bool* ok = nullptr);
// Writes LPL.MEM holding `lpl_num` alone; false with the reason in `error`.
bool saveLplNum(double number, QString* error = nullptr);
// Rewrites UM.MEM with every `um_` setting.
bool saveUm(QString* error = nullptr);

} // namespace zep::contracts
