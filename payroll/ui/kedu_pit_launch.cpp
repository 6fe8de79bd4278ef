#include "payroll/ui/kedu_pit_launch.h"

#include "payroll/ui/kedu_window.h"
#include "personnel/ui/later.h"

#include <QDir>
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
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new KeduSection(dataFolder, today, this));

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
    mainZepTargets().zep_rap = []() -> QWidget* {
        auto* window = new kedu_pit_launch(QDir::currentPath(), QDate::currentDate());
        window->show();
        return window;
    };
}

} // namespace zep::payroll
