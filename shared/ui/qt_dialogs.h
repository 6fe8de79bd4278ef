#pragma once

#include "shared/lib/dialog_port.h"

#include <QPointer>
#include <QString>
#include <QTimer>

class QLabel;
class QWidget;

namespace zep {

// The dialog port on Qt widgets. Messages are modal QMessageBoxes with the buttons, icon and
// default button of the MESSAGEBOX type number; a box with a time-out closes itself and answers
// TimedOut; for a moment after that no key reaches any window, so that the key the user
// pressed to close the box does not press a button of the window below. The wait window is a small frameless window kept on top near the top-right corner
// of the active window (of the screen when none is active); it does not take the focus and does
// not block. Folder choice is the toolkit's folder dialog.
class QtDialogs final : public DialogPort {
public:
    QtDialogs();
    ~QtDialogs() override;
    QtDialogs(const QtDialogs&) = delete;
    QtDialogs& operator=(const QtDialogs&) = delete;

    Answer message(const QString& text, const QString& title = QString(), int type = 0,
                   int timeoutMs = 0) override;
    void wait(const QString& text, int timeoutMs = 0) override;
    void waitClear() override;
    QString chooseFolder(const QString& title, const QString& startFolder) override;

    // The wait window while one is shown (for tests), else nullptr.
    QWidget* waitWindow() const;

    // How long keys are dropped after a box closed itself.
    static constexpr int kKeysAfterTimeoutMs = 800;

    // The title of a box without one of its own.
    static QString defaultTitle();

private:
    QPointer<QLabel> m_wait;
    QTimer m_waitTimer;
};

} // namespace zep
