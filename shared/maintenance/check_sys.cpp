/*
 * Runs the maintenance options (reindexing, structure verification, import) with the databases
 * closed around them. CHECK_SYS first passes two checks, the open main window and the
 * administrator's consent, then holds `glob_open` at "SELECT" while Maintenance works. At the end
 * it closes everything, puts the variable back, reports the result and calls the quit hook. Hooks
 * supply what belongs to the application.
 */
#include "shared/maintenance/check_sys.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shared/maintenance/maintenance.h"

namespace zep {

namespace {

QString text(const char16_t* s) { return QString::fromUtf16(s); }

void call(const std::function<void()>& f)
{
    if (f)
        f();
}

// Closes all databases: the program's work areas and containers, and whatever the caller
// keeps open besides.
void closeDatabases(const CheckSysHooks& hooks)
{
    (void)workAreas().closeAll();
    databases().closeAll();
    call(hooks.closeAll);
}

// `glob_open` is "SELECT" while maintenance runs and gets its value back afterwards.
class SelectMode {
public:
    SelectMode()
    {
        const QString name = QStringLiteral("glob_open");
        // The old value must be taken before "SELECT" replaces it.
        if (const PubValue* v = pub().find(name))
            m_old = *v;
        if (!pub().declared(name) || !pub().set(name, QStringLiteral("SELECT")))
            pub().declare(name, QStringLiteral("SELECT"));
    }
    void restore()
    {
        if (m_old && pub().declared(QStringLiteral("glob_open")))
            pub().declare(QStringLiteral("glob_open"), *m_old);
        // Makes a second call harmless: the destructor calls restore() again after an explicit
        // one.
        m_old.reset();
    }
    ~SelectMode() { restore(); }
    SelectMode(const SelectMode&) = delete;
    SelectMode& operator=(const SelectMode&) = delete;

private:
    std::optional<PubValue> m_old;
};

} // namespace

CheckSysOutcome CHECK_SYS(int option, const CheckSysHooks& hooks)
{
    using namespace check_sys_text;
    if (hooks.mainWindowOpen && hooks.mainWindowOpen()) {
        dialogs().message(text(kCloseWindows), text(kCloseWindowsTitle));
        return CheckSysOutcome::Refused;
    }
    // Done before the administrator is asked, so a refusal there also leaves the databases closed.
    closeDatabases(hooks);
    // An unset hook counts as a refusal, while an unset `mainWindowOpen` above counts as no open
    // window.
    if (!hooks.askAdministrator || !hooks.askAdministrator())
        return CheckSysOutcome::Refused;

    // Declared before `work`, so on each way out `work` is destroyed first and the variable
    // restored after it.
    SelectMode mode;
    Maintenance work({hooks.folder, hooks.pause, hooks.quit});
    bool verified = true;

    // Cleans up for a reindex that could not run, without calling the quit hook.
    auto leaveEarly = [&](const char16_t* title) {
        dialogs().message(text(kUseVerification), text(title));
        closeDatabases(hooks);
        work.closeAll();
        mode.restore();
        return CheckSysOutcome::LeftEarly;
    };

    switch (option) {
    case 1: {
        closeDatabases(hooks);
        const Maintenance::Reindex r = work.reindex();
        // Asked before the result is looked at, so that no message appears once the program has
        // been ended.
        if (work.ended())
            return CheckSysOutcome::Ended;
        if (r == Maintenance::Reindex::NoContainer)
            return leaveEarly(kNoContainerTitle);
        if (r == Maintenance::Reindex::NotExclusive)
            return leaveEarly(kNotExclusiveTitle);
        // Unlike the two cases above, an incomplete reindex only advises verification and goes on
        // to the common ending.
        if (r == Maintenance::Reindex::Incomplete)
            dialogs().message(text(kUseVerification), text(kIncompleteTitle));
        closeDatabases(hooks);
        break;
    }
    case 2:
        closeDatabases(hooks);
        verified = work.wer_struc();
        break;
    case 3:
        closeDatabases(hooks);
        closeDatabases(hooks);
        verified = work.wer_struc();
        break;
    case 4:
        if (hooks.importDos)
            hooks.importDos();
        else
            imp_dat();
        break;
    default:
        break;
    }
    // The error handler's reaction has ended the program already.
    if (work.ended())
        return CheckSysOutcome::Ended;

    closeDatabases(hooks);
    work.closeAll();
    // Restored here and not left to the destructor, so that the old value is back before the
    // message and the quit hook.
    mode.restore();
    if (verified)
        dialogs().message(text(kFinished), text(kFinishedTitle), 0, 10000);
    else
        dialogs().message(text(kVerifyFailed), text(kVerifyFailedTitle), 48);
    call(hooks.quit);
    return CheckSysOutcome::Ended;
}

void SYS_INFO(const std::function<void(const QString& heading)>& openAbout)
{
    if (openAbout)
        openAbout(QStringLiteral("DAVOD o REZUV"));
}

void imp_dat()
{
    dialogs().message(QStringLiteral("Import danych z  systemu ZEP (DOS)\n\n"
                                     "Ta opcja nie jest jeszcze dostępna w tej wersji programu..."),
                      QStringLiteral("Nic z tego..."), 64, 4000);
}

} // namespace zep
