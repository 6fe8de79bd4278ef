/*
 * Shows and edits one counter, which lives in the public variable `enum_ot` and is kept between
 * runs in a file. The constructor restores the file, copies the number into the box and starts a
 * one-shot timer. save() goes the other way, from the box to the variable and then to the file.
 * Both ends share `m_shown`, the text last loaded or saved, by which timeUp() tells a typed number
 * from an untouched one.
 */
#include "tools/ui/opc_num.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zep {
namespace {

QString settingsFile()
{
    return dataFolderPath(QStringLiteral("num_par.mem"));
}

} // namespace

opc_num::opc_num(QWidget* parent) : ZepWindow(parent)
{
    setObjectName(QStringLiteral("opc_num"));
    setWindowTitle(QStringLiteral("Numeracja dokumentów"));
    setModal(true);

    // The file is read only when it is there; without it (or without `enum_ot` in it) the last
    // number is 0.
    if (!pub().declared(QStringLiteral("enum_ot")))
        pub().declare(QStringLiteral("enum_ot"), 0.0);
    if (QFileInfo::exists(settingsFile())) {
        // The mask is the one save() writes with, so the file's other counters are taken in as
        // well as this one.
        const MemRestoreResult r = restoreMem(settingsFile(), QStringLiteral("enum_*"));
        if (r.outcome == MemOutcome::Damaged)
            dialogs().message(QStringLiteral("Plik num_par.mem jest uszkodzony: ") + r.message,
                              QStringLiteral("Numeracja dokumentów"), 48, 0);
    }

    auto* label = new QLabel(QStringLiteral("Ostatni numer dokumentu OT"), this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("pole_ot"));
    m_number->setInputMask(QStringLiteral("999999"));
    // The variable is a double; the cast drops any fraction, so 123.0 is shown as "123".
    m_shown = QString::number(static_cast<qint64>(pub().number(QStringLiteral("enum_ot"))));
    m_number->setText(m_shown);
    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("bt_save"));
    connect(save, &QPushButton::clicked, this, &opc_num::save);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_number);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(save, 0, Qt::AlignRight);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // It fires once and is not started again: if a typed number holds the window open then, only
    // the user closes it.
    m_timer->setSingleShot(true);
    m_timer->setInterval(20000);
    connect(m_timer, &QTimer::timeout, this, &opc_num::timeUp);
    m_timer->start();
}

void opc_num::timeUp()
{
    // Texts are compared, not values: with "123" shown, "0123" counts as typed, while retyping
    // "123" does not.
    if (m_number->text().trimmed() != m_shown)
        return; // a number typed and not saved yet: the user saves it or closes the window
    closeNow();
}

void opc_num::save()
{
    const double value = m_number->text().trimmed().toDouble();
    // Must come before saveMem(), which takes the values from pub().
    pub().set(QStringLiteral("enum_ot"), value);
    QString error;
    if (!saveMem(settingsFile(), QStringLiteral("enum_*"), pub(), &error)) {
        dialogs().message(QStringLiteral("Nie można zapisać pliku num_par.mem: ") + error,
                          QStringLiteral("Numeracja dokumentów"), 16, 0);
        // The window stays open with the number in the box, and `m_shown` is left alone so that
        // the timer still sees it as unsaved.
        return;
    }
    m_shown = QString::number(static_cast<qint64>(value));
    closeNow();
}

} // namespace zep
