#pragma once

#include "shared/ui/zep_window.h"

class QLineEdit;

namespace zep {

// "Hasło wiersza polecenia": the administrator sets the command window's pass phrase of an
// installation that has none. The administrator identifier (`pole_admin`) and the phrase typed
// twice (`pole_haslo1`, `pole_haslo2`), all shown as "*"; "Zapisz" (`bt_ok`) stores the
// phrase's hash in the start folder when the identifier is right and the two phrases agree;
// "Rezygnacja" (`bt_end`) and Esc set nothing.
class command_phrase_window final : public ZepWindow {
    Q_OBJECT
public:
    explicit command_phrase_window(const QString& startFolder, QWidget* parent = nullptr);
    bool stored() const { return m_stored; }

private:
    void save();

    QString m_folder;
    QLineEdit* m_admin = nullptr;
    QLineEdit* m_first = nullptr;
    QLineEdit* m_second = nullptr;
    bool m_stored = false;
};

// Asks for a new phrase when the installation has none; true when one was stored.
bool setCommandPhrase(const QString& startFolder);

} // namespace zep
