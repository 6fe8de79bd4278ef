#pragma once

#include "shared/ui/zep_window.h"
#include "shell/login.h"
#include "shell/login_memory.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zep
{

// The login window (modal, centred, always on top, no close box, no minimise or maximise
// buttons), captioned "Logowanie użytkownika systemu " followed by `glob_sys`. Controls: the
// identifier `pole_ident` ("Login", 4 characters, capitals, shown as "*"), the name line
// `lab_nazwisko`, the password `pole_haslo` ("Hasło") and its repeat `pole_haslo2`
// ("Powtórz hasło", label `lab_haslo2`, hidden until a first login needs it), the buttons
// `Command1` ("Zatwierdź...") and `Command2` ("Rezygnacja"). Enter moves on as Tab does;
// Backspace in an empty field moves on too; Esc cancels. The outcome is in the login
// globals (LoginLogic).
class get_user final : public ZepWindow
{
    Q_OBJECT
public:
    // `gate` asks for the administrator identifier before a first password is stored.
    get_user(const LoginMemory& memory, LoginLogic::AdminGate gate, QWidget* parent = nullptr);

    // Refused at once (no window) when the user table could not be opened.
    int exec() override;

    LoginLogic& logic() { return m_logic; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void showView(const LoginLogic::View& view);
    LoginLogic::View read() const;
    void apply(LoginLogic::Step step, const LoginLogic::View& view);
    void leaveIdent();
    void confirm();

    LoginLogic m_logic;
    QLineEdit* m_ident = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_repeat = nullptr;
    QLabel* m_repeatLabel = nullptr;
    QLabel* m_name = nullptr;
    bool m_refusedAtOpen = false;
    bool m_verdict = false;
};

// get_user as the start-up calls it: shows the login window over the program's work areas
// and per-day memory, with the administrator prompt as the gate of a first password. True when
// somebody logged in (a first name or a surname is set).
bool run_login(QWidget* parent = nullptr);

} // namespace zep
