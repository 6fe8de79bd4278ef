#pragma once

#include "shared/ui/zep_window.h"

#include <QString>

#include <functional>

class QLineEdit;

namespace zep {

// The administrator prompt (caption "Logowanie", no control box, centred, modal): asks for the
// 4-character administrator identifier before structure maintenance runs.
//
// The field turns letters into capitals as they are typed and shows "*" for each character.
// Enter or Tab in the field and "Zatwierdź" give the verdict of the field's text (in capitals,
// untrimmed) and close the window; a refused identifier is announced by a short message that
// closes by itself. Esc and "Rezygnacja" close it refused, whatever the field holds.
//
// Controls: the field `txt_haslo`, the buttons `bt_ok` ("Zatwierdź") and `bt_end`
// ("Rezygnacja").
class has_og final : public ZepWindow {
    Q_OBJECT
public:
    // Whether a typed identifier (already in capitals) is the administrator's.
    using Verifier = std::function<bool(const QString&)>;

    // `verifier` defaults to the installation identity's check of `line_haslo`.
    explicit has_og(Verifier verifier = {}, QWidget* parent = nullptr);

    // Opens the window modally; true when the administrator identifier was given.
    static bool ask(Verifier verifier = {}, QWidget* parent = nullptr);

    bool granted() const { return m_granted; }
    // The verdict as the callers' private `is_ok` holds it: "X" granted, empty refused.
    QString is_ok() const { return m_granted ? QStringLiteral("X") : QString(); }

    // The message of a refused identifier.
    static QString refusedText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void confirm();

    Verifier m_verifier;
    QLineEdit* m_field = nullptr;
    bool m_granted = false;
};

} // namespace zep
