/*
 * Lets an administrator set the command window's pass phrase and reports whether one was stored.
 * The modal window collects the identifier and the phrase typed twice, and save checks them in
 * that order before writing to the start folder. A failed step shows a message and leaves the
 * window open for another try; only a successful write sets m_stored, which setCommandPhrase
 * returns once the window has closed.
 */
#include "tools/ui/command_phrase_window.h"

#include "shared/lib/dialog_port.h"
#include "shell/identity.h"
#include "tools/command_line.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep {

command_phrase_window::command_phrase_window(const QString& startFolder, QWidget* parent)
    : ZepWindow(parent), m_folder(startFolder)
{
    setObjectName(QStringLiteral("command_phrase"));
    setWindowTitle(QStringLiteral("Hasło wiersza polecenia"));
    setAlwaysOnTop(true);
    setEscClose(EscClose::Always);
    const auto secret = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setEchoMode(QLineEdit::Password);
        return e;
    };
    m_admin = secret("pole_admin");
    m_first = secret("pole_haslo1");
    m_second = secret("pole_haslo2");
    auto* info = new QLabel(QStringLiteral("Wiersz polecenia nie ma jeszcze swojego hasła - ustali je administrator."), this);
    info->setWordWrap(true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Identyfikator administratora"), m_admin);
    form->addRow(QStringLiteral("Nowe hasło"), m_first);
    form->addRow(QStringLiteral("Powtórz hasło"), m_second);
    auto* ok = new QPushButton(QStringLiteral("Zapisz"), this);
    ok->setObjectName(QStringLiteral("bt_ok"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    // Without auto-default this button does not take over from "Zapisz" as the default button when
    // it gets the focus.
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &command_phrase_window::save);
    connect(cancel, &QPushButton::clicked, this, [this] { closeNow(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(460);
}

void command_phrase_window::save()
{
    const QString title = QStringLiteral("Nic z tego...");
    // The identifier is trimmed before the check, while the phrases below are compared and stored
    // exactly as typed, blanks included.
    if (!checkAdminId(m_admin->text().trimmed())) {
        dialogs().message(QStringLiteral("Błędny identyfikator administratora..."), title, 0, 4000);
        m_admin->clear();
        m_admin->setFocus();
        return;
    }
    // The empty test is needed because two empty fields would agree with each other.
    if (m_first->text().isEmpty() || m_first->text() != m_second->text()) {
        dialogs().message(QStringLiteral("Hasło puste lub powtórzone niezgodnie - podaj je ponownie..."), title, 0,
                          4000);
        m_first->clear();
        m_second->clear();
        m_first->setFocus();
        return;
    }
    if (!writeCommandPhrase(m_folder, m_first->text())) {
        dialogs().message(QStringLiteral("Nie udało się zapisać hasła w folderze: ") + m_folder, title, 0, 4000);
        return;
    }
    // Set only after the write succeeded and before closing, so cancelling or a failed write
    // leaves it false.
    m_stored = true;
    closeNow();
}

// Does not look for an existing phrase itself; askCommandPhrase calls it only after finding no
// hash for the folder.
bool setCommandPhrase(const QString& startFolder)
{
    command_phrase_window w(startFolder);
    w.exec();
    return w.stored();
}

} // namespace zep
