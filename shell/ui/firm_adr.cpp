/*
 * Edits the three address lines of the served firm and stores them for later starts. run() is the
 * entry: it checks the office mode and then blocks in a modal window. The lines travel from the
 * public variables into the edit fields when the window is built, and on saving back into the
 * variables and from there into the file.
 */
#include "shell/ui/firm_adr.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shell/ui/get_sys_dir.h"
#include "shell/ui/shell_vars.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep {

// Fills the fields from the variables once, at construction, so a new window is needed to see
// later changes.
firm_adr::firm_adr(QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("firm_adr"));
    setWindowTitle(QStringLiteral("NAZWA OBSŁUGIWANEJ FIRMY  (tryb pracy 'biuro rachunkowe')"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscClose(EscClose::WindowFocused);

    auto* layout = new QVBoxLayout(this);
    auto* prompt = new QLabel(QStringLiteral("Podaj nazwę i adres obsługiwanej firmy"), this);
    prompt->setObjectName(QStringLiteral("lbl_prompt"));
    layout->addWidget(prompt);
    for (int i = 0; i < 3; ++i) {
        auto* field = new QLineEdit(this);
        // Objects and variables are numbered from 1 and the array from 0: m_fields[0] is tx_adr1
        // and holds foa_adr1.
        field->setObjectName(QStringLiteral("tx_adr%1").arg(i + 1));
        field->setMaxLength(200);
        field->setMinimumWidth(420);
        field->setText(shell_vars::text(QStringLiteral("foa_adr%1").arg(i + 1)));
        layout->addWidget(field);
        m_fields[i] = field;
    }

    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("bt_zapisz"));
    auto* cancel = new QPushButton(QStringLiteral("Rezygnacja"), this);
    cancel->setObjectName(QStringLiteral("bt_end"));
    cancel->setFocusPolicy(Qt::ClickFocus); // skipped by the Tab key
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(save, &QPushButton::clicked, this, &firm_adr::save);
    connect(cancel, &QPushButton::clicked, this, &firm_adr::reject);
}

// The window lives on the stack; exec() returns only when it is closed, so nothing outlives the
// call.
void firm_adr::run(QWidget* parent)
{
    if (shell_vars::text(QStringLiteral("line_biuro")) != QStringLiteral("1")) {
        dialogs().message(QStringLiteral("Opcja dostępna jedynie w trybie 'biuro rachunkowe'..."),
                          QStringLiteral("Nic z tego..."), 0, 5000);
        return;
    }
    firm_adr window(parent);
    window.exec();
}

QString firm_adr::memPath()
{
    return fileInFolder(shell_vars::text(QStringLiteral("p_main")), QStringLiteral("FOA.MEM"));
}

// The variables are set first because saveMem() takes its values from them, not from the fields.
// After a failed write they keep the new text, and the window stays open for another try.
void firm_adr::save()
{
    for (int i = 0; i < 3; ++i)
        shell_vars::put(QStringLiteral("foa_adr%1").arg(i + 1), m_fields[i]->text());
    QString error;
    // The mask picks variables by name, so another public variable starting with foa_ would go
    // into the same file.
    if (!saveMem(memPath(), QStringLiteral("foa_*"), pub(), &error)) {
        // The lines stay in the window so that nothing typed is lost.
        dialogs().message(QStringLiteral("Nie udało się zapisać pliku ") + memPath() +
                              QStringLiteral("\n") + error,
                          QStringLiteral("Błąd zapisu"), 48);
        return;
    }
    // Reached only after a successful write, so an accepted window means the file is up to date.
    accept();
}

} // namespace zep
