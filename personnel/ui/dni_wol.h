#pragma once

#include "personnel/ui/absence_windows.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <memory>

class QLabel;
class QSpinBox;
class QTableView;

namespace zep {

class CursorGridModel;
class DescendingRows;

// "Rejestr przerw w pracy": every absence piece, the latest settlement month first; month
// buttons to the firm calendar of the active year of records, the day types, a new absence,
// delete and restore (right click on a row), the show-deleted mode (right click on
// "Rezygnacja") and the export of a year to dni_wolne_YYYY.xls in the user's folder. Modal,
// under the handle rejd_obj.
class dni_wol final : public ZepWindow {
    Q_OBJECT
public:
    explicit dni_wol(store::Session& areas, QWidget* parent = nullptr);
    ~dni_wol() override;

    static void run(store::Session& areas, QWidget* parent = nullptr);

    // The record of the current row, 0 for none.
    std::uint32_t currentRecno() const;
    bool showingDeleted() const { return m_showDeleted; }

    // The steps behind the controls, for the window and its tests.
    void toggleCurrent();    // right click on the list
    void showDeleted();      // right click on "Rezygnacja"
    void generate();         // "Generuj plik"
    void renew();            // each activation: year label and month colours

protected:
    bool event(QEvent* e) override;

private:
    void refreshList(std::uint32_t around = 0);

    store::Session& m_areas;
    std::unique_ptr<MonthButtons> m_months;
    QLabel* m_year = nullptr;
    QSpinBox* m_exportYear = nullptr;
    QTableView* m_grid = nullptr;
    CursorGridModel* m_source = nullptr;
    DescendingRows* m_rows = nullptr;
    bool m_showDeleted = false;
};

} // namespace zep
