#pragma once

#include "shared/store/status.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <stdexcept>

namespace zep {

// A run-time error as the global handler receives it: the runtime's error number, its message,
// the text of the failing statement, the procedure that ran it and its line. Code throws it
// where the runtime would raise an error; the event loop (ZepApplication) and runGuarded()
// hand it to P_ErrHandle.
class ZepError : public std::runtime_error {
public:
    ZepError(int number, const QString& message, const QString& statement = QString(),
             const QString& procedure = QString(), int line = 0);
    // The procedure and line taken from the place of the call.
    static ZepError at(int number, const QString& message, const QString& statement = QString(),
                       std::source_location where = std::source_location::current());

    int number() const { return m_number; }
    const QString& message() const { return m_message; }
    const QString& statement() const { return m_statement; }
    const QString& procedure() const { return m_procedure; }
    int line() const { return m_line; }

private:
    int m_number;
    QString m_message;
    QString m_statement;
    QString m_procedure;
    int m_line;
};

// Numbers the handler gives to failures that carry no runtime number of their own.
inline constexpr int kErrVariableNotFound = 12; // a public variable that is not declared
inline constexpr int kErrOutOfMemory = 43;
inline constexpr int kErrUnexpected = 1098;     // any other exception ("user-defined error")

// What the code that met the error does next: go on with the next statement (the failing one
// had no effect), run the failing statement again (a read-only file), or stop: the reaction
// ended the program's work.
enum class ErrAction { Resume, Retry, Ended };

// The table engine steps of the repair of a damaged table (`napraw`). Paths are local paths.
class TableRepairer {
public:
    virtual ~TableRepairer() = default;
    virtual void closeAll() = 0;                   // close all databases
    virtual void setHeaderCheck(bool on) = 0;      // the header consistency check on opening
    // Opens `table` exclusively and copies its records (deleted ones are hidden) into the new
    // table `backup`; the number of records copied, nullopt when the table could not be opened
    // exclusively or the copy could not be written.
    virtual std::optional<long long> copyToBackup(const QString& table, const QString& backup) = 0;
    // The records of `backup` as read back from the disk; nullopt when it cannot be read.
    virtual std::optional<long long> countRecords(const QString& backup) = 0;
    // Opens `table` exclusively, removes all records, packs and closes.
    virtual bool emptyTable(const QString& table) = 0;
    // Opens `table` exclusively, packs, appends every record of `backup` and closes.
    virtual bool appendBack(const QString& table, const QString& backup) = 0;
};

// What the handler's reactions that end or reset the program do; the start-up wires them to the
// application, tests observe them. Unset members do nothing, except `now` (the system clock).
struct ErrHooks {
    std::function<void()> quit;          // end the program
    std::function<void()> endEventLoop;  // the catch-all: stop event processing
    std::function<void()> closeAll;      // the catch-all: close every table, database and file
    std::function<void()> releaseAll;    // the catch-all: release menus and the program's windows
    std::function<QDateTime()> now;      // the clock of the detail block and the backup names
    TableRepairer* repairer = nullptr;   // the engine behind `napraw`; none: no repair possible
};
ErrHooks& errHooks();

// Installs the handler; declares those of its public variables that are not declared yet
// (`glob_err` true, `glob_file` "", `glob_elp` 0, `err_info` "", `rep_this` false,
// `glob_er_ops` "", `glob_out` true). The catch-all removes it again.
void installErrHandle();
void removeErrHandle();
bool errHandleInstalled();

// The global handler: reacts by number (see the table in errhandle.cpp) through the dialog port
// and the public variables.
ErrAction P_ErrHandle(int number, const QString& message, const QString& statement,
                      const QString& procedure, int line);
ErrAction P_ErrHandle(const ZepError& error);

// The way every error reaches the handler: P_ErrHandle while it is installed; once removed,
// the error is only written to the diagnostic output and the work is taken as ended.
ErrAction handleError(const ZepError& error);

// The error an exception stands for (a ZepError as it is; an undeclared variable, lack of
// memory and anything else get the numbers above).
ZepError toZepError(const std::exception& e);

// Runs `statement`; a ZepError goes to the handler, and the statement runs again as long as the
// handler asks for it. True when the statement ran to its end.
bool runGuarded(const std::function<void()>& statement);

// The runtime number the handler knows for a store code.
int errorNumber(store::Code code);
// Hands a failed store status to the handler; Resume for success. For a damaged table the
// message is made to name the table between apostrophes, as the repair expects, when it does
// not already: `file`, else the first name in double quotes of the status's message.
ErrAction reportStatus(const store::Status& status, const QString& file = QString(),
                       const QString& statement = QString(), const QString& procedure = QString(),
                       int line = 0);

// The detail block appended to the handler's messages (begins with CR, lines separated by CR).
QString errDetailBlock(int number, const QString& message, const QString& statement,
                       const QString& procedure, int line);

// Repairs the table named between the first two apostrophes of `message` with a backup copy.
void napraw(const QString& message);

void err_fix(int number, const QString& message);
void blokada();
void bldbf(const QString& file);

} // namespace zep
