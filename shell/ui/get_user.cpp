/*
 * Collects an identifier and a password and leaves the decisions about them to LoginLogic. On the
 * usual path read() copies the widgets into a View, the logic works on it and returns a Step, and
 * apply() turns that step into new field contents or a closed window. m_verdict records that the
 * outcome is settled; once it is set, late focus and key events no longer reach the logic.
 * run_login() runs the window modally and takes its answer from the shared variables, not from the
 * dialog code.
 */
#include "shell/ui/get_user.h"

#include "shared/ui/caption_width.h"
#include "shell/ui/has_og.h"
#include "shell/ui/shell_vars.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zep
{

get_user::get_user(const LoginMemory& memory, LoginLogic::AdminGate gate, QWidget* parent)
    : ZepWindow(parent), m_logic(memory, std::move(gate))
{
    setWindowTitle(QStringLiteral("Logowanie użytkownika systemu ") +
                   shell_vars::text(QStringLiteral("glob_sys")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    keepCaptionWhole(this);
    setAlwaysOnTop(true);
    setEscClose(EscClose::Always);

    // A maxLength of 0 sets no limit of its own, so Qt's default stays. The event filter goes on
    // each field because Enter and Backspace are handled there.
    auto field = [this](const char* name, int maxLength) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->installEventFilter(this);
        return e;
    };
    m_ident = field("pole_ident", 4);
    m_password = field("pole_haslo", 0);
    m_repeat = field("pole_haslo2", 0);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("lab_nazwisko"));
    m_repeatLabel = new QLabel(QStringLiteral("Powtórz hasło"), this);
    m_repeatLabel->setObjectName(QStringLiteral("lab_haslo2"));

    // Capitals as typed.
    connect(m_ident, &QLineEdit::textEdited, this, [this](const QString& text) {
        // setText() moves the cursor to the end, so its place is saved and put back; otherwise a
        // letter typed in the middle would throw the cursor to the end. setText() does not emit
        // textEdited, so the handler does not call itself.
        const int pos = m_ident->cursorPosition();
        m_ident->setText(text.toUpper());
        m_ident->setCursorPosition(pos);
    });
    // Covers leaving by the mouse too. The keyboard path also goes through eventFilter(), so
    // leaveIdent() can run twice for one departure.
    connect(m_ident, &QLineEdit::editingFinished, this, &get_user::leaveIdent);

    auto* ok = new QPushButton(QStringLiteral("Zatwierdź..."), this);
    ok->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("Command2"));
    for (QPushButton* b : {ok, cancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // Enter on the focused "Zatwierdź..." presses it (Enter in a field is the filter's).
    ok->setAutoDefault(true);
    connect(ok, &QPushButton::clicked, this, &get_user::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Login"), this), 0, 0);
    grid->addWidget(m_ident, 0, 1);
    grid->addWidget(m_name, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Hasło"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    grid->addWidget(m_repeatLabel, 3, 0);
    grid->addWidget(m_repeat, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 2);

    LoginLogic::View view;
    // The widgets must exist by now, as showView() writes to them. A refusal here already counts
    // as a verdict.
    m_refusedAtOpen = m_logic.open(view) == LoginLogic::Step::Refused;
    m_verdict = m_refusedAtOpen;
    // Hidden before showView(), which can show the repeat row but never hides it.
    m_repeat->hide();
    m_repeatLabel->hide();
    showView(view);
    m_ident->setFocus();
}

int get_user::exec()
{
    if (m_refusedAtOpen)
        return QDialog::Rejected;
    return ZepWindow::exec();
}

// Overwrites all four texts, so the View must carry back what the user typed, as one filled by
// read() does.
void get_user::showView(const LoginLogic::View& view)
{
    m_name->setText(view.name);
    m_ident->setText(view.ident);
    m_password->setText(view.password);
    m_repeat->setText(view.repeat);
    if (view.showRepeat) {
        m_repeat->show();
        m_repeatLabel->show();
    }
    switch (view.focus) {
    case LoginLogic::Focus::Ident:
        m_ident->setFocus();
        break;
    case LoginLogic::Focus::Password:
        m_password->setFocus();
        break;
    case LoginLogic::Focus::Repeat:
        m_repeat->setFocus();
        break;
    case LoginLogic::Focus::None:
        break;
    }
}

LoginLogic::View get_user::read() const
{
    LoginLogic::View view;
    view.name = m_name->text();
    view.ident = m_ident->text();
    view.password = m_password->text();
    view.repeat = m_repeat->text();
    // isVisibleTo() tells whether the row would show together with the window, so the answer holds
    // even while the window is not on screen.
    view.showRepeat = m_repeat->isVisibleTo(this);
    return view;
}

// m_verdict is set before accept() or reject(), because both end in done(), which would otherwise
// take the closing for an abandoned login and call m_logic.cancel().
void get_user::apply(LoginLogic::Step step, const LoginLogic::View& view)
{
    switch (step) {
    case LoginLogic::Step::Stay:
        showView(view);
        break;
    case LoginLogic::Step::Accepted:
        m_name->setText(view.name);
        m_verdict = true;
        accept();
        break;
    case LoginLogic::Step::Refused:
        m_verdict = true;
        reject();
        break;
    }
}

// Closing the window can itself take the focus from the field, so a settled verdict stops the call
// here. On Stay the view's focus request is not applied, which leaves the focus move under way
// undisturbed.
void get_user::leaveIdent()
{
    if (m_verdict)
        return;
    LoginLogic::View view = read();
    const LoginLogic::Step step = m_logic.leaveIdent(view);
    // Only the name line changes on leaving the field.
    if (step == LoginLogic::Step::Stay)
        m_name->setText(view.name);
    else
        apply(step, view);
}

void get_user::confirm()
{
    if (m_verdict)
        return;
    LoginLogic::View view = read();
    apply(m_logic.confirm(view), view);
}

void get_user::done(int result)
{
    if (!m_verdict) {
        // "Rezygnacja", Esc: nobody logged in.
        m_verdict = true;
        m_logic.cancel();
    }
    ZepWindow::done(result);
}

// Returning true swallows the key. Enter in the identifier runs leaveIdent() and then, with no
// verdict, moves on by focusNextChild(); Tab runs leaveIdent() too, but goes on to the base class
// for the normal focus move.
bool get_user::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Leaving the identifier by the keyboard (the focus change alone is not always
        // reported while the window is not the active one).
        if (edit == m_ident && (key == Qt::Key_Tab || key == Qt::Key_Return ||
                                key == Qt::Key_Enter || key == Qt::Key_Backtab))
            leaveIdent();
        // leaveIdent() may just have closed the window, and the key must not then confirm or move
        // the focus.
        if (m_verdict)
            return true;
        // Enter in the last field shown confirms, as "Zatwierdź..." does.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            (edit == m_repeat || (edit == m_password && !m_repeat->isVisible()))) {
            confirm();
            return true;
        }
        if (edit && (key == Qt::Key_Return || key == Qt::Key_Enter ||
                     (key == Qt::Key_Backspace && edit->text().isEmpty()))) {
            focusNextChild();
            return true;
        }
    }
    return ZepWindow::eventFilter(watched, event);
}

bool run_login(QWidget* parent)
{
    LoginMemory memory;
    // The administrator prompt belongs to the login window, so it opens above it.
    get_user* shown = nullptr;
    // The lambda holds shown by reference because the window does not exist yet when the gate is
    // made; its address is filled in before exec().
    get_user window(
        memory, [&shown] { return has_og::ask({}, shown); }, parent);
    shown = &window;
    window.exec();
    // Text of spaces counts as empty: two blank names give false, a surname alone gives true.
    return !(shell_vars::text(QStringLiteral("has_imie")).trimmed().isEmpty() &&
             shell_vars::text(QStringLiteral("has_nazwisko")).trimmed().isEmpty());
}

} // namespace zep
