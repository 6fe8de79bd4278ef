/*
 * Starts another program through QProcess and waits for its end, behind a runner that can be
 * swapped: each call of programRunner() gives the installed runner, or else the one QProcess
 * runner kept in a function-local static.
 */
#include "shared/lib/program_runner.h"

#include <QProcess>

namespace zep {
namespace {

class ProcessRunner final : public ProgramRunner {
public:
    int run(const QString& program, const QStringList& arguments) override
    {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start();
        if (!process.waitForStarted())
            return -1;
        // The -1 lifts QProcess's default limit of 30 seconds, so a long job is waited out.
        process.waitForFinished(-1);
        if (process.exitStatus() != QProcess::NormalExit)
            return -1;
        return process.exitCode();
    }
};

ProgramRunner* g_runner = nullptr;

} // namespace

ProgramRunner& programRunner()
{
    static ProcessRunner processRunner;
    return g_runner ? *g_runner : processRunner;
}

void setProgramRunner(ProgramRunner* runner)
{
    // The pointer is not owned: the installed runner must stay alive until another one, or
    // nullptr, replaces it.
    g_runner = runner;
}

int RecordingRunner::run(const QString& program, const QStringList& arguments)
{
    calls.push_back({program, arguments});
    if (onRun)
        onRun(calls.back());
    return exitCode;
}

} // namespace zep
