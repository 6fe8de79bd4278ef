#pragma once

#include "personnel/employee_card.h"
#include "personnel/employee_picker.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <QMap>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::personnel {

// The employee picker "Kartoteka pracowników": the employee table in the order the caller
// left, with a short card of the current employee that users with the rights "A" or "D" add,
// correct, archive and delete. "OK" (or a double click) hands the employee to the caller in
// `glob_ktr`, `glob_nazwa_1` (first name) and `glob_nazwa_2` (surname); any other closing
// leaves them as they were.
class get_prac final : public ZepWindow {
    Q_OBJECT
public:
    // `kind` 1: modal.
    get_prac(store::Session& session, int kind = 1, QWidget* parent = nullptr);
    ~get_prac() override;

    CardMode mode() const { return m_mode; }

protected:
    bool event(QEvent* event) override;

private:
    store::Cursor* prac() const;
    void buildUi();
    QWidget* buildCard();
    void refresh();
    void loadCard();
    void setMode(CardMode mode);
    void fill(const ShortCard& card);
    ShortCard typed() const;
    void onRow(int row);
    void onStep(int direction);
    void onSearch(const QString& text);
    void onNew();
    void onDelete();
    void onSave();
    void onPrint();
    void choose();

    store::Session& m_session;
    CardMode m_mode = CardMode::View;
    bool m_mayEdit = false;
    bool m_syncing = false;
    int m_loadedKod = 0;
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_kod = nullptr;
    QPlainTextEdit* m_infDod = nullptr;
    QCheckBox* m_plan = nullptr;
    QMap<QString, QLineEdit*> m_boxes; // text boxes by field
    QMap<QString, QLineEdit*> m_dates; // date boxes by field
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_save = nullptr;
};

// The printout `prac_dr`: every employee of `prac`'s table in department order (department,
// then sort name), read through a cursor of its own, painted onto `printer`.
void printPracDr(store::Cursor& prac, QPrinter* printer);

// How a printout reaches the printer: shows the preview, from which the user prints to the
// printer chosen in the printing dialog. Tests put a runner here that prints to a file.
using PreviewRunner = std::function<void(const std::function<void(QPrinter*)>& paint)>;
PreviewRunner& previewRunner();

// Opens the picker modally on the program's work areas.
void openEmployeePicker(int kind = 1);

} // namespace zep::personnel
