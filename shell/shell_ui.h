#pragma once

#include <QRect>
#include <QString>

namespace zep {

// What the start-up and the shell's logic ask of the application window and the shell's own
// windows. The logic (shell/) never touches a widget; shell/ui implements this with the real
// application window, menu, splash, data-folder dialog and stop-file watcher, and tests use a
// recording double.
class ShellUi {
public:
    virtual ~ShellUi() = default;

    // The application window: caption, size, place, visibility, the height/width limits
    // (it keeps smaller values).
    virtual void setCaption(const QString& caption) = 0;
    virtual QString caption() const = 0;
    virtual void setSize(int width, int height) = 0;
    virtual void setGeometry(const QRect& rect) = 0;
    virtual QRect geometry() const = 0;
    virtual void limitSize(int maxHeight, int maxWidth) = 0;
    virtual void setVisible(bool visible) = 0;

    // The system menu on the application window.
    virtual void buildMenu() = 0;
    // The data-folder dialog (modal): the chosen folder, empty when none was chosen. It
    // writes WIN_ZEP.MEM in `startFolder` itself when a folder is chosen.
    virtual QString askDataFolder(const QString& startFolder) = 0;
    // The splash window (modeless, closes by itself).
    virtual void showSplash() = 0;
    // The invisible stop-file watcher for the system `code`.
    virtual void startStopWatcher(const QString& code) = 0;
    // Leave the program now (the event loop ends, the process exits with `code`).
    virtual void quit(int code = 0) = 0;
};

} // namespace zep
