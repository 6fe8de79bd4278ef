#include "shell/comm_ini.h"

#include "shared/lib/environment.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shell/declare.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace zep {

namespace {

// Error numbers of the runtime for a settings file that cannot be read or written.
constexpr int kErrReadingFile = 1104;
constexpr int kErrWritingFile = 1105;

// Hands `error` to the global handler; false when the handler ended the work. The handler
// asks to run a statement again only for a read-only file, which is not among these errors.
bool reportFailure(const ZepError& error)
{
    return handleError(error) != ErrAction::Ended;
}

} // namespace

QString settingsPath(const QString& folder, const QString& name)
{
    return findFile(folder, name);
}

QString typ_day_folder(const PublicVars& v)
{
    auto textOf = [&v](const QString& name) {
        const PubValue* value = v.find(name);
        return value && typeOf(*value) == PubType::Text ? std::get<QString>(*value) : QString();
    };
    const QString data = textOf(QStringLiteral("p_main"));
    const QString tday = textOf(QStringLiteral("path_tday")).trimmed();
    if (tday.isEmpty())
        return data;
    return QDir::cleanPath(QDir(data).absoluteFilePath(localPath(tday)));
}

bool restoreSettings(const QString& path, const QString& pattern, bool* missing)
{
    const MemRestoreResult r = restoreMem(path, pattern);
    if (missing)
        *missing = r.outcome == MemOutcome::Missing;
    if (r.outcome != MemOutcome::Damaged)
        return true;
    return reportFailure(ZepError(kErrReadingFile,
                          QStringLiteral("Błąd odczytu pliku ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(": ") + r.message,
                          QStringLiteral("RESTORE FROM ") + QFileInfo(path).fileName(),
                          QStringLiteral("restoreSettings")));
}

bool saveSettings(const QString& path, const QString& pattern)
{
    QString error;
    if (saveMem(path, pattern, pub(), &error))
        return true;
    return reportFailure(ZepError(kErrWritingFile,
                          QStringLiteral("Błąd zapisu pliku ") + QDir::toNativeSeparators(path) +
                              QStringLiteral(": ") + error,
                          QStringLiteral("SAVE TO ") + QFileInfo(path).fileName() +
                              QStringLiteral(" ALL LIKE ") + pattern,
                          QStringLiteral("saveSettings")));
}

QRect scr_geometry(const PublicVars& v)
{
    const int top = std::max(100, int(v.number(QStringLiteral("scr_t"))));
    const int left = std::max(20, int(v.number(QStringLiteral("scr_l"))));
    return QRect(left, top, int(v.number(QStringLiteral("scr_w"))),
                 int(v.number(QStringLiteral("scr_h"))));
}

void build_addresses(PublicVars& v)
{
    auto joined = [&v](const QString& prefix) {
        return v.text(prefix + u'1').trimmed() + u' ' + v.text(prefix + u'2').trimmed() + u' ' +
               v.text(prefix + u'3').trimmed();
    };
    const bool servedFirm = !v.text(QStringLiteral("foa_adr1")).trimmed().isEmpty() ||
                            !v.text(QStringLiteral("foa_adr2")).trimmed().isEmpty() ||
                            !v.text(QStringLiteral("foa_adr3")).trimmed().isEmpty();
    if (v.text(QStringLiteral("line_biuro")) != QStringLiteral("1") || !servedFirm) {
        v.declare(QStringLiteral("main_adr"), joined(QStringLiteral("line_adr")));
        v.declare(QStringLiteral("bri_adr"), QString());
    } else {
        v.declare(QStringLiteral("main_adr"), joined(QStringLiteral("foa_adr")));
        v.declare(QStringLiteral("bri_adr"), joined(QStringLiteral("line_adr")));
    }
}

QString comm_ini_caption(const PublicVars& v)
{
    const QString office = v.text(QStringLiteral("line_biuro")) == QStringLiteral("1")
                               ? QStringLiteral(" biuro rachunkowe")
                               : QString();
    return u'(' + v.text(QStringLiteral("ap_name")) + u' ' + v.text(QStringLiteral("ap_ver")) +
           office + QStringLiteral(") (") + v.text(QStringLiteral("main_adr")) + u')';
}

QString work_caption(const PublicVars& v)
{
    auto line = [&v](const char* name) { return v.text(QString::fromLatin1(name)).trimmed(); };
    return QStringLiteral("DAVOD o REZUV (") + v.text(QStringLiteral("ap_name")) + u' ' +
           v.text(QStringLiteral("ap_ver")) + QStringLiteral(") ") + line("line_adr1") + u' ' +
           line("line_adr2") + u' ' + line("line_adr3");
}

bool comm_ini(ShellUi& ui, DialogPort& port, IdentityPrompt* identity, const QDate& today)
{
    PublicVars& v = pub();
    const QString data = dataFolder();

    // 1-2. Environment, program name, the version that last verified the data.
    all_sets();
    declare_program_name(v);
    if (!v.declared(QStringLiteral("ver_nr")))
        v.declare(QStringLiteral("ver_nr"), QString());
    if (!v.declared(QStringLiteral("ver_dat")))
        v.declare(QStringLiteral("ver_dat"), QString());
    if (!restoreSettings(settingsPath(data, QStringLiteral("VERSION.MEM")), QStringLiteral("ver_*")))
        return false;

    // 3. The shared library's variables.
    declare_library(today, v);

    // 4. The application window's place and size.
    declare_scr(v);
    bool scrMissing = true;
    if (!restoreSettings(settingsPath(data, QStringLiteral("SCR.MEM")), QStringLiteral("scr_*"),
                         &scrMissing))
        return false;
    if (!scrMissing)
        v.set(QStringLiteral("first"), false);
    // The minimum size (height max(min_height - 20, 10), width max(min_width - 300, 300)) and
    // the border without a close box belong to the application window itself.
    ui.setGeometry(scr_geometry(v));
    ui.setCaption(v.text(QStringLiteral("ap_name")) + u' ' + v.text(QStringLiteral("ap_ver")));
    ui.setVisible(true);

    // 5. Error-handling variables.
    declare_error_control(today, v);

    // 6. VAT rates.
    declare_vat(today, QFileInfo::exists(settingsPath(data, QStringLiteral("LANG.GER"))), v);

    // 7. The installation identity.
    declare_identity(v);
    const InstallationIdentity id =
        loadIdentity(v.text(QStringLiteral("cur_dir")), identity, port);
    v.set(QStringLiteral("line_adr1"), id.line_adr1);
    v.set(QStringLiteral("line_adr2"), id.line_adr2);
    v.set(QStringLiteral("line_adr3"), id.line_adr3);
    v.set(QStringLiteral("line_biuro"), id.line_biuro);
    v.set(QStringLiteral("line_haslo"), id.line_haslo);

    // 8. Variables of the suite's other programs; KONTO.MEM.
    declare_suite_extras(v);
    declare_konto(v);
    if (!restoreSettings(settingsPath(data, QStringLiteral("KONTO.MEM")), QStringLiteral("kk_*")))
        return false;

    // 9. Bank names: restored, or written with their start values when missing.
    declare_tabk(v);
    bool tabkMissing = false;
    const QString tabk = settingsPath(data, QStringLiteral("TAB_KUR.MEM"));
    if (!restoreSettings(tabk, QStringLiteral("tabk_*"), &tabkMissing))
        return false;
    if (tabkMissing && !saveSettings(tabk, QStringLiteral("tabk_*")))
        return false;

    // 10. The calculation context starts cleared.
    declare_calc_context(v);

    // 11. Letter tables and printing modes.
    declare_letters(v);

    // 12. The firm lines are kept in code page 852.
    for (const char* name : {"line_adr1", "line_adr2", "line_adr3"}) {
        const QString n = QString::fromLatin1(name);
        v.set(n, cnv_pl(v.text(n), QStringLiteral("L"), QStringLiteral("W")).trimmed());
    }

    // 13-14. Address texts and the caption.
    build_addresses(v);
    ui.setCaption(comm_ini_caption(v));

    // 15. Texts of the user list editor and of the CRM.
    declare_crm(v);
    return true;
}

} // namespace zep
