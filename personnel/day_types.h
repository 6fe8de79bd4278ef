#pragma once

#include "shared/store/session.h"

#include <QString>

#include <array>
#include <vector>

// The 40 absence day types: their names, benefit codes and counted day kinds, held in the
// public variables d_ktNNN, d_ksNNN, d_taNNN, d_tbNNN, d_tcNNN and kept in typ_day.MEM in the
// folder `path_tday` (the data folder while it is empty), so that several data folders can
// share one set.

namespace zep::personnel {

struct DayType {
    QString name; // up to 60 characters; blank: the type is not defined
    QString code; // benefit code, 3 characters, upper case
    bool s = false; // Sundays and holidays count
    bool w = false; // days off count
    bool r = false; // working days count
};

using DayTypes = std::array<DayType, 40>; // type n at [n - 1]

// The types as the public variables hold them; a kind counts when its letter stands in any of
// the type's three flags.
DayTypes dayTypes();
// Puts the types into the public variables: the name as typed, the code in upper case, the
// flags "S"/"W"/"R" in their own places or one blank.
void setDayTypes(const DayTypes& types);

// typ_day.MEM in its folder, found whatever the case of its name.
QString typDayPath();
// Restores typ_day.MEM over the variables when it exists (a change saved at another
// workstation takes effect); false, with the reason, for a damaged file.
bool reloadDayTypes(QString* error = nullptr);
// Writes every d_ variable to typ_day.MEM, replacing the file whole; false, with the reason,
// when it could not be written.
bool saveDayTypes(QString* error = nullptr);

// One row of the day-type picker: a defined type with the days of it that the employee's day
// totals hold for the year of `years[0]` and the three years before.
struct DayTypeUse {
    int type = 0;
    QString name;
    QString code;
    std::array<int, 4> days{};
};

// The defined types (non-blank names) in type order, with the employee's days per year
// summed over UKL_DNI (alias UDN, tag 1) for `year`, year-1, year-2 and year-3.
std::vector<DayTypeUse> dayTypeUses(store::Session& areas, int kod, int year);

} // namespace zep::personnel
