#pragma once

#include "shared/lib/suite_launchers.h"
#include "shared/ui/zep_window.h"

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zep {

// "Ustawienia drukarek": the printer of each of the 25 document slots of the suite's
// programs, kept in lista_drukarek.csv of the suite's folder. Per slot: the caption, the box
// "wybór przed wydrukiem" (`chk_<CODE>_<n>`), the printer name (`txt_<CODE>_<n>`, read-only)
// and "?" (`bt_<CODE>_<n>`, enabled while the box is clear) that asks for a printer. The two
// "Zapisz" buttons (`bt_save1`, `bt_save2`) write the file and close; "Rezygnacja" (`bt_end`),
// Esc and the close box close without writing.
class ustaw_druk_window final : public ZepWindow {
    Q_OBJECT
public:
    explicit ustaw_druk_window(QWidget* parent = nullptr);

    // The printer choice behind "?": the chosen printer's name, nullopt when cancelled. The
    // default shows the system's print dialog.
    void setPrinterChooser(std::function<std::optional<QString>()> chooser) { m_chooser = std::move(chooser); }

    // The slots as the window holds them now (the name empty for a ticked box).
    std::vector<PrinterSlot> slotsShown() const;

private:
    struct Line {
        QString program;
        int slot = 0;
        QCheckBox* box = nullptr;
        QLineEdit* name = nullptr;
        QPushButton* choose = nullptr;
    };
    void load();
    void save();

    std::vector<Line> m_lines;
    std::function<std::optional<QString>()> m_chooser;
};

// Opens the window modeless (once the suite's folder exists: see ustaw_druk()).
void open_ustaw_druk();

} // namespace zep
