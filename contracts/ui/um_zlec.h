#pragma once

#include "contracts/umz_calc.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <QString>

#include <array>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableView;

namespace zep {
class CursorGridModel;
}

namespace zep::contracts {

class DateBox;

// The contracts register, "Ewidencja umów zleceń": the contracts of `UMZ` in a grid
// (`grd_umowy`, by registration, the newest current at opening), the current contract's
// form, and the commands that enter (`bt_nowa`), correct (`bt_korekta`), cancel (`bt_usun`)
// and save (`bt_zapisz`) contracts, print a contract with its bill (`bt_drukuj`) and the
// unpaid contracts (`bt_niewyplacone`), register a payment (`bt_wyplata`), reach the lists
// (`bt_listy`, `bt_nowa_lista`), the earnings card (`bt_karta`) and the parameters
// (`bt_parametry`), and find a person's contracts (`bt_szukaj_kli`). Modes: "S" browsing,
// "N" a new contract, "E" a correction. Modal, handle `umz_obj`.
class um_zlec final : public ZepWindow {
    Q_OBJECT
public:
    explicit um_zlec(store::Session& session, QWidget* parent = nullptr);
    ~um_zlec() override;

    // The main window's "Umowy-zlecenia": opens the register and waits.
    static void run(store::Session& session, QWidget* parent = nullptr);

    QString mode() const { return m_mode; }
    CursorGridModel* model() const { return m_model.get(); }

private:
    store::Cursor* umz() const;
    store::Cursor* prac() const;

    void buildForm();
    void buildGrid();
    // Shows the current contract (browsing and correction) and sets the commands for the mode.
    void refresh();
    void loadCurrent();
    void clearForm();
    void setEditable(bool on);
    void showAmounts();
    void showRates();
    void updateSave();
    // The grid stands on the current contract, in the table's order.
    void syncGrid();
    // The table back in registration order, on `recno` (0: the newest).
    void backToRegistration(std::uint32_t recno);

    void gridMoved(std::uint32_t recno);
    void newContract();
    void correct();
    void save();
    void cancelContract();
    void pay();
    void openLists(bool newList);
    void card();
    void parameters();
    void printContract();
    void printUnpaid();
    void searchPerson();
    void pickPerson();
    void personTyped();
    void toggleType();
    void kindChosen();
    void costChosen(int percent);
    void boxChanged(int item, bool on);
    void recalc();

    store::Session& m_session;
    std::unique_ptr<CursorGridModel> m_model;
    std::unique_ptr<store::Cursor> m_pracLook; // the grid's person column reads through it
    QString m_mode = QStringLiteral("S");
    QString m_typ = QStringLiteral("Z");
    UmzInput m_calc;
    UmzAmounts m_amounts;
    bool m_filling = false;

    QTableView* m_grid = nullptr;
    QLabel* m_numEwid = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_who = nullptr;
    QLineEdit* m_umowa = nullptr;
    DateBox* m_zDnia = nullptr;
    DateBox* m_data = nullptr;
    DateBox* m_od = nullptr;
    DateBox* m_do = nullptr;
    QLineEdit* m_kodNumer = nullptr;
    QLineEdit* m_kontrahent = nullptr;
    QLineEdit* m_nazwa = nullptr;
    QLineEdit* m_pesel = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_class = nullptr;
    QPlainTextEdit* m_tresc = nullptr;
    QPushButton* m_typButton = nullptr;
    QLineEdit* m_gross = nullptr;
    std::array<QLineEdit*, kContributions> m_rates{};
    std::array<QCheckBox*, kContributions> m_boxes{};
    std::array<QLineEdit*, kContributions> m_amountBoxes{};
    QLineEdit* m_costPercent = nullptr;
    QLineEdit* m_costs = nullptr;
    QButtonGroup* m_costOption = nullptr;
    QLineEdit* m_taxRate = nullptr;
    QLineEdit* m_tax = nullptr;
    QLineEdit* m_payout = nullptr;
    QLineEdit* m_paid = nullptr;
    DateBox* m_paidOn = nullptr;
    QLineEdit* m_listNumber = nullptr;
    DateBox* m_listDate = nullptr;

    QPushButton* m_btNew = nullptr;
    QPushButton* m_btCorrect = nullptr;
    QPushButton* m_btCancel = nullptr;
    QPushButton* m_btSave = nullptr;
    QPushButton* m_btPrint = nullptr;
    QPushButton* m_btUnpaid = nullptr;
    QPushButton* m_btPay = nullptr;
    QPushButton* m_btLists = nullptr;
    QPushButton* m_btNewList = nullptr;
    QPushButton* m_btCard = nullptr;
    QPushButton* m_btParams = nullptr;
    QPushButton* m_btPick = nullptr;
    QPushButton* m_btSearch = nullptr;
};

} // namespace zep::contracts
