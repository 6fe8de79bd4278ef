#pragma once

#include "shared/store/session.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <vector>

// The things lent to an employee, read from the lending register that the suite's lending
// program keeps (`wyp_lista` of its container `VOR.DBC`, open as `WPL` when the folder of
// `vor_pth` holds it). This program only reads it.

namespace zep::personnel {

inline constexpr std::string_view kLendingAlias = "WPL";

struct Lending {
    int pozycja = 0;
    QString baza_opis;
    QDate data_wyd;
    QDateTime time_wyd;
    QDate data_zwr;
    QDateTime time_zwr;
    QString status;

    bool returned() const { return data_zwr.isValid(); }
};

// The lendings of employee `kod`, newest issue first (by the issue date; lendings of one day
// keep the register's order, the later first). Empty when `WPL` is not open. The register's
// pointer is left on the first record after the employee's, in its third tag.
std::vector<Lending> lendingsOf(store::Session& session, int kod);

} // namespace zep::personnel
