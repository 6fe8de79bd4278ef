#pragma once

#include "shared/store/session.h"

class QWidget;

namespace zep {

// The rebuild of the day totals (check_days from `fromYear` on) with a progress bar under
// its wait window, for the windows that run it; the result is check_days's.
bool check_days_shown(store::Session& areas, int fromYear, QWidget* parent = nullptr);

} // namespace zep
