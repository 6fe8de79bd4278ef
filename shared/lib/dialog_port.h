#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <vector>

namespace zep {

// Every message box, timed message, wait window, question and folder choice goes through the
// one dialog port, so that logic code never touches a widget and tests run modal flows
// headless. The real port (shared/ui) shows Qt dialogs; ScriptedDialogs records what was
// shown and answers from a queue.

// Buttons and icon as xBase's MESSAGEBOX type number composes them (buttons + icon +
// default button): 0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3 Yes/No/Cancel, 4 Yes/No,
// 5 Retry/Cancel; icons 16 stop, 32 question, 48 exclamation, 64 information; default
// button 0, 256, 512.
enum class Answer { TimedOut = -1, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct Shown {
    enum class Kind { Message, Wait, WaitClear, Folder, Input } kind = Kind::Message;
    QString text;
    QString title;
    int type = 0;       // MESSAGEBOX type for messages
    int timeoutMs = 0;  // 0: until answered
};

class DialogPort {
public:
    virtual ~DialogPort() = default;
    // A message box; `timeoutMs` > 0 closes it by itself (the answer is then TimedOut).
    virtual Answer message(const QString& text, const QString& title = QString(), int type = 0,
                           int timeoutMs = 0) = 0;
    // The wait window: shown without waiting (`wait`), removed by `waitClear`. With
    // `timeoutMs` > 0 it goes away by itself after that time.
    virtual void wait(const QString& text, int timeoutMs = 0) = 0;
    virtual void waitClear() = 0;
    // Folder choice; an empty text when the user cancels.
    virtual QString chooseFolder(const QString& title, const QString& startFolder) = 0;
};

// The port in force; the application installs the real one, tests a scripted one.
DialogPort& dialogs();
void setDialogs(DialogPort* port); // nullptr: back to the default (records, answers Ok)

// A port that records what was shown and answers from queues: messages take the next queued
// answer (Ok, or TimedOut for timed messages, when the queue is empty), folder choices the
// next queued folder (empty when none is queued).
class ScriptedDialogs : public DialogPort {
public:
    Answer message(const QString& text, const QString& title, int type, int timeoutMs) override;
    void wait(const QString& text, int timeoutMs) override;
    void waitClear() override;
    QString chooseFolder(const QString& title, const QString& startFolder) override;

    std::vector<Shown> shown;
    std::deque<Answer> answers;
    std::deque<QString> folders;

    // The texts of the messages shown, in order (not the wait windows).
    QStringList messages() const;
};

// Installs a scripted port for the lifetime of the object (tests).
class ScopedScriptedDialogs : public ScriptedDialogs {
public:
    ScopedScriptedDialogs() { setDialogs(this); }
    ~ScopedScriptedDialogs() override { setDialogs(nullptr); }
};

} // namespace zep
