#pragma once

#include "personnel/absences.h"
#include "personnel/ui/absence_windows.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <memory>
#include <set>
#include <vector>

class QDateEdit;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace zep {

// "Rejestracja nieobecności w pracy": one employee's absences. A new absence is stored as one
// piece per calendar month it touches; a piece's settlement month is changed with "Zapisz",
// a piece deleted with "usuń wpis", its days counted again by a right click on the list; the
// month buttons open the employee's own calendar of the active year of records. Closing
// rebuilds the day totals from that year on, of the employees shown (of everybody after the
// day types were opened). Employee 0: the employee is chosen with "?".
// Modal.
class dni_new final : public ZepWindow {
    Q_OBJECT
public:
    dni_new(store::Session& areas, int kod, QWidget* parent = nullptr);
    ~dni_new() override;

    static void run(store::Session& areas, int kod, QWidget* parent = nullptr);

    int employee() const { return m_kod; }
    bool newEntryMode() const { return m_newMode; }
    const std::vector<personnel::AbsencePiece>& pieces() const { return m_pieces; }

    // The steps behind the controls.
    void chooseEmployee(int kod);
    void startNew();         // "nowy"
    void addNew();           // "dodaj jako nowy wpis"
    void saveSettlement();   // "Zapisz"
    void deleteCurrent();    // "usuń wpis"
    void recountCurrent();   // right click on the list
    void setType(int type);  // what the type picker gave
    void renew();            // each activation: year label and month buttons

protected:
    bool event(QEvent* e) override;
    void done(int result) override;

private:
    void rebuild();
    void showPiece(int row);
    void setMode(bool newEntry);
    const personnel::AbsencePiece* current() const;

    store::Session& m_areas;
    int m_kod = 0;
    int m_type = 0;
    bool m_newMode = false;
    std::vector<personnel::AbsencePiece> m_pieces;
    std::set<int> m_shownEmployees;
    bool m_typesOpened = false;
    std::unique_ptr<MonthButtons> m_months;

    QLineEdit* m_code = nullptr;
    QLabel* m_name = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_typeBox = nullptr;
    QLabel* m_typeName = nullptr;
    QPushButton* m_typePick = nullptr;
    QSpinBox* m_month = nullptr;
    QSpinBox* m_year = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_yearLabel = nullptr;
    QTableWidget* m_list = nullptr;
};

} // namespace zep
