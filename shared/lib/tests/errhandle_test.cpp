/*
 * Checks how the error handler reacts to numbered errors: what it shows, which public variables it
 * changes, which hooks it runs and whether work resumes, retries or ends. The fixture swaps real
 * dialogs, clock and shutdown steps for a scripted port, a fixed time and counters, so a test
 * raises an error and then reads what was recorded. Public variables, hooks and the installed
 * handler are shared by the whole process, hence each fixture test sets them up afresh and clears
 * them afterwards. The repair tests add a fake table engine that logs its steps, since there the
 * order of the steps matters as much as the result.
 */
#include "shared/lib/errhandle.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/environment.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace zep;

namespace {

// The handler's texts break lines with a bare carriage return, so an expected string with a line
// feed would not match.
const QString CR = QStringLiteral("\r");
// Two expectations depend on this time: the stamp written out in `detail()` and the `_9696` ending
// of the backup names in the repair tests. Change all of them together.
const QDateTime kClock(QDate(2026, 12, 21), QTime(13, 48, 16));

// Builds the block that the handler appends to its longer messages. The statement, line number and
// procedure are written in here and must agree with the arguments that `fail()` passes, otherwise
// each table row with a detail block fails.
QString detail(int number, const QString& message)
{
    return CR + QString(25, u'-') + CR + "2026.12.21 13:48:16" + CR + "Belton-ZEP v.1.13 2017.03.14" +
           CR + QString(25, u'-') + CR + "Numer błędu: " + QString::number(number) + CR +
           "Opis błędu: " + message + CR + "Linia kodu: USE prac" + CR + "Numer linii błędu: 42" +
           CR + "Procedura programu: OPEN_DBC";
}

// The handler's world: its public variables, a scripted dialog port and hooks that count.
struct HandlerFixture : ::testing::Test {
    // Records in `shown` whatever the handler displays, and gives the replies queued in `answers`
    // to its questions.
    ScopedScriptedDialogs dialogsShown;
    // A hook that never ran has no key here, so comparing the whole map also proves that no
    // unexpected hook was called.
    std::map<std::string, int> calls;

    // Also called by hand for each row of the reaction table, so it must work when the previous
    // error has already removed the handler and released the variables.
    void SetUp() override
    {
        pub().releaseAll();
        installErrHandle();
        pub().declare("glob_open", QStringLiteral("NOSELECT"));
        ErrHooks& h = errHooks();
        // Drops every hook left from before, the table repairer included. A derived fixture must
        // therefore install its own hooks after this method has run.
        h = ErrHooks();
        h.quit = [this] { ++calls["quit"]; };
        h.endEventLoop = [this] { ++calls["endEventLoop"]; };
        h.closeAll = [this] { ++calls["closeAll"]; };
        h.releaseAll = [this] { ++calls["releaseAll"]; };
        h.now = [] { return kClock; };
    }
    void TearDown() override
    {
        // The hooks capture `this`, so they must be replaced before the fixture object is
        // destroyed; a later call would otherwise reach a dead object.
        errHooks() = ErrHooks();
        removeErrHandle();
        pub().releaseAll();
    }
    // Raises an error with a fixed statement, procedure and line. The default message is the same
    // word that the reaction table uses as `msg`, so rows can predict the full text.
    ErrAction fail(int number, const QString& message = QStringLiteral("komunikat"))
    {
        return P_ErrHandle(number, message, "USE prac", "OPEN_DBC", 42);
    }
};

} // namespace

namespace {

// One row of the reaction table: the error and the state of `glob_err` and `glob_elp`, and
// what the handler is expected to show and leave behind.
struct Case {
    int number;
    bool guard;                   // glob_err
    double elp = 0;               // glob_elp before
    // A negative value can serve as the mark for "unchanged" because the counter values used in
    // the table are not negative.
    double elpAfter = -1;         // glob_elp after (-1: unchanged)
    std::vector<Shown> shown;     // what the port shows
    ErrAction action = ErrAction::Resume;
    bool repThis = false;         // rep_this after
    bool out = true;              // glob_out after
    std::map<std::string, int> hooks;

    // The methods below return the row itself, so a row reads as a chain: number and guard first,
    // then only what differs from a silent resume.
    Case(int n, bool g) : number(n), guard(g) {}
    Case& clashes(double before, double after) { elp = before; elpAfter = after; return *this; }
    Case& message(const QString& text, const QString& title, int type, int timeoutMs)
    {
        shown.push_back({Shown::Kind::Message, text, title, type, timeoutMs});
        return *this;
    }
    Case& wait(const QString& text, int timeoutMs)
    {
        shown.push_back({Shown::Kind::Wait, text, QString(), 0, timeoutMs});
        return *this;
    }
    Case& raises() { repThis = true; return *this; }
    Case& clearsOut() { out = false; return *this; }
    Case& retries() { action = ErrAction::Retry; return *this; }
    // The catch-all reaction: one message with the detail block, then the event loop ended, the
    // tables closed and the variables released, once each. `quit` is left out of the map on
    // purpose of the comparison: a call to it would make the row fail.
    Case& endsWork()
    {
        const QString msg = QStringLiteral("komunikat");
        message("Error number: " + QString::number(number) + CR + msg + detail(number, msg),
                "Uruchom program ponownie...", 0, 9000);
        action = ErrAction::Ended;
        hooks = {{"endEventLoop", 1}, {"closeAll", 1}, {"releaseAll", 1}};
        return *this;
    }
};

} // namespace

TEST_F(HandlerFixture, ReactionsByNumber)
{
    const QString msg = QStringLiteral("komunikat");
    const QString indexText = "Indeks tabeli nie zgadza się z tabelą albo go brak - skorzystaj z "
                              "opcji 'Pliki indeksowe'..." + CR + msg;
    // Numbers listed twice, such as 1661, 39 or 1976, show that `glob_err` decides between a
    // tolerated error and the end of work. The rows for 24 follow the clash counter: 3 becomes 4
    // and 9 becomes 10 without a word, while at 10 the message appears and the counter stays at
    // 10.
    const std::vector<Case> cases = {
        Case(24, true).clashes(3, 4),
        Case(24, true).clashes(9, 10),
        Case(24, true).clashes(10, 10).message("Błąd wywołania - zgłoś autorowi (PRAC/Baza ZEP)",
                                               "Sugeruję ponowne uruchomienie programu...", 0,
                                               4000),
        Case(1231, true).message("Error: 1231 > BŁĄD ALGORYTMU", "", 0, 0),
        Case(108, false).message("Niestety nie udało się, spróbuj ponownie za kilka sekund...",
                                 "Przykro mi...", 0, 4000),
        Case(109, true),
        Case(1924, false),
        Case(3, true).message("Error number: " + msg + CR +
                                  "A form cannot simultaneously be open in design mode and "
                                  "running." + detail(3, msg),
                              "", 48, 0),
        Case(3, false),
        Case(1429, true),
        Case(1683, true),
        Case(1705, false).wait("Nie mogę otworzyć tabeli: [Baza ZEP]", 1000),
        Case(1723, true).clearsOut(),
        Case(1661, true).message("Plik XLS ma błędny format - nie można go wczytać...",
                                 "Nic z tego...", 0, 4000),
        Case(1661, false).endsWork(),
        Case(39, true).message("Liczba nie mieści się w polu - wartość nie została zapisana..." +
                                   CR + msg + detail(39, msg),
                               "Są problemy...", 48, 0),
        Case(39, false).endsWork(),
        Case(1558, true),
        Case(1558, false).endsWork(),
        Case(202, true),
        Case(202, false).endsWork(),
        Case(3833, false).message("Drobny błąd ale chyba bez znaczenia...", "Są problemy...", 0,
                                  4000),
        Case(1561, true).raises(),
        Case(1561, false).endsWork(),
        Case(2066, true).raises(),
        Case(1976, true).raises(),
        Case(1976, false).endsWork(),
        Case(41, false).raises(),
        Case(1426, true).message("Nie mogę utworzyć pliku, prawdopodobnie już istnieje i nie "
                                 "jest dostępny...",
                                 "Są problemy...", 0, 4000),
        Case(1550, false).raises(),
        Case(1552, true).raises(),
        Case(1522, true).raises(),
        Case(1, false).raises(),
        Case(1951, true),
        Case(1718, true)
            .message("Error number: " + msg + CR + "Jeden z plików jest 'tylko do odczytu'" + CR +
                         "Upewnij się, czy masz pełny dostęp do plików." + detail(1718, msg),
                     "", 48, 0)
            .retries(),
        Case(1733, true),
        Case(1881, true),
        Case(4277, true),
        Case(1929, true),
        Case(1707, true).message(indexText, "Są problemy...", 48, 4000),
        Case(114, false).message(indexText, "Są problemy...", 48, 4000),
        Case(12, true).endsWork(),
        Case(9999, false).endsWork(),
    };

    for (const Case& c : cases) {
        // A row that ends work leaves no handler and no variables, so the next row needs a new
        // start. Dialogs and counters are not touched by the setup and are cleared separately
        // below.
        SetUp();
        dialogsShown.shown.clear();
        calls.clear();
        // The row's state has to be written after `SetUp()`, which releases all public variables.
        pub().set("glob_err", c.guard);
        pub().set("glob_elp", c.elp);
        pub().set("glob_file", QStringLiteral("Baza ZEP"));
        pub().set("err_info", QStringLiteral("PRAC"));
        pub().set("glob_er_ops", QStringLiteral("BŁĄD ALGORYTMU"));
        const std::string label = std::to_string(c.number) + (c.guard ? " on" : " off");

        EXPECT_EQ(fail(c.number), c.action) << label;
        // Stops the test when the counts differ, because the loop below indexes both lists by the
        // same position.
        ASSERT_EQ(dialogsShown.shown.size(), c.shown.size()) << label;
        for (size_t i = 0; i < c.shown.size(); ++i) {
            const Shown& got = dialogsShown.shown[i];
            const Shown& want = c.shown[i];
            EXPECT_TRUE(got.kind == want.kind) << label;
            EXPECT_EQ(got.text, want.text) << label;
            EXPECT_EQ(got.title, want.title) << label;
            EXPECT_EQ(got.type, want.type) << label;
            EXPECT_EQ(got.timeoutMs, want.timeoutMs) << label;
        }
        EXPECT_EQ(calls, c.hooks) << label;
        if (c.action == ErrAction::Ended) {
            // Work cannot go on: the handler is gone and every variable released.
            EXPECT_FALSE(errHandleInstalled()) << label;
            EXPECT_TRUE(pub().names().isEmpty()) << label;
        } else {
            // The variables are read only in this branch; after `Ended` none of them exists any
            // more.
            EXPECT_TRUE(errHandleInstalled()) << label;
            EXPECT_EQ(pub().logical("rep_this"), c.repThis) << label;
            EXPECT_EQ(pub().number("glob_elp"), c.elpAfter < 0 ? c.elp : c.elpAfter) << label;
            EXPECT_EQ(pub().logical("glob_out"), c.out) << label;
        }
    }
}

TEST_F(HandlerFixture, MissingOperandReplacesTheFormulaDescription)
{
    // Nothing has filled `glob_er_ops` here, unlike in the reaction table, so the handler has to
    // put its own text there.
    fail(1231);
    EXPECT_EQ(pub().text("glob_er_ops"), "error 1231");
}

TEST_F(HandlerFixture, EmptyTableNameInTheOpenFailure)
{
    // `glob_file` is not set in this test. The brackets must still appear, with nothing between
    // them.
    fail(1705);
    ASSERT_EQ(dialogsShown.shown.size(), 1u);
    EXPECT_EQ(dialogsShown.shown[0].text, "Nie mogę otworzyć tabeli: []");
}

TEST_F(HandlerFixture, DetailBlockWithAFixedClock)
{
    // Written out in full instead of calling `detail()`, so a mistake in that helper cannot hide
    // one in the real block. Note the order: the procedure is passed before the line number but
    // printed after it.
    const QString expected =
        "\r-------------------------\r2026.12.21 13:48:16\rBelton-ZEP v.1.13 2017.03.14\r"
        "-------------------------\rNumer błędu: 12\rOpis błędu: Variable 'X' is not found.\r"
        "Linia kodu: ? x\rNumer linii błędu: 7\rProcedura programu: MAIN_ZEP";
    EXPECT_EQ(errDetailBlock(12, "Variable 'X' is not found.", "? x", "MAIN_ZEP", 7), expected);
}

TEST_F(HandlerFixture, ReadOnlyFileIsRetriedUntilItCanBeWritten)
{
    // Runs 1 and 2 throw 1718, which the handler answers with a retry, and run 3 completes. That
    // gives three runs, two messages and a true result.
    int runs = 0;
    const bool done = runGuarded([&] {
        if (++runs < 3)
            throw ZepError(1718, "File is read-only", "REPLACE x WITH 1", "ZAPISZ", 5);
    });
    EXPECT_TRUE(done);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(dialogsShown.messages().size(), 2);

    // An ignored error: the statement had no effect, work goes on after it.
    EXPECT_FALSE(runGuarded([] { throw ZepError(109, "Record is in use by another user"); }));
    // Error 109 leads to a resume, so the guarded statement is given up without another run and
    // the handler stays in place for the next error.
    EXPECT_TRUE(errHandleInstalled());
}

TEST_F(HandlerFixture, ExceptionsStandForErrorNumbers)
{
    // Exceptions that carry no number of their own get one by their type, and from then on follow
    // the same reaction table. A `ZepError` keeps the number it was made with.
    EXPECT_EQ(toZepError(PublicVars::UndeclaredVariable("undeclared variable x")).number(), 12);
    EXPECT_EQ(toZepError(std::bad_alloc()).number(), 43);
    EXPECT_EQ(toZepError(std::logic_error("x")).number(), 1098);
    EXPECT_EQ(toZepError(ZepError(1705, "x")).number(), 1705);
    // `at` takes the place of the error from its caller. GoogleTest puts a test's code in a method
    // named `TestBody`, which is why that name is expected in the procedure.
    const ZepError here = ZepError::at(24, "Alias name is already in use", "USE prac");
    EXPECT_GT(here.line(), 0);
    EXPECT_TRUE(here.procedure().contains("TestBody"));
}

TEST_F(HandlerFixture, ErrorsAfterTheCatchAllAreNotHandledAgain)
{
    // 9999 has no reaction of its own, so the catch-all removes the handler. Error 1 would
    // normally resume and set `rep_this`; now it has to return `Ended` at once and show nothing.
    fail(9999);
    dialogsShown.shown.clear();
    EXPECT_EQ(handleError(ZepError(1, "File does not exist")), ErrAction::Ended);
    EXPECT_TRUE(dialogsShown.shown.empty());
}

TEST_F(HandlerFixture, StoreStatusesReachTheHandlerByNumber)
{
    using store::Code;
    // The store reports its own codes, and the handler knows only numbers. This mapping decides
    // the reaction, for example `IndexMissing` becomes 1707 and ends in the index message.
    const struct {
        Code code;
        int number;
    } cases[] = {
        {Code::FileNotFound, 1},     {Code::FileAccessDenied, 1705}, {Code::TableCorrupt, 2091},
        {Code::MemoCorrupt, 41},     {Code::IndexMismatch, 114},     {Code::IndexMissing, 1707},
        {Code::RecordLocked, 109},   {Code::FileLocked, 108},        {Code::NumericOverflow, 39},
        {Code::AliasInUse, 24},      {Code::FileInUse, 3},           {Code::IndexTagNotFound, 1683},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorNumber(c.code), c.number);

    EXPECT_EQ(reportStatus(store::Status::ok()), ErrAction::Resume);
    // Goes through number 1, whose reaction is silent: it only sets `rep_this`, checked on the
    // next line.
    EXPECT_EQ(reportStatus({Code::FileNotFound, "File does not exist"}), ErrAction::Resume);
    EXPECT_TRUE(pub().logical("rep_this"));
    EXPECT_TRUE(dialogsShown.shown.empty());

    // A damaged table names its file between apostrophes for the repair; No leaves it alone.
    dialogsShown.answers = {Answer::No};
    // The path given as the second argument must appear in the question between apostrophes,
    // because the repair reads the table's name from there.
    EXPECT_EQ(reportStatus({Code::TableCorrupt, "record count does not match the file size"},
                           "c:\\dane\\prac.dbf"),
              ErrAction::Ended);
    ASSERT_FALSE(dialogsShown.shown.empty());
    EXPECT_TRUE(dialogsShown.shown[0].text.contains(
        "Table 'c:\\dane\\prac.dbf' has become corrupted. record count does not match"));
    EXPECT_EQ(calls["quit"], 1);

    // The engine's own wording names the table in double quotes.
    dialogsShown.shown.clear();
    dialogsShown.answers = {Answer::No};
    // No path is passed this time, so the name has to come out of the message itself. That a
    // question appears at all shows that a damaged table, unlike the catch-all, leaves the handler
    // able to react again.
    reportStatus({Code::TableCorrupt, "table \"/d/dane/PRAC.DBF\" is damaged: cut short"});
    ASSERT_FALSE(dialogsShown.shown.empty());
    EXPECT_TRUE(dialogsShown.shown[0].text.contains(
        "Table '/d/dane/PRAC.DBF' has become corrupted. table \"/d/dane/PRAC.DBF\""));
}

TEST_F(HandlerFixture, SmallMessageRoutines)
{
    // 109 and 130 share one text. The message argument matters only for 1705, where the advice to
    // see the administrator is added to it; the "x" of the others must not show up.
    err_fix(108, "x");
    err_fix(109, "x");
    err_fix(130, "x");
    err_fix(1705, "File access is denied.");
    blokada();
    bldbf("PRAC.DBF");
    const std::vector<Shown> want = {
        {Shown::Kind::Message, "File cannot be locked.Try again later...", "Error!", 48, 0},
        {Shown::Kind::Message, "Record cannot be locked.Try again later.", "Error!", 48, 0},
        {Shown::Kind::Message, "Record cannot be locked.Try again later.", "Error!", 48, 0},
        {Shown::Kind::Message, "File access is denied. See your system administrator.", "Error!",
         48, 0},
        {Shown::Kind::Message, "Wciśnij ENTER ...", "OPCJA CHWILOWO NIEDOSTĘPNA !!!", 0, 5000},
        {Shown::Kind::Message, "Wciśnij ENTER a potem uruchom program ponownie...",
         "BRAK DOSTĘPU DO PLIKU: PRAC.DBF", 0, 0},
    };
    ASSERT_EQ(dialogsShown.shown.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(dialogsShown.shown[i].text, want[i].text);
        EXPECT_EQ(dialogsShown.shown[i].title, want[i].title);
        EXPECT_EQ(dialogsShown.shown[i].type, want[i].type);
        EXPECT_EQ(dialogsShown.shown[i].timeoutMs, want[i].timeoutMs);
    }
    // One quit for the whole sequence of six calls; the other routines only show their message.
    EXPECT_EQ(calls["quit"], 1);
}

// ---- repair ---------------------------------------------------------------------------------

namespace {

// A table engine that keeps tables as record counts in files and logs its steps.
struct FakeRepairer : TableRepairer {
    // Each call is logged before its outcome is decided, so a step that fails still appears in the
    // list.
    std::vector<std::string> steps;
    // The number reported as copied. With `backupShort` the later count gives 4 against these 5,
    // which the repair must notice.
    long long records = 5;
    bool backupShort = false;   // the copy on disk misses a record
    bool copyFails = false;
    bool appendFails = false;
    QString table, backup;

    void closeAll() override { steps.push_back("closeAll"); }
    void setHeaderCheck(bool on) override { steps.push_back(on ? "check on" : "check off"); }
    // An empty optional means that the copy could not be written, which is different from a copy
    // of zero records.
    std::optional<long long> copyToBackup(const QString& t, const QString& b) override
    {
        steps.push_back("copy");
        table = t;
        backup = b;
        if (copyFails)
            return std::nullopt;
        return records;
    }
    // Ignores the name it is given; the answer depends only on the flags set by the test.
    std::optional<long long> countRecords(const QString&) override
    {
        steps.push_back("count");
        return backupShort ? records - 1 : records;
    }
    bool emptyTable(const QString&) override
    {
        steps.push_back("empty");
        return true;
    }
    // A failure here comes after the table has been emptied, the worst moment for the user's data.
    bool appendBack(const QString&, const QString&) override
    {
        steps.push_back("append");
        return !appendFails;
    }
};

} // namespace

struct RepairFixture : HandlerFixture {
    QTemporaryDir dir;
    FakeRepairer engine;
    QString tableName;
    void SetUp() override
    {
        // Must come first: it resets all hooks and would wipe out the repairer set on the next
        // line.
        HandlerFixture::SetUp();
        errHooks().repairer = &engine;
        tableName = dir.path() + "/PRAC.DBF";
        // Empty files are enough, as the fake engine never opens them. They have to exist because
        // the repair refuses a table that it cannot find on disk.
        for (const QString& name : {tableName, dir.path() + "/PRAC.CDX"}) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    // Imitates the engine's message, with the file name between apostrophes. The repair has no
    // other source for the name.
    QString corrupted(const QString& name) const
    {
        return "Table '" + name + "' has become corrupted.  The table will need to be repaired.";
    }
};

TEST_F(RepairFixture, RepairWithABackupNamedByTheClock)
{
    dialogsShown.answers = {Answer::Yes};
    // The message names the index in small letters, yet the engine must receive `PRAC.DBF`: the
    // extension is changed to the table's and the real file is found whatever the case of its
    // letters.
    EXPECT_EQ(fail(2091, corrupted(dir.path() + "/prac.cdx")), ErrAction::Ended);
    const QString backup = dir.path() + "/prac_9696"; // 13:48:16 is 49696 seconds

    // The order protects the data: the copy is written and counted before the original is emptied.
    // The header check is off while the damaged table is read, and is switched on again after the
    // emptying and once more at the end.
    const std::vector<std::string> steps{"closeAll", "check off", "copy",  "count",
                                         "empty",    "check on",  "append", "check on"};
    EXPECT_EQ(engine.steps, steps);
    EXPECT_EQ(engine.table, tableName);
    // The engine gets the backup name with its extension, while the closing message shows it
    // without.
    EXPECT_EQ(engine.backup, backup + ".DBF");

    const auto& s = dialogsShown.shown;
    // The question, the wait notice, its removal, the result and the notice that the program
    // closes, in this order.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].title, "Wymagany wyłączny dostęp do bazy danych i zapas miejsca na dysku w "
                          "celu zrobienia kopii zapasowej uszkodzonej tabeli...");
    EXPECT_EQ(s[0].type, 4);
    EXPECT_EQ(s[0].text,
              "Prawdopodobnie poważne uszkodzenie jednej z tabel bazy danych - czy mam spróbować "
              "dokonać naprawy? Bez tego i tak nie da się pracować...\r\r" +
                  corrupted(dir.path() + "/prac.cdx") +
                  "\r\rJeśli nie masz w tej chwili wyłączności na dostęp do tej tabeli to "
                  "odpowiedz 'NIE' i spróbuj ponownie, po uzyskaniu go...");
    EXPECT_EQ(s[1].kind, Shown::Kind::Wait);
    EXPECT_EQ(s[1].text, "C Z E K A J . . . trwa synchronizacja danych");
    EXPECT_EQ(s[2].kind, Shown::Kind::WaitClear);
    EXPECT_EQ(s[3].text, "Plik: " + dir.path() + "/prac.DBF został naprawiony, kopia dostępna "
                         "jest w pliku: " + backup);
    EXPECT_EQ(s[3].title, "Gotowe...");
    EXPECT_EQ(s[3].timeoutMs, 10000);
    EXPECT_EQ(s[4].text, "Teraz program zostanie zamknięty - uruchom go ponownie...");
    EXPECT_EQ(s[4].title, "Zamykanie po awarii...");
    EXPECT_EQ(s[4].timeoutMs, 4000);
    EXPECT_EQ(calls["quit"], 1);
    EXPECT_EQ(pub().text("glob_open"), "NOSELECT");
}

TEST_F(RepairFixture, TheOriginalIsNotEmptiedWithoutAWholeBackup)
{
    const struct {
        const char* what;
        bool copyFails;
        bool backupShort;
    } cases[] = {{"copy not written", true, false}, {"copy short of a record", false, true}};
    for (const auto& c : cases) {
        // Assigning a new value keeps the object at the same address, so the pointer held in the
        // hooks stays valid.
        engine = FakeRepairer();
        engine.copyFails = c.copyFails;
        engine.backupShort = c.backupShort;
        dialogsShown.shown.clear();
        dialogsShown.answers = {Answer::Yes};
        napraw(corrupted(tableName));
        // The main rule of the repair: no emptying unless the copy exists and holds as many
        // records as were copied. The first case has no copy, the second counts 4 of 5.
        EXPECT_EQ(std::count(engine.steps.begin(), engine.steps.end(), "empty"), 0) << c.what;
        // The header check must be switched on again on the failure path too, or later opens would
        // go unchecked.
        EXPECT_EQ(engine.steps.back(), "check on") << c.what;
        ASSERT_FALSE(dialogsShown.shown.empty());
        // `napraw` is called directly, so its own result is the last dialog; the closing notice
        // seen in the full route does not follow.
        EXPECT_EQ(dialogsShown.shown.back().text,
                  "Nie udało się zrobić kopii zapasowej pliku: " + tableName +
                      " - tabela nie została zmieniona...")
            << c.what;
        EXPECT_EQ(pub().text("glob_open"), "NOSELECT");
    }
}

TEST_F(RepairFixture, AFailedAppendNamesTheBackup)
{
    // The original is already empty when the append fails, so the backup is the only whole copy
    // and the user has to be told its name.
    engine.appendFails = true;
    dialogsShown.answers = {Answer::Yes};
    napraw(corrupted(tableName));
    // The stem keeps the letters of the message: `PRAC` here, `prac` in the test where the message
    // was in small letters.
    EXPECT_EQ(dialogsShown.shown.back().text,
              "Naprawa pliku: " + tableName + " nie powiodła się, kopia dostępna jest w pliku: " +
                  dir.path() + "/PRAC_9696");
}

TEST_F(RepairFixture, NoAnswerOrNoSuchFileLeavesTheTableAlone)
{
    const struct {
        const char* what;
        Answer answer;
        QString message;
        QStringList messages;
    } cases[] = {
        {"answer No", Answer::No, corrupted(tableName), {}},
        {"no such file", Answer::Yes, corrupted(dir.path() + "/BRAK.DBF"),
         {"Brak wskazanej tabeli... Skontaktuj się z autorem programu..."}},
        {"no name in the message", Answer::Yes, "Table has become corrupted.",
         {"Brak wskazanej tabeli... Skontaktuj się z autorem programu..."}},
    };
    for (const auto& c : cases) {
        engine = FakeRepairer();
        dialogsShown.shown.clear();
        dialogsShown.answers = {c.answer};
        napraw(c.message);
        EXPECT_TRUE(engine.steps.empty()) << c.what;
        // The first message is the question, asked even when no table can be found, so it is
        // skipped and only what follows the answer is compared.
        EXPECT_EQ(dialogsShown.messages().mid(1), c.messages) << c.what;
    }
    // The program still ends after the refusal.
    dialogsShown.answers = {Answer::No};
    EXPECT_EQ(fail(2091, corrupted(tableName)), ErrAction::Ended);
    // Three direct calls to `napraw` came before, yet the count is 1: the handler ends the
    // program, not the repair routine.
    EXPECT_EQ(calls["quit"], 1);
}

TEST(Environment, AllSets)
{
    // There is no fixture here, so the test itself clears the shared variables before and after.
    pub().releaseAll();
    all_sets();
    const Environment& e = environment();
    EXPECT_TRUE(e.statusBar && e.clockInStatusBar && e.hours24 && e.century && e.confirm);
    EXPECT_TRUE(e.deletedHidden && e.multiLocks && e.oneSessionForAll);
    EXPECT_FALSE(e.safety || e.exclusive || e.askForCodePage || e.resourceFile || e.talk ||
                 e.queryProgress);
    EXPECT_EQ(e.codePage, 1250);
    EXPECT_EQ(QDate(2017, 3, 14).toString(e.dateFormat), "2017.03.14");
    EXPECT_EQ(QTime(21, 5, 9).toString(e.timeFormat()), "21:05:09");
    EXPECT_EQ(pub().text("err_info"), "");
    // The number asked for is not the number in force: after a request for 2 the environment must
    // still report 7.
    setDecimals(2);
    EXPECT_EQ(environment().decimals, 7);
    pub().releaseAll();
}
