#pragma once

#include "shared/ui/zep_window.h"
#include "tools/command_line.h"

#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTimer;

// The suite's class library of small windows.
namespace zep::comm_lib {

// The base of the small windows: a window of its own on the desktop, centred, always on top,
// captioned "..." until its creator sets a caption.
class maly_form : public ZepWindow {
    Q_OBJECT
public:
    explicit maly_form(QWidget* parent = nullptr);
};

// One grid (`Grid1`); what it shows is its creator's affair.
class hist_zam final : public maly_form {
    Q_OBJECT
public:
    explicit hist_zam(QWidget* parent = nullptr);
    QTableView* grid() const { return m_grid; }

private:
    QTableView* m_grid = nullptr;
};

// A short message: the read-only `pole_info`; Esc or Enter closes it, and `Timer1` closes it
// 6 seconds after it was created.
class short_info final : public maly_form {
    Q_OBJECT
public:
    explicit short_info(const QString& text, QWidget* parent = nullptr);
    QTimer* timer() const { return m_timer; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPlainTextEdit* m_info = nullptr;
    QTimer* m_timer = nullptr;
};

// The older form of the command window: "Wiersz poleceń" on the desktop, with a plain text
// box `pole_line` and no history. Its opening closes every table and database and asks for
// the command window's pass phrase; refused, its acceptance marker is "END" and it closes when
// shown. "Wykonaj" (`bt_ok`) writes the line into the read-only log `line_old`, a line break
// before it, runs it, writes the result, and gives the text box the focus again; "Koniec"
// (`bt_end`) and Esc close it, and its closing closes every table and database again.
class comm_line final : public maly_form {
    Q_OBJECT
public:
    // `opener` opens a table for USE; empty: a table of the data folder's container.
    explicit comm_line(QWidget* parent = nullptr, CommandLanguage::Opener opener = {});
    ~comm_line() override;

    QString marker() const { return m_marker; }
    bool accepted() const { return m_marker == QStringLiteral("OK"); }
    void execute();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_log = nullptr;
    std::unique_ptr<CommandLanguage> m_language;
    QString m_marker = QStringLiteral("OK");
};

} // namespace zep::comm_lib
