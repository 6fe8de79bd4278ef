#pragma once

#include "shared/ui/zep_window.h"

#include <QUrl>

#include <functional>

namespace zep {

// The about box (modeless, no title bar, centred): the heading passed in, the program's name,
// version and date, the maker's contact lines, the data folder and the user firm's address,
// a link to the maker's web page. It closes itself after 10 seconds. "zmień" changes the
// data folder and ends the program.
class info_prg final : public ZepWindow {
    Q_OBJECT
public:
    static constexpr int kCloseMs = 10000;

    // The maker's details shown under "AUTOR" and the page the link opens.
    static QStringList makerLines();
    static QUrl makerPage();

    explicit info_prg(const QString& heading, QWidget* parent = nullptr);

    // How "zmień" ends the program (the application window's quit).
    void setQuit(std::function<void()> quit) { m_quit = std::move(quit); }

private:
    void changeFolder();

    std::function<void()> m_quit;
};

} // namespace zep
