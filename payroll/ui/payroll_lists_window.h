#pragma once

#include "payroll/list_rows.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <memory>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace zep {
class CursorGridModel;
class DescendingRows;
}

namespace zep::payroll {

class RowsModel;

// "Naliczenia miesięczne": the open and the closed payroll lists, the employees of the
// selected list with their payout, the selected employee's component lines. From here lists
// are prepared and calculated, closed, reopened, deleted, employees removed from them and
// values corrected; an employee's lines go to a spreadsheet. Modeless, one instance under the
// handle list_obj.
class zep_licz final : public ZepWindow {
    Q_OBJECT
public:
    explicit zep_licz(store::Session& areas, QWidget* parent = nullptr);
    ~zep_licz() override;

    // The steps behind the controls, for the window and its tests.
    void selectOpen(int row);     // click or row change in Grid1
    void selectClosed(int row);   // click or row change in Grid2
    void showLines(int employee); // click or row change in Grid3
    void rememberLine(int row);   // click or row change in Grid4
    void closeSelected();         // "Zarejestruj naliczenia"
    void reopenSelected();        // right click in Grid2
    void deleteSelected();        // right click in Grid1
    void removeSelectedEmployee(); // right click in Grid3
    void unlockCorrections();     // double click on sh_red
    void startCorrection();       // right click in Grid4
    void finishCorrection();      // focus leaves pole_ed
    void printSelected();         // "Wydrukuj listę"
    void exportSelected();        // "Eksport listy do pliku "
    void postSelected();          // "Dekretacja dla LUN"
    void prepare();               // "Wykonaj naliczenia"

    const ShownList& shown() const { return m_list; }
    bool hasList() const { return m_hasList; }
    const std::vector<ListEmployee>& employees() const { return m_employees; }
    const std::vector<ListLine>& lines() const { return m_lines; }
    bool correctionsUnlocked() const { return m_unlocked; }
    QString exportTarget() const; // the export path without ".xls"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // At the opening: moves and calculation runs cut short are settled, and the user told.
    void settleCutShortWork();
    void showOpenLists();
    void showClosedLists();
    void showEmployees();
    void showListsAfterMove();
    void setMarks(bool open, bool closed);
    void setLock(bool unlocked);
    void composeExportPath();

    store::Session& m_areas;
    QTableView* m_grid1 = nullptr;
    QTableView* m_grid2 = nullptr;
    QTableView* m_grid3 = nullptr;
    QTableView* m_grid4 = nullptr;
    CursorGridModel* m_openSource = nullptr;
    CursorGridModel* m_closedSource = nullptr;
    DescendingRows* m_open = nullptr;
    DescendingRows* m_closed = nullptr;
    RowsModel* m_employeeModel = nullptr;
    RowsModel* m_lineModel = nullptr;
    QLabel* m_labL = nullptr;
    QLabel* m_labP = nullptr;
    QLabel* m_labPlk = nullptr;
    QFrame* m_shN = nullptr;
    QFrame* m_shA = nullptr;
    QFrame* m_shL = nullptr;
    QFrame* m_shRed = nullptr;
    QFrame* m_shEd = nullptr;
    QLineEdit* m_poleEd = nullptr;
    QLineEdit* m_polePth = nullptr;
    QLineEdit* m_poleDz = nullptr;
    QPushButton* m_btRej = nullptr;
    QPushButton* m_btDr = nullptr;
    QPushButton* m_btExp = nullptr;
    QPushButton* m_btDeks = nullptr;
    QCheckBox* m_chS = nullptr;
    QCheckBox* m_chW = nullptr;
    QCheckBox* m_chZb = nullptr;

    ShownList m_list;
    bool m_hasList = false;
    int m_employee = 0;
    std::uint32_t m_openRecno = 0;
    std::vector<ListEmployee> m_employees;
    std::vector<ListLine> m_lines;
    int m_lineRow = -1;
    double m_lineValue = 0;
    bool m_unlocked = false;
    bool m_correcting = false;
    QString m_baseName;
};

// Sets the main window's "LISTY PŁAC" to this window.
void installPayrollListsTargets();

} // namespace zep::payroll
