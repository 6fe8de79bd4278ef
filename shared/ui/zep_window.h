#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <map>

class QTimer;

namespace zep {

// The handles of the single-instance windows (`main_obj`, `list_obj`, `rejd_obj`, `umz_obj`,
// `spl_obj` ...), kept by name (case-blind). A handle holds a window while that window is
// open: closing or destroying it empties the handle, so "is it a window now?" is answered
// without asking the caller to clear anything.
class WindowHandles {
public:
    // Puts `window` under `name`, replacing what the handle held.
    void set(const QString& name, QWidget* window);
    // Empties the handle; with `window` given, only when the handle still holds that window
    // (a later instance that took the name is left alone).
    void clear(const QString& name, const QWidget* window = nullptr);
    // The window under `name`, or nullptr when the handle holds no open window.
    QWidget* window(const QString& name) const;
    bool isWindow(const QString& name) const { return window(name) != nullptr; }
    // Brings the window under `name` forward and gives the focus to its child of the object
    // name `child` (the window itself when `child` is empty or not found). False when the
    // handle holds no window.
    bool focus(const QString& name, const QString& child = QString()) const;

private:
    std::map<QString, QPointer<QWidget>> m_handles;
};

// The program's one registry of window handles.
WindowHandles& handles();

// The base of the program's windows: what many of them share. A window is modal when opened
// with exec() and modeless when opened with show(). Esc closes it where that applies (off by
// default: setEscClose), it can
// close itself after a time, stay on top of the other windows, open centred on its screen,
// refuse to be closed by the user, and keep its handle in the registry above.
class ZepWindow : public QDialog {
    Q_OBJECT
public:
    enum class EscClose {
        Never,         // Esc does nothing
        Always,        // Esc closes the window whatever has the focus
        WindowFocused, // Esc closes it only while the window itself (no control) has the focus
    };

    explicit ZepWindow(QWidget* parent = nullptr);
    ~ZepWindow() override;

    void setEscClose(EscClose mode) { m_esc = mode; }
    EscClose escClose() const { return m_esc; }

    // Stays on top of the other windows (to be called before the window is shown).
    void setAlwaysOnTop(bool on);
    // Opens centred on its screen (the default).
    void setCentred(bool on) { m_centred = on; }
    // Moves the window to the centre of its screen now.
    void centre();
    // Moves (and if need be shrinks) the window so that all of it stands on its screen; a
    // window that does not open centred does this whenever it is shown.
    void keepOnScreen();

    // The window closes itself `ms` milliseconds after it is shown (0: never). The timer is
    // reachable so that tests can fire it and windows can stop it.
    void setAutoClose(int ms);
    QTimer* autoCloseTimer() const { return m_autoClose; }

    // When false the user's close (title-bar button, Alt+F4, Esc) is refused; closeNow()
    // still closes the window.
    void setUserClosable(bool on) { m_userClosable = on; }
    // Closes the window whatever setUserClosable says.
    void closeNow();
    // True while closeNow() closes the window (a close that nothing may refuse).
    bool closingNow() const { return m_closing; }

    // Registers this window under the handle `name` while it is open.
    void setHandle(const QString& name);
    QString handle() const { return m_handle; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void releaseHandle();

    EscClose m_esc = EscClose::Never;
    bool m_centred = true;
    bool m_centredOnce = false;
    bool m_userClosable = true;
    bool m_closing = false;
    QString m_handle;
    QTimer* m_autoClose = nullptr;
};

} // namespace zep
