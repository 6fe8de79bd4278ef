#pragma once

#include <QString>

#include <functional>

// The windows of the suite-shared tools that the shell's windows open. The tools lie above the
// shell, so the application sets these at start-up; while one is empty, its window is not in
// the program and the shell says so instead of opening it.

namespace zep {

struct ShellToolTargets {
    std::function<void()> wiersz_polecenia; // the menu's "Wiersz  polecenia"
    std::function<void()> game1;            // "Biorytmy"
    std::function<void()> game2;            // "Powinowactwa"
    std::function<void(const QString& key)> joq_help; // the help viewer on one topic
};

ShellToolTargets& shellToolTargets();

} // namespace zep
