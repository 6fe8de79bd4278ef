#pragma once

#include "shared/ui/zep_window.h"

#include <QString>

class QLabel;
class QLineEdit;

namespace zep {

// The suite's class library of small dialogs.
namespace comm_lib {

// The pass-phrase dialog in front of a guarded action: a label, the entry `pole_haslo`
// showing "*" for each character, and the buttons "Gotowe" (`bt_ok`) and "Rezygnacja"
// (`bt_end`). "Gotowe" closes it with the phrase accepted when the typed text, in capitals,
// begins with the phrase whose stored form it was given; otherwise the dialog stays open with
// the typed text and says, below it, that the phrase is wrong (`lab_blad`).
class tak_nie final : public ZepWindow {
    Q_OBJECT
public:
    tak_nie(const QString& caption, const QString& phraseHash, QWidget* parent = nullptr);

    bool accepted() const { return m_accepted; }

    // Shows the dialog modally on top; true when the phrase was given.
    static bool ask(const QString& caption, const QString& phraseHash);

private:
    void onOk();

    QString m_hash;
    QLineEdit* m_phrase = nullptr;
    QLabel* m_wrong = nullptr;
    bool m_accepted = false;
};

} // namespace comm_lib

// Sets the shared library's hooks that show windows of this layer: the pass-phrase dialog,
// the system printer for line printouts, and the viewer of the printouts' text file.
void installSharedUiHooks();

} // namespace zep
