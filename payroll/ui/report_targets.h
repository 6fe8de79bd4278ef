#pragma once

namespace zep::payroll {

// Sets the main window's "Raporty" to the reports window and its "Karta zarobkowa" to the
// earnings card.
void installReportTargets();

} // namespace zep::payroll
