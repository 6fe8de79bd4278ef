#pragma once

#include "shared/ui/zep_window.h"

class QLineEdit;
class QTimer;

namespace zep {

// "Numeracja dokumentów": the last number given to OT documents (`enum_ot`, kept with the other
// `enum_` variables in num_par.mem of the data folder). "Zapisz" stores the box's value and
// saves every `enum_` variable; the window closes by itself 20 seconds after it opened, unless
// a number typed into the box has not been saved: that is never thrown away.
class opc_num final : public ZepWindow {
    Q_OBJECT
public:
    explicit opc_num(QWidget* parent = nullptr);

    QLineEdit* numberBox() const { return m_number; }
    QTimer* timer() const { return m_timer; }
    void save();

private:
    void timeUp();

    QLineEdit* m_number = nullptr;
    QTimer* m_timer = nullptr;
    QString m_shown;
};

} // namespace zep
