#pragma once

#include "shared/lib/table_access.h"
#include "shared/ui/zep_window.h"

class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::payroll {

// The open algorithm set (ALG) or parameter set (PAR) in a grid ordered by number whose cells
// are edited in place and written to the set as soon as a cell is left. A formula is checked
// when it is written: a faulty one is stored only after the user confirms the question that
// shows its first fault and column.
//
// A cell is written to the table the grid shows, whatever the alias names by then: the sets
// are switched under the alias (open_alg) while the window may stay open. The window follows
// the switch when it is opened again or becomes the active window, an edit under way being
// written to the set it was begun in first.
class SetWindow : public ZepWindow {
    Q_OBJECT
public:
    CursorGridModel* model() const { return m_model; }
    QTableView* grid() const { return m_grid; }

    // Shows the set open under the alias now, when that is another table than the one shown.
    void followOpenSet();

protected:
    SetWindow(store::Session& session, const char* alias, bool formulas, QWidget* parent);
    bool event(QEvent* e) override;

private:
    store::Session& m_session;
    const char* m_alias;
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// "Algorytmy obliczeniowe".
class def_alg : public SetWindow {
    Q_OBJECT
public:
    explicit def_alg(store::Session& session = workAreas(), QWidget* parent = nullptr);
};

// "Parametry obliczeniowe".
class def_par : public SetWindow {
    Q_OBJECT
public:
    explicit def_par(store::Session& session = workAreas(), QWidget* parent = nullptr);
};

} // namespace zep::payroll
