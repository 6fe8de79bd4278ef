#pragma once

#include <QApplication>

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

} // namespace zep::testing
