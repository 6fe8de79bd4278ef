#pragma once

#include "shared/ui/zep_window.h"

#include <QString>

#include <map>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace zep::contracts {

// The contract parameters window: the eleven rates, the deduction accounts, the five contract
// kinds with their cost percents and component numbers, the twelve accounting classes, the
// representative and the last contract payroll list number. Every box is named as the
// setting it shows (`um_ub_eme`, `um_kod1`, `um_s_zal3`, `um_kkon12`, `lpl_num` ...).
// "Zapisz" (`bt_zapisz`) puts the boxes into the settings and rewrites UM.MEM and LPL.MEM;
// "Rezygnacja" (`bt_end`) and Esc close without a change. Modal.
class um_zlec_par final : public ZepWindow {
    Q_OBJECT
public:
    explicit um_zlec_par(QWidget* parent = nullptr);

    // Opens the window and waits; true when the settings were saved.
    static bool run(QWidget* parent = nullptr);

private:
    void save();
    QDoubleSpinBox* rate(const QString& name, double max = 99.99);
    QLineEdit* line(const QString& name, int length, int chars);
    QSpinBox* number(const QString& name, int max, int chars);

    std::map<QString, QDoubleSpinBox*> m_decimals;
    std::map<QString, QSpinBox*> m_numbers;
    std::map<QString, QLineEdit*> m_texts;
    std::map<QString, bool> m_upper;
    QSpinBox* m_lpl = nullptr;
    bool m_lplKept = true; // the counter shown is the kept one, or one the user typed
};

} // namespace zep::contracts
