#pragma once

#include "shared/ui/zep_window.h"

#include <array>

class QCheckBox;
class QLineEdit;

namespace zep {

// "Typy dni": the 40 absence day types edited at once, one row each (number, name, benefit
// code, the S/W/R kinds that count). Opening re-reads typ_day.MEM, so a change saved at
// another workstation shows here; "Zapisz" puts the rows into the variables and writes the
// file, "Rezygnacja" closes without saving. Modal.
class typ_day final : public ZepWindow {
    Q_OBJECT
public:
    explicit typ_day(QWidget* parent = nullptr);

    // Opens the window modally.
    static void run(QWidget* parent = nullptr);

private:
    void save();

    struct Row {
        QLineEdit* name = nullptr;
        QLineEdit* code = nullptr;
        QCheckBox* s = nullptr;
        QCheckBox* w = nullptr;
        QCheckBox* r = nullptr;
    };
    std::array<Row, 40> m_rows{};
};

} // namespace zep
