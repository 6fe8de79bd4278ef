/*
 * Assigns two callbacks in mainZepTargets(): one opens a modeless window and returns it, the other
 * runs a modal one.
 */
#include "payroll/ui/report_targets.h"

#include "payroll/ui/kart_zar.h"
#include "payroll/ui/zep_rap.h"
#include "personnel/ui/later.h"
#include "shared/lib/table_access.h"

#include <QDir>

namespace zep::payroll {

void installReportTargets()
{
    mainZepTargets().zep_rap = []() -> QWidget* {
        auto* window = new zep_rap(workAreas(), QDir::currentPath(), QDate::currentDate());
        // No parent is passed, so closing is what frees the window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        return window;
    };
    mainZepTargets().kart_zar = [](int kod) {
        kart_zar window(workAreas(), kod, QDate::currentDate());
        window.exec();
    };
}

} // namespace zep::payroll
