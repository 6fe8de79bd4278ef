#pragma once

#include "personnel/absences.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <array>
#include <vector>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace zep {

// "Limity dni wolnych": one employee's limits of days per day type for this calendar year and
// the three before it, beside the days used (the day totals). "Popraw" opens the limits of
// the current type for typing and becomes "Zapisz", which writes them for all four years.
// Modeless, opened anew at each call; each window keeps its own list, so two of them never
// share one.
class dni_lim final : public ZepWindow {
    Q_OBJECT
public:
    dni_lim(store::Session& areas, int kod, int year, QWidget* parent = nullptr);

    // Opens a window for the employee (this year first) and returns at once.
    static dni_lim* open(store::Session& areas, int kod, QWidget* parent = nullptr);

    bool editing() const { return m_editing; }
    const std::vector<personnel::LimitRow>& rows() const { return m_rows; }
    void edit(); // "Popraw" / "Zapisz"

private:
    void fillList();
    void showRow(int row);

    store::Session& m_areas;
    int m_kod = 0;
    int m_year = 0;
    bool m_editing = false;
    std::vector<personnel::LimitRow> m_rows;
    QTableWidget* m_list = nullptr;
    QLabel* m_type = nullptr;
    std::array<QLineEdit*, 4> m_limit{};
    std::array<QLineEdit*, 4> m_nominal{};
    std::array<QLineEdit*, 4> m_used{};
    QPushButton* m_edit = nullptr;
};

} // namespace zep
