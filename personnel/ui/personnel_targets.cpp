/*
 * Fills the table of callbacks that mainZepTargets() hands out, so that code knowing only that
 * table can open the dictionaries, the employee picker and the employment dialogs. Installing
 * opens nothing: a window is built when its entry is called, and the two employment entries run
 * theirs modally on workAreas().
 */
#include "personnel/ui/personnel_targets.h"

#include "personnel/ui/dictionary_window.h"
#include "personnel/ui/employment_windows.h"
#include "personnel/ui/get_prac.h"
#include "personnel/ui/later.h"
#include "shared/lib/table_access.h"

namespace zep {

void installPersonnelTargets()
{
    using personnel::DictKind;
    MainZepTargets& t = mainZepTargets();
    // The returned lambda keeps its own copy of kind, because the parameter is gone by the time a
    // target is called.
    auto dictionary = [](DictKind kind) {
        return [kind](const QString& param) { personnel::openDictionary(kind, param); };
    };
    t.get_dzi = dictionary(DictKind::Department);
    t.get_urz = dictionary(DictKind::TaxOffice);
    t.get_zaw = dictionary(DictKind::Occupation);
    t.get_stn = dictionary(DictKind::Position);
    t.get_gm = dictionary(DictKind::Municipality);
    t.zt_start = [](int kod) {
        personnel::zt_start window(workAreas(), kod);
        window.exec();
    };
    t.get_prac = [](int kind) { personnel::openEmployeePicker(kind); };
    t.zt_stop = [](int kod) {
        personnel::zt_stop window(workAreas(), kod);
        window.exec();
    };
}

} // namespace zep
