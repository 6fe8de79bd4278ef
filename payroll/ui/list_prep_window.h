#pragma once

#include "payroll/list_prep.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zep::payroll {

// How a run started from a window opens the sets (open_alg) and rebuilds the day totals (with
// the rebuild's progress over `parent`).
RunHooks programRunHooks(store::Session& areas, QWidget* parent);
// The active year of records (`mm_rok`), the year from which a run rebuilds the day totals.
int activeRecordsYear();

// "Przygotowanie listy płac": the month, year, symbol, name, templates, sets and date of an
// open list; "Przelicz listę" calculates it, "Nowa lista" proposes a new one, "Zeruj
// składn.chwilowe" zeroes the temporary components. Modal, opened on the current open list.
class new_list final : public ZepWindow {
    Q_OBJECT
public:
    explicit new_list(store::Session& areas, QWidget* parent = nullptr);

    ListForm form() const;
    void setForm(const ListForm& form);
    bool newListMode() const { return m_newMode; }

    // The steps behind the buttons, for the window and its tests.
    void proposeNew(const QDate& today); // "Nowa lista"
    void zero();                          // "Zeruj składn.chwilowe"
    RunOutcome calculate();               // "Przelicz listę"

    // How the run opens the sets and rebuilds the day totals (the program's own by default).
    void setHooks(RunHooks hooks);

private:
    store::Session& m_areas;
    bool m_newMode = false;
    RunHooks m_hooks;
    QLabel* m_newLabel = nullptr;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_symbol = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_szS = nullptr;
    QLineEdit* m_szP = nullptr;
    QLineEdit* m_alg = nullptr;
    QLineEdit* m_par = nullptr;
    QDateEdit* m_date = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_person = nullptr;
};

} // namespace zep::payroll
