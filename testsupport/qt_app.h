#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QWidget>

namespace zep::testing {

// The one QApplication of a test binary, created on first use (offscreen in CI).
inline QApplication& testApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *app;
    static int argc = 1;
    static char name[] = "zep_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: widgets and statics of the tests may outlive main(), and a
    // QApplication torn down under them crashes the exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Types `text` into `widget` as the keyboard would, one key press and release a character,
// Polish letters included.
inline void typeText(QWidget* widget, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

} // namespace zep::testing
