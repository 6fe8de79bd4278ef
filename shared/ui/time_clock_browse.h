#pragma once

#include "shared/ui/zep_window.h"

class QTableView;

namespace zep {

class CursorGridModel;

// The time-clock table (`LOB`) read-only in a browse window ("Rejestr wejść i wyjść"): the
// user, the time of the registration and its direction, in the order of the records; it
// opens on the first record of a short table, else on the tenth record before the last. Esc
// and "Koniec" (`bt_end`) close it. Nothing happens when `LOB` is not open.
class admin_opc_window final : public ZepWindow {
    Q_OBJECT
public:
    explicit admin_opc_window(QWidget* parent = nullptr);
    ~admin_opc_window() override;

    QTableView* grid() const { return m_grid; }

private:
    CursorGridModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// Shows the browse window modally.
void admin_opc();

} // namespace zep
