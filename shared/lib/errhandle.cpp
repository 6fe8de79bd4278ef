/*
 * Turns run-time errors into fixed reactions: a dialog, a flag in a public variable, a table
 * repair or the end of the program's work. A ZepError caught by runGuarded and a failed status
 * given to reportStatus both pass through handleError to P_ErrHandle, which looks the number up in
 * kRows and runs the matching reaction, or catchAll when no row fits. The returned ErrAction tells
 * the caller how to go on. Reactions share the public variables and errHooks, so installErrHandle
 * and the wiring of the hooks belong before the first error.
 */
#include "shared/lib/errhandle.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cmath>
#include <new>

namespace zep {

namespace {

const QString CR = QStringLiteral("\r");
constexpr int kExclamation = 48;
constexpr int kYesNo = 4;

bool g_installed = false;

// ---- public variables the handler works on ----------------------------------------------

QString textVar(const char* name)
{
    // A variable that is absent or holds another type reads as empty text, so a reaction can build
    // its message whatever state the public variables are in.
    const PubValue* v = pub().find(QString::fromLatin1(name));
    const QString* t = v ? std::get_if<QString>(v) : nullptr;
    return t ? *t : QString();
}

double numberVar(const char* name)
{
    const PubValue* v = pub().find(QString::fromLatin1(name));
    const double* n = v ? std::get_if<double>(v) : nullptr;
    return n ? *n : 0.0;
}

bool logicalVar(const char* name, bool fallback)
{
    // The caller picks the value for an absent or non-logical variable; P_ErrHandle passes true,
    // so a missing `glob_err` counts as guard on.
    const PubValue* v = pub().find(QString::fromLatin1(name));
    const bool* b = v ? std::get_if<bool>(v) : nullptr;
    return b ? *b : fallback;
}

void put(const char* name, const PubValue& value)
{
    const QString n = QString::fromLatin1(name);
    // When the assignment is refused, the variable is declared with the value instead, so a
    // reaction's flag is not lost.
    if (!pub().set(n, value))
        pub().declare(n, value);
}

void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

QDateTime now()
{
    return errHooks().now ? errHooks().now() : QDateTime::currentDateTime();
}

// ---- the reactions ------------------------------------------------------------------------

struct Failure {
    int number;
    // The texts are references to P_ErrHandle's arguments and are valid just while the reaction
    // runs; a reaction that keeps them for later must copy them.
    const QString& message;
    const QString& statement;
    const QString& procedure;
    int line;

    QString detail() const { return errDetailBlock(number, message, statement, procedure, line); }
};

using Reaction = ErrAction (*)(const Failure&);

ErrAction nothing(const Failure&)
{
    // Resume without a dialog drops the failing statement silently; the caller has to notice the
    // missing effect itself.
    return ErrAction::Resume;
}

ErrAction raiseRepairFlag(const Failure&)
{
    // The user sees nothing: code that needs to know about the fault tests `rep_this` afterwards.
    // No reaction turns it back to false, so whoever tests it must also clear it.
    put("rep_this", true);
    return ErrAction::Resume;
}

ErrAction aliasInUse(const Failure&)
{
    // `glob_elp` counts the clashes. Starting from 0, the first ten raise it to 10 without a word;
    // the eleventh finds 10 > 9 and shows the message. The counter then stays at 10, so later
    // clashes show it too until other code lowers the value.
    const double clashes = numberVar("glob_elp");
    if (clashes > 9)
        dialogs().message(QStringLiteral("Błąd wywołania - zgłoś autorowi (") + textVar("err_info") +
                              u'/' + textVar("glob_file") + u')',
                          QStringLiteral("Sugeruję ponowne uruchomienie programu..."), 0, 4000);
    else
        put("glob_elp", clashes + 1);
    return ErrAction::Resume;
}

ErrAction missingOperand(const Failure&)
{
    // The message must come before the assignment: it shows what the failing code left in
    // `glob_er_ops`, which the next line overwrites with the mark that error 1231 happened.
    dialogs().message(QStringLiteral("Error: 1231 > ") + textVar("glob_er_ops"), QString(), 0, 0);
    put("glob_er_ops", QStringLiteral("error 1231"));
    return ErrAction::Resume;
}

ErrAction fileInUseByAnother(const Failure&)
{
    dialogs().message(QStringLiteral("Niestety nie udało się, spróbuj ponownie za kilka sekund..."),
                      QStringLiteral("Przykro mi..."), 0, 4000);
    return ErrAction::Resume;
}

ErrAction tableDamaged(const Failure& f)
{
    napraw(f.message);
    dialogs().message(QStringLiteral("Teraz program zostanie zamknięty - uruchom go ponownie..."),
                      QStringLiteral("Zamykanie po awarii..."), 0, 4000);
    // The program ends whatever the repair did: the damaged table may still be open elsewhere.
    call(errHooks().quit);
    return ErrAction::Ended;
}

ErrAction formInDesignMode(const Failure& f)
{
    dialogs().message(QStringLiteral("Error number: ") + f.message + CR +
                          QStringLiteral("A form cannot simultaneously be open in design mode and "
                                         "running.") +
                          f.detail(),
                      QString(), kExclamation, 0);
    return ErrAction::Resume;
}

ErrAction cannotOpenTable(const Failure&)
{
    // The wait window does not hold up the program, so work resumes at once while the text stays
    // for a second. The table name comes from `glob_file`, which the opening code has to set
    // before it tries.
    dialogs().wait(QStringLiteral("Nie mogę otworzyć tabeli: [") + textVar("glob_file") + u']', 1000);
    return ErrAction::Resume;
}

ErrAction outFlag(const Failure&)
{
    // False is the whole report of this error. The variable starts as true and no reaction sets it
    // back, so code relying on it sets it to true before the risky statement.
    put("glob_out", false);
    return ErrAction::Resume;
}

ErrAction badSpreadsheet(const Failure&)
{
    dialogs().message(QStringLiteral("Plik XLS ma błędny format - nie można go wczytać..."),
                      QStringLiteral("Nic z tego..."), 0, 4000);
    return ErrAction::Resume;
}

// A number too wide for its field: the statement did not store it, and a lost value must not
// go unnoticed.
ErrAction numericOverflow(const Failure& f)
{
    dialogs().message(QStringLiteral("Liczba nie mieści się w polu - wartość nie została "
                                     "zapisana...") +
                          CR + f.message + f.detail(),
                      QStringLiteral("Są problemy..."), kExclamation, 0);
    return ErrAction::Resume;
}

// A missing or mismatched index leaves lookups and orders wrong until it is rebuilt.
ErrAction indexFault(const Failure& f)
{
    dialogs().message(QStringLiteral("Indeks tabeli nie zgadza się z tabelą albo go brak - "
                                     "skorzystaj z opcji 'Pliki indeksowe'...") +
                          CR + f.message,
                      QStringLiteral("Są problemy..."), kExclamation, 4000);
    return ErrAction::Resume;
}

ErrAction minorFault(const Failure&)
{
    dialogs().message(QStringLiteral("Drobny błąd ale chyba bez znaczenia..."),
                      QStringLiteral("Są problemy..."), 0, 4000);
    return ErrAction::Resume;
}

ErrAction cannotCreateFile(const Failure&)
{
    dialogs().message(QStringLiteral("Nie mogę utworzyć pliku, prawdopodobnie już istnieje i nie "
                                     "jest dostępny..."),
                      QStringLiteral("Są problemy..."), 0, 4000);
    return ErrAction::Resume;
}

ErrAction readOnlyFile(const Failure& f)
{
    // This is the one reaction that returns Retry, which makes runGuarded run the statement again.
    // The box has no timeout, so the user can change the file's access before answering OK.
    dialogs().message(QStringLiteral("Error number: ") + f.message + CR +
                          QStringLiteral("Jeden z plików jest 'tylko do odczytu'") + CR +
                          QStringLiteral("Upewnij się, czy masz pełny dostęp do plików.") +
                          f.detail(),
                      QString(), kExclamation, 0);
    return ErrAction::Retry;
}

ErrAction catchAll(const Failure& f)
{
    dialogs().message(QStringLiteral("Error number: ") + QString::number(f.number) + CR +
                          f.message + f.detail(),
                      QStringLiteral("Uruchom program ponownie..."), 0, 9000);
    // Work cannot go on: the runtime's own handling takes over, and everything is closed and
    // released so that the user starts the program again.
    removeErrHandle();
    // The handler is already removed here, so an error that reaches handleError during the
    // clean-up is logged instead of entering this reaction again. The hooks run from the event
    // loop to the tables to the windows, and the public variables go last, after the hooks that
    // might still read them.
    call(errHooks().endEventLoop);
    call(errHooks().closeAll);
    call(errHooks().releaseAll);
    pub().releaseAll();
    return ErrAction::Ended;
}

enum class Needs { Any, GuardOff, GuardOn }; // the state of `glob_err` a row requires

// A row ties an error number to its reaction, optionally for one state of `glob_err`. A number may
// have several rows, as 3 does with one for each state.
struct Row {
    int number;
    Needs needs;
    Reaction react;
};

// Tested in order; the first row whose number and condition match decides.
const Row kRows[] = {
    {24, Needs::Any, aliasInUse},
    {1231, Needs::Any, missingOperand},
    {108, Needs::Any, fileInUseByAnother},
    {109, Needs::Any, nothing},           // record in use by another user: the lock test says it
    {1924, Needs::Any, nothing},
    {2091, Needs::Any, tableDamaged},
    {3, Needs::GuardOn, formInDesignMode},
    {3, Needs::GuardOff, nothing},
    {1429, Needs::Any, nothing},
    {1683, Needs::Any, nothing},
    {1705, Needs::Any, cannotOpenTable},
    {1723, Needs::Any, outFlag},
    {1661, Needs::GuardOn, badSpreadsheet},
    {39, Needs::GuardOn, numericOverflow},
    {1558, Needs::GuardOn, nothing},
    {202, Needs::GuardOn, nothing},
    {3833, Needs::Any, minorFault},
    {1561, Needs::GuardOn, raiseRepairFlag},
    {2066, Needs::GuardOn, raiseRepairFlag},
    {1976, Needs::GuardOn, raiseRepairFlag},
    {41, Needs::Any, raiseRepairFlag},
    {1426, Needs::Any, cannotCreateFile},
    {1550, Needs::Any, raiseRepairFlag},
    {1552, Needs::Any, raiseRepairFlag},
    {1522, Needs::Any, raiseRepairFlag},
    {1, Needs::Any, raiseRepairFlag},
    {1951, Needs::Any, nothing},
    {1718, Needs::Any, readOnlyFile},
    {1733, Needs::Any, nothing},
    {1881, Needs::Any, nothing},
    {4277, Needs::Any, nothing},
    {1929, Needs::Any, nothing},
    {1707, Needs::Any, indexFault},
    {114, Needs::Any, indexFault},
};

// Returns the text between the first two apostrophes: in "Table 'abc.dbf' has" they stand at 6 and
// 14, so mid(7, 7) gives abc.dbf. With fewer than two apostrophes, or nothing between them, the
// result is empty, which callers take as no name.
QString quotedFileName(const QString& message)
{
    const qsizetype first = message.indexOf(u'\'');
    const qsizetype second = first < 0 ? -1 : message.indexOf(u'\'', first + 1);
    return second < 0 ? QString() : message.mid(first + 1, second - first - 1);
}

} // namespace

// ---- ZepError -------------------------------------------------------------------------------

ZepError::ZepError(int number, const QString& message, const QString& statement,
                   const QString& procedure, int line)
    : std::runtime_error(message.toStdString()), m_number(number), m_message(message),
      m_statement(statement), m_procedure(procedure), m_line(line)
{
}

ZepError ZepError::at(int number, const QString& message, const QString& statement,
                      std::source_location where)
{
    // `where` is a default argument, so it is evaluated at the call and names the calling
    // function. A helper that wraps this method has to pass its own caller's location on, or the
    // helper itself is reported.
    return ZepError(number, message, statement, QString::fromUtf8(where.function_name()),
                    int(where.line()));
}

ZepError toZepError(const std::exception& e)
{
    if (const auto* z = dynamic_cast<const ZepError*>(&e))
        return *z;
    if (dynamic_cast<const PublicVars::UndeclaredVariable*>(&e))
        return ZepError(kErrVariableNotFound, QString::fromUtf8(e.what()));
    if (dynamic_cast<const std::bad_alloc*>(&e))
        return ZepError(kErrOutOfMemory, QStringLiteral("There is not enough memory"));
    return ZepError(kErrUnexpected, QString::fromUtf8(e.what()));
}

// ---- the handler ----------------------------------------------------------------------------

ErrHooks& errHooks()
{
    // Every caller gets this same object, so hooks set at start-up are the ones the reactions call
    // later.
    static ErrHooks hooks;
    return hooks;
}

void installErrHandle()
{
    // The type of each start value matters: `glob_elp` is 0.0 because numberVar accepts a double
    // and would read any other type as 0.
    const struct {
        const char* name;
        PubValue start;
    } vars[] = {
        {"glob_err", true},           {"glob_file", QString()},   {"glob_elp", 0.0},
        {"err_info", QString()},      {"rep_this", false},        {"glob_er_ops", QString()},
        {"glob_out", true},
    };
    // Variables that exist already keep their values, so installing again resets neither the clash
    // counter nor the flags.
    for (const auto& v : vars)
        if (!pub().declared(QString::fromLatin1(v.name)))
            pub().declare(QString::fromLatin1(v.name), v.start);
    g_installed = true;
}

void removeErrHandle()
{
    g_installed = false;
}

bool errHandleInstalled()
{
    return g_installed;
}

ErrAction P_ErrHandle(int number, const QString& message, const QString& statement,
                      const QString& procedure, int line)
{
    const Failure f{number, message, statement, procedure, line};
    // The guard is read once, before the search, so all rows are tested against the same state.
    const bool guardOn = logicalVar("glob_err", true);
    for (const Row& row : kRows) {
        // Error 3 with the guard on stops at formInDesignMode; with it off that row is skipped and
        // the next one does nothing. Error 39 with the guard off fits no row and falls to
        // catchAll, so a GuardOn row without a GuardOff partner means that the program's work ends
        // when the guard is off.
        if (row.number != number)
            continue;
        if ((row.needs == Needs::GuardOn && !guardOn) || (row.needs == Needs::GuardOff && guardOn))
            continue;
        return row.react(f);
    }
    return catchAll(f);
}

ErrAction P_ErrHandle(const ZepError& e)
{
    return P_ErrHandle(e.number(), e.message(), e.statement(), e.procedure(), e.line());
}

ErrAction handleError(const ZepError& e)
{
    // Without the handler there is no dialog and no retry: Ended makes runGuarded return false
    // after the first failure.
    if (g_installed)
        return P_ErrHandle(e);
    qCritical("Error %d: %s (%s, line %d)", e.number(), qPrintable(e.message()),
              qPrintable(e.procedure()), e.line());
    return ErrAction::Ended;
}

bool runGuarded(const std::function<void()>& statement)
{
    // The statement may run several times, so it must bear repeating from its beginning after a
    // partial run. Exceptions other than ZepError are not caught here and pass to the caller.
    // False covers both Resume and Ended; a caller that must tell them apart has to use
    // handleError itself.
    for (;;) {
        try {
            statement();
            return true;
        } catch (const ZepError& e) {
            if (handleError(e) != ErrAction::Retry)
                return false;
        }
    }
}

int errorNumber(store::Code code)
{
    using store::Code;
    // The chosen number decides the reaction through kRows: RecordLocked becomes 109 and passes
    // silently, TableCorrupt becomes 2091 and starts the repair. A store code that comes through
    // the default needs a row of its own, or it ends in catchAll.
    switch (code) {
    case Code::None: return 0;
    case Code::FileNotFound: return 1;
    case Code::FileAccessDenied: return 1705;
    case Code::TableCorrupt: return 2091;
    case Code::MemoCorrupt: return 41;
    case Code::IndexMismatch: return 114;
    case Code::IndexMissing: return 1707;
    case Code::RecordLocked: return 109;
    case Code::FileLocked: return 108;
    case Code::NumericOverflow: return 39;
    case Code::AliasInUse: return 24;
    case Code::FileInUse: return 3;
    case Code::IndexTagNotFound: return 1683;
    default:
        // The other codes carry the runtime's number themselves.
        return static_cast<int>(code);
    }
}

ErrAction reportStatus(const store::Status& status, const QString& file, const QString& statement,
                       const QString& procedure, int line)
{
    // Success leaves before anything is built, so callers can pass each status here without
    // testing it first.
    if (status.isOk())
        return ErrAction::Resume;
    QString message = QString::fromStdString(status.message());
    // With no `file` given, a message like: Table "kl.dbf" is damaged, yields kl.dbf and becomes:
    // Table 'kl.dbf' has become corrupted, followed by the old text. The name is put in front
    // because quotedFileName reads the first pair of apostrophes.
    if (status.code() == store::Code::TableCorrupt && quotedFileName(message).isEmpty()) {
        // The repair finds the table between apostrophes; the engine quotes it in double
        // quotes.
        QString name = file;
        if (name.isEmpty()) {
            const qsizetype first = message.indexOf(u'"');
            const qsizetype second = first < 0 ? -1 : message.indexOf(u'"', first + 1);
            // This rejects a missing quote, where `second` is -1, as well as an empty pair, where
            // `second` is `first` + 1. The message then stays as it was, and the repair will
            // report that no table is named.
            if (second > first + 1)
                name = message.mid(first + 1, second - first - 1);
        }
        if (!name.isEmpty())
            message = QStringLiteral("Table '") + name +
                      QStringLiteral("' has become corrupted. ") + message;
    }
    return handleError(ZepError(errorNumber(status.code()), message, statement, procedure, line));
}

QString errDetailBlock(int number, const QString& message, const QString& statement,
                       const QString& procedure, int line)
{
    const QString rule(25, u'-');
    // The time comes from now(), so a clock set in errHooks makes the block repeatable. The
    // leading CR lets callers append the block directly to a message.
    return CR + rule + CR + now().toString(QStringLiteral("yyyy.MM.dd HH:mm:ss")) + CR +
           QStringLiteral("Belton-ZEP v.1.13 2017.03.14") + CR + rule + CR +
           QStringLiteral("Numer błędu: ") + QString::number(number) + CR +
           QStringLiteral("Opis błędu: ") + message + CR + QStringLiteral("Linia kodu: ") +
           statement + CR + QStringLiteral("Numer linii błędu: ") + QString::number(line) + CR +
           QStringLiteral("Procedura programu: ") + procedure;
}

// ---- repair of a damaged table --------------------------------------------------------------

void napraw(const QString& message)
{
    const Answer answer = dialogs().message(
        QStringLiteral("Prawdopodobnie poważne uszkodzenie jednej z tabel bazy danych - czy mam "
                       "spróbować dokonać naprawy? Bez tego i tak nie da się pracować...") +
            CR + CR + message + CR + CR +
            QStringLiteral("Jeśli nie masz w tej chwili wyłączności na dostęp do tej tabeli to "
                           "odpowiedz 'NIE' i spróbuj ponownie, po uzyskaniu go..."),
        QStringLiteral("Wymagany wyłączny dostęp do bazy danych i zapas miejsca na dysku w celu "
                       "zrobienia kopii zapasowej uszkodzonej tabeli..."),
        kYesNo, 0);
    // Anything but Yes leaves the table alone. A scripted port with an empty queue answers Ok, so
    // a test of the repair has to queue Yes first.
    if (answer != Answer::Yes)
        return;

    QString name = quotedFileName(message);
    // The name is taken relative to the local path. This test comes before any step that changes
    // state, so leaving here needs no clean-up.
    if (name.isEmpty() || !QFileInfo::exists(localPath(name))) {
        dialogs().message(QStringLiteral("Brak wskazanej tabeli... Skontaktuj się z autorem "
                                         "programu..."),
                          QStringLiteral("Nic z tego..."), 0, 4000);
        return;
    }
    // The window has no timeout and stays until waitClear below; a new early return after this
    // line would have to clear it too.
    dialogs().wait(QStringLiteral("C Z E K A J . . . trwa synchronizacja danych"));

    // An index or memo file names its table.
    const QString ext = name.right(3).toUpper();
    // The case of the extension does not matter: kl.cdx and KL.CDX both lead to the table, as
    // kl.DBF and KL.DBF.
    if (ext == u"CDX" || ext == u"FPT")
        name = name.left(name.size() - 3) + QStringLiteral("DBF");
    const QString table = localPath(name);

    // The backup is named after the seconds since midnight, rounded and cut to the last four
    // digits. At 14:30:15 that is 52215, padded to 0000052215 and cut to 2215, so kl.dbf is copied
    // to kl_2215. At 00:00:07 the padding gives 0007, which keeps the suffix four digits long.
    const qint64 seconds = std::llround(now().time().msecsSinceStartOfDay() / 1000.0);
    const QString backup =
        name.left(name.size() - 4) + u'_' + QStringLiteral("%1").arg(seconds, 10, 10, QChar(u'0')).right(4);
    // `backup` has no extension and is the name shown to the user; the file takes the last four
    // characters of the table's path, dot included.
    const QString backupFile = localPath(backup) + table.right(4);

    const PubValue* openMode = pub().find(QStringLiteral("glob_open"));
    // The value is copied because `openMode` points at the variable that the next assignment
    // changes. If the variable does not exist, nothing is saved and nothing is restored at the
    // end.
    const std::optional<PubValue> savedOpen =
        openMode ? std::optional<PubValue>(*openMode) : std::nullopt;
    pub().set(QStringLiteral("glob_open"), QStringLiteral("SELECT"));

    TableRepairer* engine = errHooks().repairer;
    // The outcome moves on as steps succeed and selects the closing message. Without an engine it
    // stays Untouched, so the user learns that no copy was made and the table was not changed.
    enum class Outcome { Repaired, Untouched, Unfinished } outcome = Outcome::Untouched;
    if (engine) {
        engine->closeAll();
        // The check is off while the damaged table is opened for copying and emptying, since it
        // could refuse the very header that needs repair.
        engine->setHeaderCheck(false);
        // The original is emptied only once its copy has been read back whole from the disk.
        const std::optional<long long> copied = engine->copyToBackup(table, backupFile);
        const std::optional<long long> inBackup =
            copied ? engine->countRecords(backupFile) : std::nullopt;
        // If 120 records were copied but 119 are read back, the original stays as it is. An empty
        // table passes with 0 and 0.
        if (copied && inBackup && *inBackup == *copied) {
            // Set before emptyTable, because a failure from here on may leave the original
            // changed, and the message must then point the user to the backup.
            outcome = Outcome::Unfinished;
            if (engine->emptyTable(table)) {
                // The emptied table is opened with the check on again, so appendBack works under
                // the normal rules.
                engine->setHeaderCheck(true);
                if (engine->appendBack(table, backupFile))
                    outcome = Outcome::Repaired;
            }
        }
        // Covers the paths that did not reach the switch above: a failed copy, differing counts or
        // a table that could not be emptied.
        engine->setHeaderCheck(true);
    }

    dialogs().waitClear();
    // The success message closes by itself after 10 seconds, while both failures wait for the
    // user, who has to know the state of the table.
    switch (outcome) {
    case Outcome::Repaired:
        dialogs().message(QStringLiteral("Plik: ") + name +
                              QStringLiteral(" został naprawiony, kopia dostępna jest w pliku: ") +
                              backup,
                          QStringLiteral("Gotowe..."), 0, 10000);
        break;
    case Outcome::Untouched:
        dialogs().message(QStringLiteral("Nie udało się zrobić kopii zapasowej pliku: ") + name +
                              QStringLiteral(" - tabela nie została zmieniona..."),
                          QStringLiteral("Nic z tego..."), kExclamation, 0);
        break;
    case Outcome::Unfinished:
        dialogs().message(QStringLiteral("Naprawa pliku: ") + name +
                              QStringLiteral(" nie powiodła się, kopia dostępna jest w pliku: ") +
                              backup,
                          QStringLiteral("Nic z tego..."), kExclamation, 0);
        break;
    }
    // Puts back the open mode that the repair replaced with SELECT, whichever way it ended.
    if (savedOpen)
        pub().set(QStringLiteral("glob_open"), *savedOpen);
}

// ---- small message routines -----------------------------------------------------------------

void err_fix(int number, const QString& message)
{
    // The two lock cases get fixed texts and ignore `message`; other numbers show the given
    // message with advice added. The number itself is not displayed, and the caller gets no
    // result.
    QString text;
    if (number == 108)
        text = QStringLiteral("File cannot be locked.Try again later...");
    else if (number == 109 || number == 130)
        text = QStringLiteral("Record cannot be locked.Try again later.");
    else
        text = message + QStringLiteral(" See your system administrator.");
    dialogs().message(text, QStringLiteral("Error!"), kExclamation, 0);
}

void blokada()
{
    // The notice itself stands in the title and the text holds just the key prompt, so a port that
    // hides titles would lose the meaning.
    dialogs().message(QStringLiteral("Wciśnij ENTER ..."),
                      QStringLiteral("OPCJA CHWILOWO NIEDOSTĘPNA !!!"), 0, 5000);
}

void bldbf(const QString& file)
{
    dialogs().message(QStringLiteral("Wciśnij ENTER a potem uruchom program ponownie..."),
                      QStringLiteral("BRAK DOSTĘPU DO PLIKU: ") + file, 0, 0);
    // Runs after the user has answered, since the box has no timeout. With no quit hook set,
    // control returns to the caller, which must not assume that the program has ended.
    call(errHooks().quit);
}

} // namespace zep
