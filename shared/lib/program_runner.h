#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// Running another program of the suite (the fiscal communication program, the label
// program) and waiting for its end. The program gets its arguments as a list, never through
// a shell, so a printer name or a file name with quotes and blanks reaches it unchanged and
// cannot change what is run. Tests install a recording double.

namespace zep {

class ProgramRunner {
public:
    virtual ~ProgramRunner() = default;
    // Runs `program` with `arguments` and waits for it; its exit code, -1 when it could not
    // be started or did not end normally.
    virtual int run(const QString& program, const QStringList& arguments) = 0;
};

// The runner in force: a QProcess one unless a test installed another.
ProgramRunner& programRunner();
void setProgramRunner(ProgramRunner* runner); // nullptr: back to the QProcess runner

// Records each call and answers with `exitCode`; `onRun` (when set) runs in place of the
// program, so a test can play the program's part (answer in its command file ...).
class RecordingRunner : public ProgramRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
    };
    int run(const QString& program, const QStringList& arguments) override;

    std::vector<Call> calls;
    int exitCode = 0;
    std::function<void(const Call&)> onRun;
};

class ScopedRecordingRunner : public RecordingRunner {
public:
    ScopedRecordingRunner() { setProgramRunner(this); }
    ~ScopedRecordingRunner() override { setProgramRunner(nullptr); }
};

} // namespace zep
