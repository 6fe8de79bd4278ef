#pragma once

#include "personnel/employee_card.h"
#include "shared/store/session.h"
#include "shared/ui/zep_window.h"

#include <QMap>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;

namespace zep {
class ElidedLabel;
class LendingModel;
class PracModel;
} // namespace zep

// The window lives beside the START procedure of the same name (shell/startup.h), so it has
// a namespace of its own.
namespace zep::personnel {

// The main window: the employee register with its search and sort, the card of the current
// employee, the lendings, and the ways into the other windows of the daily work. Modeless,
// under the handle `main_obj`. It works on the program's shared work areas (`PRAC`, `DAY`,
// the dictionaries, `WPL`) and puts the employee table's order and record back after the
// windows that it opens.
class main_zep final : public ZepWindow {
    Q_OBJECT
public:
    explicit main_zep(store::Session& session, QWidget* parent = nullptr);
    ~main_zep() override;

    personnel::CardMode mode() const { return m_mode; }
    // Whether the card holds typed values that were not saved.
    bool cardChanged() const;

    // Refreshes the grid from the employee table and puts its current row on the table's
    // current record (none when it stands after its last row).
    void refreshGrid();
    // The card load: the card from the current record, mode "S", the menu hidden.
    void loadCard();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    store::Cursor* prac() const;
    void buildUi();
    QWidget* buildCard();
    void activated();

    // Register
    void onSearch(const QString& text);
    void onRowChosen(int row);
    void onHeaderClicked(int section);
    void onSort();
    void showMenu(const QPoint& globalPos);
    void hideMenu();

    // Buttons
    void onListy();
    void onUmowy();
    void onRejestr();
    void onKalendarz();
    void onDzialy();
    void onUrzedy();
    void onOpcje();
    void onRaporty();
    void onInfo();
    void onKoniec();
    // Menu
    void onZatrudnienie();
    void onNieobecnosci();
    void onLimity();
    void onKarta();
    int currentKod() const;

    // Card
    void setMode(personnel::CardMode mode);
    void onNew();
    void onCorrection();
    bool onSave();
    void fillBoxes(const personnel::Card& card);
    personnel::Card readCard() const;
    void refreshDescriptions();
    void showLendings(int kod);
    void pick(const QString& field);
    // Asks what to do with a card that holds unsaved values; true when the caller may go on
    // (saved or dropped), false to stay on the card.
    bool settleUnsavedCard();

    store::Session& m_session;
    PracModel* m_model = nullptr;
    LendingModel* m_lendings = nullptr;
    QTableView* m_grid = nullptr;
    QTableView* m_lendGrid = nullptr;
    QLineEdit* m_seek = nullptr;
    ElidedLabel* m_user = nullptr;
    QLabel* m_month = nullptr;
    ElidedLabel* m_folder = nullptr;
    QMenu* m_menu = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_correct = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_kod = nullptr;
    QLabel* m_stamps = nullptr;
    QLabel* m_dataZatLabel = nullptr;
    QLabel* m_dataZat = nullptr;
    QLabel* m_dataZwolLabel = nullptr;
    QLabel* m_dataZwol = nullptr;
    QLineEdit* m_dataUr = nullptr;
    QLineEdit* m_urzad = nullptr;
    QMap<QString, QLineEdit*> m_boxes;
    QMap<QString, ElidedLabel*> m_descriptions;
    QList<QPushButton*> m_pickers;

    personnel::CardMode m_mode = personnel::CardMode::View;
    personnel::Card m_card;   // as loaded or emptied, for the save's record and the changes
    bool m_syncing = false;   // the grid's row is being set from the table, not by the user
};

} // namespace zep::personnel

namespace zep {

// The START procedure's last step: opens every shared table (open_shared_tables) and the main
// window on the program's work areas under the handle `main_obj`, or gives the focus to
// "Koniec pracy" of the one that is open. Nothing opens (nullptr) when a table of the data
// folder did not open; the user has been told which. The window deletes itself when closed.
personnel::main_zep* open_main_zep();
// The same on `session`, whose tables are open already.
personnel::main_zep* open_main_zep(store::Session& session);

} // namespace zep
