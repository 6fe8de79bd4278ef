#pragma once

#include "tools/command_line.h"

#include "shared/ui/zep_window.h"

#include <QStringList>

#include <functional>
#include <memory>

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace zep {

// The command window's pass phrase, asked with the caption "Obsługa wiersza polecenia"
// whoever works (logged in or not). An installation without a phrase gets one from the
// administrator first; when none is set, the user is told so. True when the phrase was given.
bool askCommandPhrase();

// Writes the line into the log, a line break before it, then runs it and writes its result
// (a failure marked "*** ").
void runLogged(CommandLanguage& language, QPlainTextEdit* log, const QString& line);

// What both forms of the command window are made of: above, the command box with the buttons
// "Wykonaj" (`bt_ok`, the default) and "Koniec" (`bt_end`); below, the read-only log `line_old`;
// and the command language over the program's work areas, whose USE opens with `opener` (a
// table of the data folder's container when empty). The caller connects the buttons.
struct CommandWindowParts {
    QPlainTextEdit* log = nullptr;
    QPushButton* run = nullptr;
    QPushButton* end = nullptr;
    std::unique_ptr<CommandLanguage> language;
};
CommandWindowParts buildCommandWindow(QWidget* window, QWidget* commandBox, CommandLanguage::Opener opener);

// "Wiersz poleceń": executes lines of the command language (tools/command_line.h) over the
// program's work areas, each line and its result in the log `line_old`, the lines executed in
// the history `tb_line` (the list of the command box `pole_line`). It opens for whoever gives
// the installation's pass phrase; otherwise the acceptance marker is "END" and the window
// closes at once when shown, having executed nothing.
class com_line final : public ZepWindow {
    Q_OBJECT
public:
    // `opener` opens a table for USE; empty: a table of the data folder's container.
    explicit com_line(QWidget* parent = nullptr, CommandLanguage::Opener opener = {});

    QString marker() const { return m_marker; }
    bool accepted() const { return m_marker == QStringLiteral("OK"); }
    const QStringList& tb_line() const { return m_history; }
    int lp() const { return m_count; }

    // "Wykonaj": the command box's text.
    void execute();

    // Asks the administrator for the phrase of an installation that has none (tests replace
    // it); true when one was stored.
    static std::function<bool(const QString& startFolder)> phraseSetter;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_line = nullptr;
    QPlainTextEdit* m_log = nullptr;
    std::unique_ptr<CommandLanguage> m_language;
    QString m_marker = QStringLiteral("OK");
    QStringList m_history;
    int m_count = 0;
};

// The window, modal; nothing when it was refused.
void open_com_line();

// The menu's "Wiersz  polecenia": while the main window is open it only asks for the windows to
// be closed first (the command window starts and ends by closing every table, which that window
// works on); otherwise it goes through comm_line() (every table closed before and after).
void wiersz_polecenia();

} // namespace zep
