#pragma once

#include "shared/ui/zep_window.h"

#include <array>

class QLineEdit;

namespace zep {

// The served firm's name and address (accounting-office mode): three lines of `foa_adr1`..
// `foa_adr3`, saved to FOA.MEM in the data folder. Modal, no close box, centred. The new
// lines reach the captions at the next start.
class firm_adr final : public ZepWindow {
    Q_OBJECT
public:
    explicit firm_adr(QWidget* parent = nullptr);

    // The menu's procedure: outside office mode (`line_biuro` not "1") the refusal, else the
    // window.
    static void run(QWidget* parent = nullptr);

    // The file "Zapisz" writes: FOA.MEM in `p_main` (the current folder while it is unset).
    static QString memPath();

private:
    void save();

    std::array<QLineEdit*, 3> m_fields{};
};

} // namespace zep
