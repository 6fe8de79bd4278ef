#pragma once

#include "shared/ui/zep_window.h"
#include "shell/user_list.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPrinter;
class QPushButton;
class QTableWidget;
class QTimer;

namespace zep
{

// The user list editor (class get_users): modal, centred, always on top, without minimise and
// maximise buttons, captioned "Definiowanie listy użytkowników systemu " and the text it was
// given. Until the general code (the administrator identifier) is accepted only the prompt
// and `pole_haslo_ogolne` are shown; a wrong code closes the window within 600 ms.
//
// Controls: the grid `grd_kody`; the entry fields `pole_kod`, `pole_imie`, `pole_nazwisko`,
// `pole_nr_prac`, `pole_acc_mod`, `pole_kasa`, `pole_info`, `pole_folder`, `pole_folder_prt`;
// the lines `lab_nazwa`, `lab_login`, `lab_haslo`; the buttons `bt_nowy` ("Dopisz nowego"),
// `bt_edytuj` ("Edytuj"), `bt_zapisz` ("Zapisz do bazy"), `bt_usun_haslo` ("Usuń hasło"),
// `bt_blokada` ("BLOKADA"), `bt_drukuj` ("Wydrukuj"), `bt_help` ("?"), `bt_end` ("Zakończ").
//
// While a user is being changed the identifier field is read-only: the change stays with the
// user on which "Edytuj" was pressed.
class get_users final : public ZepWindow
{
    Q_OBJECT
public:
    // Whether the general code typed (in capitals, trimmed) is the administrator identifier.
    using Verifier = std::function<bool(const QString&)>;

    explicit get_users(const QString& text = QString(), Verifier verifier = {},
                       QWidget* parent = nullptr);

    // The close flag's timer (600 ms), running once the flag is raised.
    QTimer* closeTimer() const { return m_closeTimer; }
    bool gateOpen() const { return m_gateOpen; }
    // The text the printout names the system by.
    QString opisSys() const { return m_opisSys; }

private:
    void raiseCloseFlag();
    void generalCode();
    void fillGrid(std::uint32_t select = 0);
    void showUser(std::uint32_t recno);
    void identTyped(const QString& text);
    void startEntry(bool adding);
    void save();
    void clearPassword();
    void block();
    void print();
    void setEditable(bool on);
    void setButtons(bool entry);
    void putEntry(const UserEntry& e, bool withIdent);
    UserEntry readEntry() const;

    UserList m_list;
    Verifier m_verifier;
    QString m_opisSys;
    bool m_gateOpen = false;
    bool m_adding = true;
    std::uint32_t m_current = 0; // the current user, 0 when none
    std::uint32_t m_editing = 0; // the user being changed
    bool m_filling = false;

    QTimer* m_closeTimer = nullptr;
    QLabel* m_prompt = nullptr;
    QLineEdit* m_code = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_buttons = nullptr; // the button row, shown with the body
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_kod = nullptr;
    QLineEdit* m_imie = nullptr;
    QLineEdit* m_nazwisko = nullptr;
    QLineEdit* m_nrPrac = nullptr;
    QLineEdit* m_accMod = nullptr;
    QLineEdit* m_kasa = nullptr;
    QPlainTextEdit* m_info = nullptr;
    QLineEdit* m_folder = nullptr;
    QLineEdit* m_folderPrt = nullptr;
    QLabel* m_nameLine = nullptr;
    QLabel* m_loginLine = nullptr;
    QLabel* m_passwordState = nullptr;
    QPushButton* m_new = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_clearPassword = nullptr;
    QPushButton* m_block = nullptr;
    QPushButton* m_print = nullptr;
};

// The printout dr_kody: the users of KODY in identifier order, headed by the system's name.
void dr_kody(QPrinter& printer, const std::vector<UserRow>& users, const QString& opisSys);

// SYS_KODY: the user list editor, when the data folder has its user table.
void SYS_KODY(const QString& text = QString());

// What the menu item "Kody dostępu" runs.
void show_user_list();

} // namespace zep
