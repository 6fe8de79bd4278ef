#pragma once

#include "shared/ui/zep_window.h"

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

} // namespace zep::comm_lib
