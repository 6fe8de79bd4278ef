#pragma once

#include <QApplication>

namespace zep::bench {

// The one application of the benchmark program, for the benchmarks that open windows
// (offscreen unless QT_QPA_PLATFORM says otherwise); never destroyed.
inline QApplication& app()
{
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *a;
    static int argc = 1;
    static char name[] = "zep_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

} // namespace zep::bench
