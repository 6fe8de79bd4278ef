#pragma once

#include "payroll/definitions.h"
#include "shared/lib/table_access.h"
#include "shared/ui/zep_window.h"

class QTableWidget;

namespace zep::payroll {

// "Definiowanie składników indywidualnych": the components of kind "D" of a component
// template and, for the one selected, the value of each employee of an employee template
// (their standing values, typed in the "Wartość" column). Moving to another component and
// "Zakończ" store the values shown; the close box asks whether to keep what was typed.
class def_ind : public ZepWindow {
    Q_OBJECT
public:
    def_ind(const QString& componentTemplate, const QString& employeeTemplate, store::Session& session = workAreas(),
            QWidget* parent = nullptr);

    int shownComponent() const { return m_shown; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void load(int row);
    // Stores the shown component's values; false when a write failed.
    bool storeShown();
    std::vector<double> typed() const;
    void finish();

    store::Session& m_session;
    std::vector<IndividualComponent> m_components;
    std::vector<IndividualEmployee> m_employees;
    std::vector<double> m_loaded;
    int m_shown = -1; // the component whose values the employee grid holds; -1: none
    QTableWidget* m_componentGrid = nullptr;
    QTableWidget* m_employeeGrid = nullptr;
    bool m_finishing = false;
};

} // namespace zep::payroll
