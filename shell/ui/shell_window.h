#pragma once

#include "shell/shell_ui.h"
#include "shell/ui/stop_sys_window.h"
#include "shell/ui/sys_menu.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

class QLabel;
class QTimer;

namespace zep {

// The application window: caption, place and size, the system menu and the status bar that
// shows the menu's texts. It has no close box and refuses to be closed by the user: the menu
// ends the program.
class ShellWindow final : public QMainWindow, public ShellUi {
    Q_OBJECT
public:
    explicit ShellWindow(QWidget* parent = nullptr);
    ~ShellWindow() override;

    // ShellUi
    void setCaption(const QString& caption) override;
    QString caption() const override;
    void setSize(int width, int height) override;
    void setGeometry(const QRect& rect) override;
    QRect geometry() const override;
    void limitSize(int maxHeight, int maxWidth) override;
    void setVisible(bool visible) override;
    void buildMenu() override;
    QString askDataFolder(const QString& startFolder) override;
    void showSplash() override;
    void startStopWatcher(const QString& code) override;
    void quit(int code = 0) override;

    // What START runs (the start-up sets it to main_zep).
    void setStartHook(std::function<void()> hook) { m_start = std::move(hook); }
    // How the program leaves; by default the event loop ends with the code (tests record it).
    void setQuitHandler(std::function<void(int)> handler) { m_quit = std::move(handler); }

    // The error handler's last step: every other window of the program closed (none may
    // refuse) and the menu removed, so that nothing works on the closed tables.
    void releaseAll();

    // Runs what a menu entry runs.
    void runMenu(MenuAction action);

    stop_sys* stopWatcher() const { return m_stop; }
    // The environment in force (all_sets) where the user sees it: the status bar shown or
    // hidden, and the clock in it on the 12- or 24-hour clock. Run by buildMenu, which follows
    // every all_sets of the start-up.
    void applyEnvironment();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void koniec_pracy();
    // Structure maintenance from the menu (1 reindex, 2 verification, 3 clean-up, 4 import).
    void runCheckSys(int option);

    std::function<void()> m_start;
    std::function<void(int)> m_quit;
    QPointer<stop_sys> m_stop;
    QLabel* m_clock = nullptr;
    QTimer* m_clockTimer = nullptr;
    bool m_quitting = false;
};

} // namespace zep
