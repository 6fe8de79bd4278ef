#pragma once

#include "shared/store/cursor.h"
#include "shared/ui/zep_window.h"

class QLineEdit;

namespace zep::contracts {

class DateBox;

// "Rejestracja wypłaty": the payment of the contract on which `umz` stands. "Data"
// (`pole_data`, the contract's DATA to begin with) and "Opis" (`pole_opis`) are typed;
// "Umowa" (`pole_umowa`) and "Kwota" (`pole_kwota`, the payout) are shown. "Rejestruj"
// (`bt_rejestruj`) registers the payment (registerPayment) and closes; "Rezygnacja"
// (`bt_end`) closes without a change. Modal.
class rej_wypl final : public ZepWindow {
    Q_OBJECT
public:
    rej_wypl(store::Cursor& umz, QWidget* parent = nullptr);

    // Opens the window on the current contract and waits; true when the payment was registered.
    static bool run(store::Cursor& umz, QWidget* parent = nullptr);

private:
    void registerIt();

    store::Cursor& m_umz;
    DateBox* m_date = nullptr;
    QLineEdit* m_basis = nullptr;
};

} // namespace zep::contracts
