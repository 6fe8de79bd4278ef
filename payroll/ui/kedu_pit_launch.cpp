/*
 * Puts the declaration file section and the PIT-11 buttons into one window and hooks that window
 * to the main window's target. The section runs by itself; the three buttons open either an
 * independent forms window or one of two modal option dialogs.
 */
#include "payroll/ui/kedu_pit_launch.h"

#include "payroll/ui/kedu_window.h"
#include "payroll/ui/pit11_window.h"
#include "shared/lib/table_access.h"
#include "personnel/ui/later.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace zep::payroll {

kedu_pit_launch::kedu_pit_launch(const QString& dataFolder, const QDate& today, QWidget* parent)
    : ZepWindow(parent)
{
    setObjectName(QStringLiteral("zep_rap"));
    setWindowTitle(QStringLiteral("Raporty"));
    setEscClose(EscClose::Always);
    // The window deletes itself on closing, so it must be created with new, as the target below
    // does, and a pointer to it is no use afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new KeduSection(dataFolder, today, this));

    auto* pit = new QGroupBox(QStringLiteral("PIT 11"), this);
    pit->setObjectName(QStringLiteral("pit_section"));
    auto* pl = new QHBoxLayout(pit);
    auto* forms = new QPushButton(QStringLiteral("Wyduk deklaracji PIT 11"), pit);
    forms->setObjectName(QStringLiteral("bt_pit11"));
    auto* payer = new QPushButton(QStringLiteral("opcje - 1"), pit);
    payer->setObjectName(QStringLiteral("bt_opcje1"));
    auto* boxes = new QPushButton(QStringLiteral("opcje-2"), pit);
    boxes->setObjectName(QStringLiteral("bt_opcje2"));
    pl->addWidget(forms);
    pl->addWidget(payer);
    pl->addWidget(boxes);
    layout->addWidget(pit);
    // Created without a parent, so the forms window stays open when this one closes, and it frees
    // itself in its own turn. Its date is that of the click, not `today`.
    connect(forms, &QPushButton::clicked, this, [] {
        auto* window = new main_p11(workAreas(), QDate::currentDate());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    // The folder is captured by copy, because the constructor's reference may be gone by the time
    // of the click. The dialog can live on the stack since exec returns only after it closes.
    connect(payer, &QPushButton::clicked, this, [this, dataFolder] {
        opcje window(dataFolder, pub(), this);
        window.exec();
    });
    connect(boxes, &QPushButton::clicked, this, [this, dataFolder] {
        opcje2 window(dataFolder, pub(), this);
        window.exec();
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    buttons->addWidget(end);
    layout->addLayout(buttons);
    connect(end, &QPushButton::clicked, this, &kedu_pit_launch::close);
}

void installKeduPitTargets()
{
    // The current folder and date are read inside the lambda, at each press, so a program left
    // running past midnight opens the window with the new day.
    mainZepTargets().zep_rap = []() -> QWidget* {
        auto* window = new kedu_pit_launch(QDir::currentPath(), QDate::currentDate());
        window->show();
        return window;
    };
}

} // namespace zep::payroll
