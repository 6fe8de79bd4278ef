#pragma once

#include "shared/ui/zep_window.h"

#include <QDate>

namespace zep::payroll {

// The window that the main window's "Raporty" opens: the declaration file section and the
// PIT-11 buttons. Modeless, every press opens another one; Esc or "Rezygnacja" closes it.
class kedu_pit_launch final : public ZepWindow {
    Q_OBJECT
public:
    explicit kedu_pit_launch(const QString& dataFolder, const QDate& today, QWidget* parent = nullptr);
};

// Sets the main window's "Raporty" to this window.
void installKeduPitTargets();

} // namespace zep::payroll
