/*
 * Gathers the data of a new installation in a modal dialog built afresh at each call, and returns
 * it as one answer, or as nothing when the user gives up. The dialog itself checks just that the
 * two identifiers agree. An accepted answer is also kept in the prompt object, so a repeated
 * question must go through the same object for the fields to come back filled.
 */
#include "shell/ui/identity_window.h"

#include "shared/lib/dialog_port.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep {

std::optional<IdentityAnswer> QtIdentityPrompt::askIdentity()
{
    // The dialog lives on the stack and owns the widgets, so the pointers below are valid only
    // until the function returns; the texts are copied out before that.
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("identity_window"));
    dialog.setWindowTitle(QStringLiteral("Dane instalacji"));
    dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);

    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QStringLiteral("Pierwsze uruchomienie programu: podaj nazwę i adres firmy oraz "
                       "identyfikator administratora (4 znaki)."),
        &dialog));
    auto* form = new QFormLayout;
    auto line = [&dialog](const char* name, int max) {
        auto* edit = new QLineEdit(&dialog);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setMaxLength(max);
        return edit;
    };
    QLineEdit* adr1 = line("pole_adr1", 60);
    QLineEdit* adr2 = line("pole_adr2", 60);
    QLineEdit* adr3 = line("pole_adr3", 60);
    auto* office = new QCheckBox(QStringLiteral("biuro rachunkowe"), &dialog);
    office->setObjectName(QStringLiteral("pole_biuro"));
    QLineEdit* id1 = line("pole_haslo", 4);
    QLineEdit* id2 = line("pole_haslo2", 4);
    for (QLineEdit* id : {id1, id2})
        id->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("Nazwa firmy"), adr1);
    form->addRow(QStringLiteral("Adres"), adr2);
    form->addRow(QStringLiteral("Miejscowość"), adr3);
    form->addRow(QString(), office);
    form->addRow(QStringLiteral("Identyfikator administratora"), id1);
    form->addRow(QStringLiteral("Powtórz identyfikator"), id2);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(QStringLiteral("Zapisz"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("bt_ok"));
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Rezygnacja"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("bt_end"));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Connected to this check and not straight to accept(), so a mismatch leaves the dialog open
    // with everything typed. The comparison minds the case: "ab12" and "AB12" differ.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        // Typing the identifier twice keeps a slip of the finger from locking the
        // administrator out of the maintenance functions.
        if (id1->text() != id2->text()) {
            dialogs().message(QStringLiteral("Powtórzony identyfikator jest inny..."),
                              QStringLiteral("UWAGA"), 48, 4000);
            return;
        }
        dialog.accept();
    });

    // Asked again after a refusal: what was typed is still there, to be corrected.
    if (m_last) {
        adr1->setText(m_last->adr1);
        adr2->setText(m_last->adr2);
        adr3->setText(m_last->adr3);
        office->setChecked(m_last->office);
        // Both fields get the kept identifier, so a corrected address can be saved without typing
        // it again.
        id1->setText(m_last->adminId);
        id2->setText(m_last->adminId);
    }

    // Giving up returns before m_last is written, so an earlier answer stays and the edits made in
    // this window are dropped.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    IdentityAnswer answer;
    answer.adr1 = adr1->text();
    answer.adr2 = adr2->text();
    answer.adr3 = adr3->text();
    answer.office = office->isChecked();
    // Raised to capitals after the two entries were compared: "ab12" is returned as "AB12". The
    // address lines go out untrimmed.
    answer.adminId = id1->text().toUpper();
    m_last = answer;
    return answer;
}

} // namespace zep
