#pragma once

#include "shared/store/session.h"

#include <QPushButton>
#include <QString>

#include <array>

class QHBoxLayout;
class QWidget;

namespace zep {

// Sets the hooks of the main window for the absence register (dni_wol), the absence entry
// (dni_new) and the leave limits (dni_lim) over the program's work areas.
void installAbsenceTargets();

// The 12 month buttons of the absence windows (captions the months' names in capitals,
// object names bt_m01 .. bt_m12), light grey while the calendar month record of `mm_rok`
// exists, red while it does not.
class MonthButtons {
public:
    // Adds the buttons to `row`; `clicked` gets the month 1..12.
    MonthButtons(QWidget* parent, QHBoxLayout* row, std::function<void(int month)> clicked);
    // Colours the buttons by the month records of `year`, kind "F" (number 0) or "P" (the
    // employee's code), through DAY's tag 1.
    void colour(store::Session& areas, int year, const QString& kind, int number);
    void setEnabled(bool on);
    QPushButton* button(int month) const { return m_buttons[month - 1]; }

private:
    std::array<QPushButton*, 12> m_buttons{};
};

// Opens the calendar of one month (the kalend hook) while it asks to be drawn again
// (glob_kal 1).
void openMonthCalendar(int year, int month, const QString& kind, int number);

// The active year of records, mm_rok.
int activeYear();

} // namespace zep
