#pragma once

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/store/session.h"
#include "shell/login_memory.h"

#include <QDateTime>
#include <QString>

#include <functional>

namespace zep
{

// The login's logic (the window get_user reads its fields, calls this and shows the result).
//
// The user is looked up in alias KODY by tag 1, exactly: the identifier trimmed, in
// capitals, padded to 4 characters; an empty identifier never matches. The login globals
// (`has_imie`, `has_nazwisko`, `has_user`, `has_prac`, `has_status`, `has_kasa`, `has_folder`,
// `has_fol_prt`) are set from the user's record only after the password has been verified;
// every other outcome leaves them as for nobody logged in (names and identifier empty, number
// and cash desk 0, rights one blank, folder "c:\").
//
// A user without a password chooses one at this login: the password is typed twice and the
// administrator identifier must then be given (the gate) before it is stored. A remembered
// password of another identifier is never taken as the new password of such a user.
class LoginLogic
{
public:
    enum class Step {
        Stay,     // the window stays open in entry
        Accepted, // somebody logged in; the globals are set
        Refused,  // the window closes; nobody logged in
    };
    enum class Focus { None, Ident, Password, Repeat };

    // What the window must show after a step.
    struct View {
        QString name = QStringLiteral("..................");
        QString ident;
        QString password;
        QString repeat;
        bool showRepeat = false;
        Focus focus = Focus::None;
    };

    // Whether the administrator identifier was given (the window asks it with has_og).
    using AdminGate = std::function<bool()>;
    using Clock = std::function<QDateTime()>;

    // Works on the program's work areas (alias KODY).
    LoginLogic(const LoginMemory& memory, AdminGate gate, DialogPort& port = dialogs(),
               PublicVars& vars = pub());

    void setClock(Clock clock) { m_clock = std::move(clock); }
    QDate today() const { return m_clock().date(); }

    // Opening the window: today's remembered pair (when there is one for this workstation
    // user) fills the identifier, the password and the repeat field; KODY is opened when it is
    // not. Refused (after the message) when the user table cannot be opened.
    Step open(View& view);

    // Leaving the identifier field: the name of the user or "nieznany użytkownik...";
    // a blocked identifier refuses the login.
    Step leaveIdent(View& view);

    // "Zatwierdź...": the fields of `view` as typed; `view` comes back as the window must show.
    Step confirm(View& view);

    // "Rezygnacja", Esc and the close of the window without a verdict.
    void cancel();

    // The remembered pair of the opening (empty when there was none).
    const RememberedLogin& remembered() const { return m_remembered; }

    static QString unknownUserText() { return QStringLiteral("nieznany użytkownik..."); }

private:
    bool kodyOpen() const;
    // Stands on the user of `ident` in KODY; false when there is none.
    bool seekUser(const QString& ident);
    QString field(const char* name);
    double number(const char* name);
    QString nameLine();
    bool blocked();
    void refuseBlocked();
    void clearGlobals();
    void setGlobals();
    bool storePassword(const QString& stored);
    Step succeed(View& view, const QString& ident, const QString& password);

    store::Session& m_areas;
    const LoginMemory& m_memory;
    AdminGate m_gate;
    DialogPort& m_port;
    PublicVars& m_vars;
    Clock m_clock = [] { return QDateTime::currentDateTime(); };
    RememberedLogin m_remembered;
};

// The login globals as for nobody logged in.
void clear_login_globals(PublicVars& vars = pub());

// The suite's text shift: the text as long as it is without surrounding blanks, its i-th
// character (of the untrimmed text) with its code page 1250 code raised (crypt_gaq) or lowered
// (decrypt_gaq) by i, modulo 256. decrypt_gaq undoes crypt_gaq for a text without leading
// blanks. Nothing in this program calls them; the suite's other programs do.
QString crypt_gaq(const QString& text);
QString decrypt_gaq(const QString& text);

// The user firm's lines in one header: three blanks, line 1, three blanks, line 2, two
// blanks, line 3 (each trimmed).
QString firm_header(const PublicVars& vars = pub());

} // namespace zep
