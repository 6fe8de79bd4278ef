/*
 * Moves the absence day types between the public variables, typ_day.MEM and DayType values, and
 * counts an employee's days of each type. The public variables are the shared state: dayTypes and
 * setDayTypes read and write them, reloadDayTypes and saveDayTypes copy them from and to the file.
 * A change meant to last therefore needs setDayTypes and then saveDayTypes.
 */
#include "personnel/day_types.h"

#include "personnel/day_count.h"
#include "personnel/fields.h"
#include "personnel/pub_access.h"
#include "personnel/table_walk.h"
#include "shared/lib/conv.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shell/comm_ini.h"

namespace zep::personnel {

DayTypes dayTypes()
{
    DayTypes types;
    for (int n = 1; n <= kDayTypes; ++n) {
        DayType& t = types[n - 1];
        t.name = pubText(dayTypeVar("d_kt", n));
        t.code = pubText(dayTypeVar("d_ks", n));
        const QString kinds = countedKinds(n);
        t.s = kinds.contains(u'S');
        t.w = kinds.contains(u'W');
        t.r = kinds.contains(u'R');
    }
    return types;
}

void setDayTypes(const DayTypes& types)
{
    for (int n = 1; n <= kDayTypes; ++n) {
        const DayType& t = types[n - 1];
        putPub(dayTypeVar("d_kt", n), t.name);
        putPub(dayTypeVar("d_ks", n), t.code.toUpper());
        // A kind that is off overwrites its flag with a blank, so a letter kept in another place,
        // such as S in d_tb, moves to d_ta after a read and a write back.
        putPub(dayTypeVar("d_ta", n), t.s ? QStringLiteral("S") : QStringLiteral(" "));
        putPub(dayTypeVar("d_tb", n), t.w ? QStringLiteral("W") : QStringLiteral(" "));
        putPub(dayTypeVar("d_tc", n), t.r ? QStringLiteral("R") : QStringLiteral(" "));
    }
}

QString typDayPath()
{
    return settingsPath(typ_day_folder(), QStringLiteral("typ_day.MEM"));
}

bool reloadDayTypes(QString* error)
{
    const MemRestoreResult r = restoreMem(typDayPath(), QStringLiteral("d_*"));
    // Damaged is the one outcome reported as a failure; any other returns true and leaves `error`
    // untouched.
    if (r.outcome == MemOutcome::Damaged) {
        if (error)
            *error = r.message;
        return false;
    }
    return true;
}

bool saveDayTypes(QString* error)
{
    return saveMem(typDayPath(), QStringLiteral("d_*"), pub(), error);
}

std::vector<DayTypeUse> dayTypeUses(store::Session& areas, int kod, int year)
{
    static const char* const proc = "get_tpd";
    std::vector<DayTypeUse> rows;
    for (int n = 1; n <= kDayTypes; ++n) {
        const QString name = opis_dw(n);
        if (!name.trimmed().isEmpty())
            rows.push_back(DayTypeUse{n, name, pubText(dayTypeVar("d_ks", n)), {}});
    }
    store::Cursor* udn = areaCursor(areas, "UDN", proc);
    if (!udn || rows.empty())
        return rows;
    // Slot i holds year - i: for 2024, days[2] collects 2022. Several UDN records of one employee
    // and year add up, and type 7 reads field DNI_007.
    for (int i = 0; i < 4; ++i) {
        const int y = year - i;
        for (bool more = seekOn(*udn, 1, str(kod, 4) + str(y, 4), proc);
             more && numberOf(*udn, "KOD") == kod && numberOf(*udn, "ROK") == y; more = skipOn(*udn, proc)) {
            for (DayTypeUse& row : rows)
                row.days[i] += static_cast<int>(numberOf(*udn, "DNI_" + strzero(row.type, 3).toStdString()));
        }
    }
    return rows;
}

} // namespace zep::personnel
