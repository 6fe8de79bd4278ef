#pragma once

#include <QString>
#include <QStringList>

// Small dictionaries and look-ups of the suite: CRM task categories and kinds of contact,
// parts categories, the province of a postal code, category patterns of accounts, and texts
// found by code in the calling program's tables (`KATS`, `KTRG`, `TMP_ADR`) and settings
// (`kls_1`..`kls_50`, `nzw_1`..`nzw_11`). Every look-up gives back the selected work area.

namespace zep {

QString def_kat(int number);
QString def_skat(int number);
QString kat_fun(const QString& code);

// The 157 postal-code masks with their provinces ("00-***:mazowieckie"), in their order; the
// public array `ko_po` is filled with them when it is declared.
const QStringList& fill_kod();
// The province of a postal code in plain letters ("lodzkie"), or empty text.
QString ask_kod(const QString& postalCode);

// The most specific pattern of `KATS` that covers the account under the category number, or
// a single blank.
QString test_kat(const QString& account, const QString& category);
QString get_kat(const QString& category, const QString& account);

QString cnv_kls(const QString& code);
QString cnv_nzw(const QString& code);

// The descriptions that `KTRG` holds for the type and each code, trimmed and each followed by
// ", ", in argument order.
QString fun_ktrg(const QString& type, double code1, double code2 = 0, double code3 = 0, double code4 = 0,
                 double code5 = 0);
// The name and address kept for a document in `TMP_ADR`; "brak..." when it is not open.
QString fun_ktr_imp(double registerNumber, double documentNumber, const QString& date);

} // namespace zep
