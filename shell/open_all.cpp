/*
 * Opens the tables that the windows share, each under a fixed alias in one common set of work
 * areas. SharedTables::open_all runs the sequence: the data folder's own tables, the redirected
 * dictionaries, ALG and PAR, the contract tables, then WPL. Own and contract tables stop the run
 * when one fails, while failures of the others are only collected in a list. Each opening goes
 * through openIn, after closeAlias has freed the alias, so a repeated run replaces what was open.
 * Folder settings come from the public variables at the moment of opening.
 */
#include "shell/open_all.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/table_access.h"

#include <QFileInfo>

namespace zep
{

namespace
{

struct Row {
    const char* alias;
    const char* table;
    bool tagged; // left on tag 1
};

// The data folder's own tables, in the order of opening, before the dictionaries.
constexpr Row kOwnRows[] = {
    {"KODY", "KODY", true},      {"DZ", "DZIALY", true},       {"PRAC", "PRAC", true},
    {"DAY", "FREE_DAY", true},   {"LST", "LISTY_PL", true},    {"LSS", "LISTY_SK", true},
    {"A_LST", "ARCH_LST", true}, {"A_SKL", "ARCH_SKL", true},  {"PSKL", "PRAC_SKL", true},
    {"LUN", "LUN", false},       {"SZ_P", "SZABL_P", false},   {"SZ_PL", "SZABL_PL", false},
    {"SZ_L", "SZABL_L", false},  {"SZ_LL", "SZABL_LL", false}, {"UDN", "UKL_DNI", false},
    {"PRW", "PRZERWY", false},   {"LIM", "LIMITY", false},
};

// The dictionaries that PATHS.MEM may take from another data folder.
struct Redirected {
    // Table comes before alias here, the reverse of Row, so the initialisers of the two lists
    // cannot be swapped.
    const char* table;
    const char* alias;
    const char* setting;
};
constexpr Redirected kRedirected[] = {
    {"SKLADN", "SKL", "path_skladn"},     {"SZABL_S", "SZ_S", "path_szabls"},
    {"SZABL_SL", "SZ_SL", "path_szabls"}, {"URZAD", "URZ", "path_urzad"},
    {"STANOWIS", "ST", "path_stanow"},    {"ZAWOD", "ZW", "path_zawod"},
    {"GMINY", "GM", "path_gminy"},
};

// Opened after the dictionaries but as strictly as kOwnRows: a failure here makes open_all return
// false.
constexpr Row kContractRows[] = {{"UMZ", "UM_ZLEC", false}, {"UML", "UM_LISTY", false}};

// A variable that is missing or not text gives an empty string, which the callers pass on as the
// data folder.
QString settingText(const PublicVars& vars, const char* name)
{
    const PubValue* v = vars.find(QString::fromLatin1(name));
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v).trimmed() : QString();
}

// An alias that is not open is left alone, so callers need not check first.
void closeAlias(const QString& alias)
{
    store::Session& areas = workAreas();
    if (areas.isOpen(alias.toStdString()))
        (void)areas.close(alias.toStdString());
}

// `table` of the container `container` in the folder `dir` (with its backslash; empty: the
// data folder) under `alias`, optionally on tag 1.
bool openIn(const QString& dir, const QString& container, const QString& table,
            const QString& alias, bool tag1)
{
    if (!open_dbc(dir + container, dir + table, QStringLiteral("S"), alias))
        return false;
    if (tag1) {
        store::Cursor* c = workAreas().cursor(alias.toStdString());
        if (!c || !c->setOrder(1)) {
            // A table without its tag 1 would be walked and sought in the wrong order.
            closeAlias(alias);
            return false;
        }
    }
    return true;
}

void makeZepCurrent()
{
    (void)databases().setCurrent(localPath(QStringLiteral("ZEP.DBC")).toStdString());
}

} // namespace

// An alias that is already open is kept with its present order. One opened here has no tag set;
// open_all later closes it and reopens KODY on tag 1.
bool openUserTable()
{
    if (workAreas().isOpen("KODY"))
        return true;
    return openIn(fun_pth(dataFolder()), QStringLiteral("ZEP"), QStringLiteral("KODY"), QStringLiteral("KODY"),
                  false);
}

// Only a reference is kept, so `vars` must outlive this object.
SharedTables::SharedTables(const PublicVars& vars) : m_vars(vars) {}

bool SharedTables::open_file(const QString& table, const QString& alias, const QString& folder)
{
    // The alias is closed even when the folder has no container, so that it never shows the
    // table of an earlier folder setting.
    closeAlias(alias);
    const bool ok = openIn(fun_pth(folder), QStringLiteral("ZEP"), table, alias, true);
    makeZepCurrent();
    if (ok)
        (void)workAreas().select(alias.toStdString());
    return ok;
}

bool SharedTables::open_alg(int algSet, int parSet)
{
    // The number is padded to four digits: 1 with "ALG_" gives ALG_0001, and 9999 is the largest
    // that fits.
    auto setName = [](const char* prefix, int n) {
        // A number that cannot name a set gives a name no table has.
        if (n < 0 || n > 9999)
            return QString::fromLatin1(prefix) + QStringLiteral("????");
        return QString::fromLatin1(prefix) + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    };
    closeAlias(QStringLiteral("ALG"));
    if (!open_file(setName("ALG_", algSet), QStringLiteral("ALG"), settingText(m_vars, "path_alg")))
        return false;
    closeAlias(QStringLiteral("PAR"));
    return open_file(setName("PAR_", parSet), QStringLiteral("PAR"),
                     settingText(m_vars, "path_par"));
}

bool SharedTables::open_all()
{
    m_failed.clear();
    m_failedOptional.clear();
    // The first failure is recorded in m_failed and ends open_all; tables opened before it stay
    // open.
    auto openOwn = [this](const Row& row) {
        const QString alias = QString::fromLatin1(row.alias);
        const QString table = QString::fromLatin1(row.table);
        closeAlias(alias);
        if (!openIn(QString(), QStringLiteral("ZEP"), table, alias, row.tagged)) {
            m_failed = table;
            return false;
        }
        return true;
    };

    for (const Row& row : kOwnRows)
        if (!openOwn(row))
            return false;

    for (const Redirected& r : kRedirected) {
        const QString table = QString::fromLatin1(r.table);
        if (!open_file(table, QString::fromLatin1(r.alias), settingText(m_vars, r.setting)))
            m_failedOptional << table;
    }
    // One entry stands for both sets: when ALG fails, PAR is not tried.
    if (!open_alg(1, 1))
        m_failedOptional << QStringLiteral("ALG_0001/PAR_0001");

    for (const Row& row : kContractRows)
        if (!openOwn(row))
            return false;

    // WPL is closed before the check for VOR.DBC, so a folder without that container leaves the
    // alias closed and adds nothing to the failed list.
    closeAlias(QStringLiteral("WPL"));
    const QString vorDir = fun_pth(settingText(m_vars, "vor_pth"));
    if (QFileInfo(localPath(vorDir + QStringLiteral("VOR.DBC"))).isFile() &&
        !openIn(vorDir, QStringLiteral("VOR"), QStringLiteral("wyp_lista"), QStringLiteral("WPL"),
                false))
        m_failedOptional << QStringLiteral("wyp_lista");
    makeZepCurrent();
    return true;
}

bool open_shared_tables()
{
    SharedTables tables;
    if (!tables.open_all()) {
        dialogs().message(QStringLiteral("Nie udało się otworzyć tabeli ") + tables.failedTable() +
                              QStringLiteral(" - okno główne nie zostanie otwarte..."),
                          QStringLiteral("Błąd wywołania..."));
        return false;
    }
    // The result is ignored because the sets are optional for the main window.
    tables.open_alg(1, 1);
    return true;
}

} // namespace zep
