/*
 * Keeps the pointer behind which the program's dialogs sit, and the scripted port that serves
 * while that pointer is null. Scripted calls record themselves in `shown` first, then take a
 * queued answer if there is one.
 */
#include "shared/lib/dialog_port.h"

namespace zep {

namespace {
DialogPort* g_port = nullptr;
} // namespace

DialogPort& dialogs()
{
    // One instance lasts for the whole run, so its records survive a port being installed and
    // removed.
    static ScriptedDialogs fallback;
    return g_port ? *g_port : fallback;
}

void setDialogs(DialogPort* port)
{
    // Just the address is kept: the caller owns the port and must reset this before destroying it.
    g_port = port;
}

Answer ScriptedDialogs::message(const QString& text, const QString& title, int type, int timeoutMs)
{
    shown.push_back({Shown::Kind::Message, text, title, type, timeoutMs});
    if (answers.empty())
        return timeoutMs > 0 ? Answer::TimedOut : Answer::Ok;
    Answer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedDialogs::wait(const QString& text, int timeoutMs)
{
    shown.push_back({Shown::Kind::Wait, text, QString(), 0, timeoutMs});
}

void ScriptedDialogs::waitClear()
{
    shown.push_back({Shown::Kind::WaitClear, QString(), QString(), 0, 0});
}

QString ScriptedDialogs::chooseFolder(const QString& title, const QString& startFolder)
{
    shown.push_back({Shown::Kind::Folder, startFolder, title, 0, 0});
    if (folders.empty())
        return QString();
    QString f = folders.front();
    folders.pop_front();
    return f;
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : shown)
        if (s.kind == Shown::Kind::Message)
            out << s.text;
    return out;
}

} // namespace zep
