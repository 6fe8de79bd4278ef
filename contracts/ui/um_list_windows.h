#pragma once

#include "contracts/ui/contract_rows.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <QDate>

#include <memory>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::contracts {

class DateBox;

// One contract payroll list, new or registered. Mode "N": the contracts paid in full, which
// "Rejestruj" (`bt_rejestruj`) registers as a new list dated `pole_data`; mode "O": the
// contracts of the list `list` (its date and number). "Drukuj" (`bt_drukuj`) prints
// `lista_plac`, in mode "O" from the start and in mode "N" once the list is registered.
// The grid `grd_lista` shows the window's own copy of the contracts. Modal.
class um_lis_new final : public ZepWindow {
    Q_OBJECT
public:
    struct ListId {
        QDate dataLp;
        int numer = 0;
    };
    um_lis_new(store::Session& session, const QString& mode, std::optional<ListId> list = {},
               QWidget* parent = nullptr);

    const ContractRowsModel& rows() const { return m_rows; }

private:
    void registerIt();
    void print();

    store::Session& m_session;
    QString m_mode;
    ContractRowsModel m_rows;
    DateBox* m_date = nullptr;
    QPushButton* m_register = nullptr;
    QPushButton* m_print = nullptr;
};

// "Listy płac": the registered contract payroll lists (`grd_listy` over `UM_LISTY`), shown
// ("Pokaż listę", `bt_pokaz`) or deleted ("Usuń listę", `bt_usun`, which closes the window),
// and the payout export ("Eksport danych", `bt_eksport`) of the lists dated from `pole_od` to
// `pole_do` into YOL_DANE.TXT in the folder `pole_katalog`. Modal.
class um_listy final : public ZepWindow {
    Q_OBJECT
public:
    explicit um_listy(store::Session& session, QWidget* parent = nullptr);
    ~um_listy() override;

    CursorGridModel* model() const { return m_model.get(); }

private:
    store::Cursor* uml() const;
    // The list on which the grid stands: `UML` moved to it; false when there is none.
    bool current();
    void showList();
    void remove();
    void exportData();

    store::Session& m_session;
    std::unique_ptr<CursorGridModel> m_model;
    QTableView* m_grid = nullptr;
    DateBox* m_from = nullptr;
    DateBox* m_to = nullptr;
    QLineEdit* m_folder = nullptr;
};

// "Karta zarobkowa": person `kod`'s contracts on lists dated in the period `pole_od` ..
// `pole_do`, printed as `lista_zar` by "Wydrukuj" (`bt_drukuj`), after which the window
// closes; "Brak zapisów..." when there are none. Modal.
class um_kart final : public ZepWindow {
    Q_OBJECT
public:
    um_kart(store::Session& session, int kod, QWidget* parent = nullptr);

private:
    void print();

    store::Session& m_session;
    int m_kod = 0;
    QString m_ops;
    DateBox* m_from = nullptr;
    DateBox* m_to = nullptr;
};

} // namespace zep::contracts
