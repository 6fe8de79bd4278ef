#pragma once

#include "payroll/list_print.h"
#include "payroll/ui/report_print.h"

// The printouts of a payroll list: the detailed list (every printed component line of every
// employee, then the components' totals), the horizontal list (one row per employee with the
// chosen components and the payout) and the payout list (the payout with the bank account and
// room for a signature); the horizontal lists go by department, each with its total.

namespace zep::payroll {

Report drk_lf(const ShownList& list, const ListPrintout& data, const QString& department);
Report drk_lp(const ShownList& list, const ListPrintout& data, const QString& department);
Report drk_lp2(const ShownList& list, const ListPrintout& data, const QString& department);

// Prints `list` in the form the window's boxes choose: detailed when `detailed`, else the payout
// list when `payout`, else the horizontal list; the columns come from the settings slp_1 to
// slp_16 and slp_dw. Nothing is printed when the list's rows could not be read.
void printList(store::Session& session, const ShownList& list, bool detailed, bool payout,
               const QString& department);

} // namespace zep::payroll
