#pragma once

#include "payroll/earnings_card.h"
#include "shared/ui/zep_window.h"

#include <QDate>

#include <array>
#include <vector>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace zep::payroll {

// The earnings card of one employee (modal, caption "Karta zarobkowa"): the months offered in
// `Grid1`, four year buttons `bt_0` .. `bt_3` with "- 4" (`Command2`, a right-click puts the
// years back), the card in `Grid2` (highlighted rows bold), "Wydruk karty" (`bt_dr`) with
// "tylko składniki wyróżnione" (`ch_wyr`) and "dołącz plik XLS" (`ch_plik`), "Rezygnacja".
class kart_zar final : public ZepWindow {
    Q_OBJECT
public:
    kart_zar(store::Session& areas, int kod, const QDate& today, const PublicVars& vars = pub(),
             QWidget* parent = nullptr);

    // Computes and shows the card of `month` of `year` (0: the whole year).
    void showPeriod(int year, int month);
    // "Wydruk karty".
    void printCard();
    // "- 4" and its right-click.
    void shiftYears();
    void resetYears();

    const std::vector<CardRow>& rows() const { return m_rows; }

private:
    void pickMonth(int row);
    void pickYear(int button);
    void setYearCaptions(int first);
    void greyYears();

    store::Session& m_areas;
    int m_kod;
    QDate m_today;
    const PublicVars& m_vars;
    std::vector<CardMonth> m_months;
    std::vector<CardRow> m_rows;
    int m_firstYear = 0;
    QLabel* m_who = nullptr;
    QLabel* m_period = nullptr;
    QTableWidget* m_monthsGrid = nullptr;
    QTableWidget* m_card = nullptr;
    std::array<QPushButton*, 4> m_years{};
    QPushButton* m_print = nullptr;
    QCheckBox* m_onlyHighlighted = nullptr;
    QCheckBox* m_file = nullptr;
};

} // namespace zep::payroll
