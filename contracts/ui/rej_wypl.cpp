/*
 * Shows one contract's payment in a modal window and hands what was typed to registerPayment.
 * run() turns away a cursor at its end, builds the window over the caller's cursor and waits;
 * accept() or reject() sets the result that it gives back as a bool. The cursor is held by
 * reference, so it must outlive the window and stay on the same contract until registerIt() has
 * run.
 */
#include "contracts/ui/rej_wypl.h"

#include "contracts/ui/date_box.h"
#include "contracts/ui/widgets.h"
#include "contracts/umz_records.h"
#include "personnel/fields.h"
#include "shared/lib/rounding.h"
#include "shared/ui/caption_width.h"
#include "shared/ui/masked_entry.h"

#include <QDateTime>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::contracts {

rej_wypl::rej_wypl(store::Cursor& umz, QWidget* parent)
    : ZepWindow(parent)
    , m_umz(umz)
{
    setObjectName(QStringLiteral("rej_wypl"));
    setWindowTitle(QStringLiteral("Rejestracja wypłaty"));
    keepCaptionWhole(this);
    setEscClose(EscClose::Always);

    m_date = new DateBox(QStringLiteral("pole_data"), this);
    m_date->setDate(personnel::dateOf(umz, "DATA"));
    auto* number = new QLineEdit(personnel::trimmedOf(umz, "UMOWA"), this);
    number->setObjectName(QStringLiteral("pole_umowa"));
    number->setReadOnly(true);
    auto* amount = new QLineEdit(decimalText(personnel::numberOf(umz, "WYPLATA"), 2), this);
    amount->setObjectName(QStringLiteral("pole_kwota"));
    amount->setReadOnly(true);
    amount->setAlignment(Qt::AlignRight);
    m_basis = new QLineEdit(this);
    m_basis->setObjectName(QStringLiteral("pole_opis"));
    // Ten characters is the width of PODSTAWA, the field that takes this text.
    m_basis->setMaxLength(10);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Data"), m_date);
    form->addRow(QStringLiteral("Umowa"), number);
    form->addRow(QStringLiteral("Kwota"), amount);
    form->addRow(QStringLiteral("Opis"), m_basis);

    auto* ok = button(this, "bt_rejestruj", QStringLiteral("Rejestruj"));
    auto* cancel = button(this, "bt_end", QStringLiteral("Rezygnacja"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &rej_wypl::registerIt);
    connect(cancel, &QPushButton::clicked, this, &rej_wypl::reject);
}

bool rej_wypl::run(store::Cursor& umz, QWidget* parent)
{
    if (umz.eof())
        return false;
    rej_wypl window(umz, parent);
    return window.exec() == QDialog::Accepted;
}

void rej_wypl::registerIt()
{
    // A date such as 2026.02.30 keeps the window open, with the text still there to be corrected.
    if (!datesTyped({m_date}))
        return;
    // The amount is not passed on: the box only shows it, and the payment is taken from the
    // record. An outcome other than Done closes the window as a cancel does, so run() gives false.
    if (registerPayment(m_umz, m_date->date(), m_basis->text(), QDateTime::currentDateTime()) ==
        Outcome::Done)
        accept();
    else
        reject();
}

} // namespace zep::contracts
