#pragma once

#include "contracts/um_lists.h"
#include "contracts/umz_records.h"

#include <QDate>
#include <QString>

#include <vector>

class QPrinter;

// The contract printouts, laid out in code: the contract with its bill (`um_zlec`), the
// unpaid contracts (`new_ums`), one contract payroll list (`lista_plac`) and a person's
// contract earnings card (`lista_zar`).

namespace zep::contracts {

// The one-row set of the contract printout: the contract, the person's names and the tax
// base before its rounding.
struct Uone {
    ContractData data;
    QString imie;
    QString nazwisko;
    QString umowa;
    int numer = 0;
    double podstawa = 0; // gross less the insured's three contributions and the costs
};

void paint_um_zlec(QPrinter& printer, const Uone& one);
// `op_um` is the title ("umowy niezapłacone").
void paint_new_ums(QPrinter& printer, const std::vector<ContractRow>& rows, const QString& op_um);
// `op_um`: the list's number and date; `persons` the person column of each row.
void paint_lista_plac(QPrinter& printer, const std::vector<ContractRow>& rows,
                      const QStringList& persons, const QString& op_um);
void paint_lista_zar(QPrinter& printer, const std::vector<ContractRow>& rows, int kdp,
                     const QString& ops, const QDate& odd, const QDate& dod);

// The text `op_um` of a list printout: the first row's list number in five digits,
// "   z dnia: " and its list date.
QString listTitle(const std::vector<ContractRow>& rows);

} // namespace zep::contracts
