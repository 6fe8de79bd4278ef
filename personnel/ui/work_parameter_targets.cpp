/*
 * Sets the main window's work parameters hook to open zep_opc modally over the window active at
 * that moment.
 */
#include "personnel/ui/work_parameter_targets.h"

#include "personnel/ui/later.h"
#include "shell/ui/zep_opc.h"

#include <QApplication>

namespace zep
{

void installWorkParameterTargets()
{
    mainZepTargets().zep_opc = [] {
        zep_opc window(QApplication::activeWindow());
        window.exec();
    };
}

} // namespace zep
