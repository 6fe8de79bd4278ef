#pragma once

#include "contracts/person_search.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::contracts {

// The contract person picker, "Znajdź pracownika": every person of `PRAC` in a grid
// (`grd_prac`), found by number or short name while typing in `pole_szukaj`, or by any text of
// the names, addresses and additional information with "szukaj" (`bt_szukaj`). `pole_kod`
// shows the number of the person found by typing, red once found by number. "OK" (`bt_ok`)
// or a double-click sets the results (setPickedPerson) and closes; "Rezygnacja" (`bt_end`)
// closes without changing them. `PRAC` is left on the chosen person, in the order last used.
class get_kli final : public ZepWindow {
    Q_OBJECT
public:
    // `kind` and `table` are what the callers pass (1 and "P"); the picker always lists PRAC.
    explicit get_kli(store::Session& session, int kind = 1, const QString& table = QStringLiteral("P"),
                     QWidget* parent = nullptr);
    ~get_kli() override;

    // Opens the picker and waits; true when a person was confirmed.
    static bool pick(store::Session& session, QWidget* parent = nullptr);

    CursorGridModel* model() const { return m_model.get(); }

private:
    store::Cursor* prac() const;
    void typed(const QString& text);
    void searchText();
    void confirm();
    void headerClicked(int section);
    void rowChosen(const QModelIndex& index);
    // The grid follows the cursor: its order, and the row of its record (none at the end).
    void follow();

    store::Session& m_session;
    PersonSearch m_search;
    std::unique_ptr<CursorGridModel> m_model;
    QTableView* m_grid = nullptr;
    QLineEdit* m_text = nullptr;
    QLineEdit* m_number = nullptr;
    bool m_following = false;
};

} // namespace zep::contracts
