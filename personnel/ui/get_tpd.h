#pragma once

#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

class QTableWidget;

namespace zep {

// "Dostępne typy dni nieobecności oraz wykorzystane limity": the defined absence day types
// with the days of each that one employee's day totals hold for the current calendar year
// (of the system date) and the three before. Double-clicking a row puts its type number into
// glob_ktr and closes; Esc and "Rezygnacja" leave glob_ktr as it was. Modal.
class get_tpd final : public ZepWindow {
    Q_OBJECT
public:
    get_tpd(store::Session& areas, int kod, int year, QWidget* parent = nullptr);

    // Opens the picker for the employee, this year's columns first; the type picked, or 0
    // when the window was left without a pick.
    static int run(store::Session& areas, int kod, QWidget* parent = nullptr);

    int picked() const { return m_picked; }

private:
    void pick(int row);

    QTableWidget* m_grid = nullptr;
    int m_picked = 0;
};

} // namespace zep
