#include "shell/startup.h"

#include "shared/lib/environment.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shell/comm_ini.h"
#include "shell/declare.h"

#include <QDir>
#include <QFileInfo>

namespace zep {

namespace {

constexpr int kErrCannotCreateFolder = 1102;

void call(const std::function<void()>& hook)
{
    if (hook)
        hook();
}

QString apName()
{
    const PubValue* v = pub().find(QStringLiteral("ap_name"));
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v) : QStringLiteral("Belton-ZEP");
}

} // namespace

StartupHooks& startupHooks()
{
    static StartupHooks hooks;
    return hooks;
}

win_zep::win_zep(ShellUi& ui, const QString& startFolder, DialogPort& port)
    : m_ui(ui), m_startFolder(startFolder), m_port(port)
{
}

void win_zep::stop(int code)
{
    m_ui.quit(code);
}

bool win_zep::start()
{
    PublicVars& v = pub();

    // 1. The program's public state. The toolkit keeps no per-user resource file (all_sets);
    // numbers become text with at least 7 decimals for the whole run.
    setDecimals(7);
    declare_version(v);
    declare_open_control(v);
    declare_pickers(v);
    declare_calc_context(v);
    declare_schedule_hours(v);

    // 2. The application window while the program starts.
    m_ui.setSize(600, 40);
    m_ui.setCaption(v.text(QStringLiteral("ap_name")) + QStringLiteral("   ") +
                    v.text(QStringLiteral("ap_ver")) + QStringLiteral("   ") +
                    v.text(QStringLiteral("ap_ver_data")));

    // 3. Every procedure is linked into the program, so there is no procedure path to set;
    // the global error handler takes every run-time error from here on.
    if (!errHandleInstalled())
        installErrHandle();

    // 4. Environment and menu.
    all_sets();
    m_ui.buildMenu();

    // 5. The data folder becomes the current folder.
    if (!findDataFolder())
        return false;

    // 6. Splash while the start goes on, when there is a database.
    const QString data = v.text(QStringLiteral("p_main"));
    m_ui.setSize(1, 1);
    m_ui.setVisible(false);
    if (QFileInfo::exists(settingsPath(data, QStringLiteral("ZEP.DBC")))) {
        m_ui.showSplash();
        m_ui.setVisible(true);
    }

    // 7. The served firm's lines.
    declare_foa(v);
    if (!restoreSettings(settingsPath(data, QStringLiteral("FOA.MEM")), QStringLiteral("foa_*"))) {
        stop(1);
        return false;
    }
    declare_addresses(v);

    // 8. The suite initialisation; from now on each table opens in a new work area.
    if (!comm_ini(m_ui, m_port, m_identity, m_today)) {
        stop(1);
        return false;
    }
    v.declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));

    // 9-10. Login variables, then the settings files over their start values.
    declare_login(v);
    declare_lists(v);
    declare_lun(v);
    if (!restoreStartupSettings()) {
        stop(1);
        return false;
    }
    declare_colours(v);

    // 11. The container must be complete; the start goes on in any case.
    m_ui.setCaption(QStringLiteral("Testowanie systemu - C Z E K A J ..."));
    call(startupHooks().closeAllTables);
    for (const char* name : {"ZEP.DBC", "ZEP.DCX", "ZEP.DCT"}) {
        if (!QFileInfo::exists(settingsPath(data, QString::fromLatin1(name)))) {
            m_port.message(QStringLiteral("Skorzystaj z opcji 'weryfikacja struktur"),
                           QStringLiteral("UWAGA"), 0, 2000);
            break;
        }
    }

    // 12. The caption with the user firm.
    const QString office = v.text(QStringLiteral("line_biuro")) == QStringLiteral("1")
                               ? QStringLiteral(" - biuro rachunkowe")
                               : QString();
    m_ui.setCaption(u'(' + v.text(QStringLiteral("ap_name")) + u' ' +
                    v.text(QStringLiteral("ap_ver")) + QStringLiteral(")  ") +
                    v.text(QStringLiteral("line_adr1")).trimmed() + QStringLiteral("     ") +
                    v.text(QStringLiteral("line_adr2")).trimmed() + u' ' +
                    v.text(QStringLiteral("line_adr3")).trimmed() + u' ' + office);
    m_ui.limitSize(50, 800);
    m_ui.setVisible(true);

    // 13. The stop-file watcher.
    m_ui.startStopWatcher(v.text(QStringLiteral("glob_sys")));
    return true;
}

bool win_zep::findDataFolder()
{
    PublicVars& v = pub();
    declare_folders(m_startFolder, v);
    if (!restoreSettings(settingsPath(m_startFolder, QStringLiteral("WIN_ZEP.MEM")),
                         QStringLiteral("sys_dir*"))) {
        stop(1);
        return false;
    }
    if (v.text(QStringLiteral("sys_dir")).trimmed().isEmpty()) {
        m_ui.setVisible(true);
        const QString chosen = m_ui.askDataFolder(m_startFolder);
        if (!chosen.trimmed().isEmpty())
            v.set(QStringLiteral("sys_dir"), chosen);
    }
    const QString sysDir = v.text(QStringLiteral("sys_dir")).trimmed();
    if (sysDir.isEmpty()) {
        m_port.message(QStringLiteral("Wcisnij ENTER..."),
                       QStringLiteral("Niezdefiniowany folder podstawowy systemu WIN_ZEP"));
        stop(0);
        return false;
    }

    // A folder given without a drive or root is taken from the start folder.
    const QString folder = resolveDataFolder(sysDir, m_startFolder);
    if (!QDir().mkpath(folder) || !QDir::setCurrent(folder)) {
        // Going on would put the settings files into whatever folder is current.
        handleError(ZepError(kErrCannotCreateFolder,
                             QStringLiteral("Nie mogę utworzyć ani otworzyć foldera ") +
                                 QDir::toNativeSeparators(folder),
                             QStringLiteral("CD ") + sysDir, QStringLiteral("win_zep")));
        stop(1);
        return false;
    }
    v.declare(QStringLiteral("p_main"), folder);
    return true;
}

bool win_zep::restoreStartupSettings()
{
    PublicVars& v = pub();
    const QString data = v.text(QStringLiteral("p_main"));
    for (const StartupSettings& s : startup_settings()) {
        s.declare(v, m_today);
        const QString folder = s.folder == SettingsFolder::TypDay ? typ_day_folder(v) : data;
        const QString path = settingsPath(folder, s.file);
        bool missing = false;
        if (!restoreSettings(path, s.pattern, &missing))
            return false;
        if (missing && s.writtenWhenMissing && !saveSettings(path, s.pattern))
            return false;

        if (s.file == QLatin1String("STD.MEM"))
            v.declare(QStringLiteral("glob_lim"), build_glob_lim(v));
        else if (s.file == QLatin1String("P11.MEM"))
            v.declare(QStringLiteral("glob_rr"), 0.0);
        else if (s.file == QLatin1String("P11_2.MEM"))
            declare_tab_skl();
    }
    return true;
}

void win_zep::beforeWait()
{
    const auto& hooks = startupHooks();
    if (!(hooks.mainWindowOpen && hooks.mainWindowOpen()))
        call(hooks.closeAllTables);
}

void main_zep()
{
    StartupHooks& hooks = startupHooks();
    if (hooks.mainWindowOpen && hooks.mainWindowOpen()) {
        call(hooks.focusMainWindow);
        return;
    }
    all_sets();
    if (hooks.mainZepRest) {
        hooks.mainZepRest();
        return;
    }
    dialogs().message(QStringLiteral("Praca z danymi (kontrola wersji, logowanie i okno główne) "
                                     "nie jest jeszcze dostępna w tej wersji programu..."),
                      apName(), 64, 4000);
}

} // namespace zep
