/*
 * Carries the working settings between public variables, a plain structure for the window and the
 * .MEM files in the data folder. Each file holds the variables whose names match its prefix mask,
 * so saving first puts the values into the variables and then writes the file from them; restoring
 * reads the files back into the same variables. The marker functions only look at the disk and
 * return a short word to show beside a folder.
 */
#include "shell/work_params.h"

#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shell/declare.h"

#include <QDir>
#include <QFileInfo>

namespace zep
{

namespace
{

QString fileIn(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(name);
}

QString textOf(const PublicVars& vars, const QString& name)
{
    const PubValue* v = vars.find(name);
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v) : QString();
}

// A variable that is missing or not a number reads as 0, and a fraction is cut off: 7.9 becomes 7.
int numberOf(const PublicVars& vars, const QString& name)
{
    const PubValue* v = vars.find(name);
    return v && typeOf(*v) == PubType::Number ? static_cast<int>(std::get<double>(*v)) : 0;
}

// Assigns first and declares the variable only when that is refused, so saving also works for
// names that do not exist yet.
void put(PublicVars& vars, const QString& name, const PubValue& value)
{
    if (!vars.set(name, value))
        vars.declare(name, value);
}

bool exists(const QString& folder, const QString& file)
{
    return QFileInfo(findFile(localPath(folder.trimmed()), file)).isFile();
}

// Writes whatever the variables matching the mask hold at this moment, so all of a file's values
// must be put before the call. The error text is the path and, on a new line, the reason.
bool save(const QString& dataFolder, const char* file, const char* pattern, const PublicVars& vars,
          QString* error)
{
    QString why;
    const QString path = fileIn(dataFolder, QLatin1String(file));
    if (saveMem(path, QLatin1String(pattern), vars, &why))
        return true;
    if (error)
        *error = QStringLiteral("Nie udało się zapisać pliku ") + path + QStringLiteral("\n") + why;
    return false;
}

} // namespace

void restoreWorkParameters(const QString& dataFolder, PublicVars& vars)
{
    const char* const files[][2] = {
        {"MIESIAC.MEM", "mm_*"}, {"STD.MEM", "std_*"},    {"SLP.MEM", "slp_*"},
        {"VOR.MEM", "vor_*"},    {"PATHS.MEM", "path_*"},
    };
    // The result is dropped on purpose: one unreadable file must not keep the following ones from
    // being restored.
    for (const auto& f : files)
        (void)restoreMem(fileIn(dataFolder, QLatin1String(f[0])), QLatin1String(f[1]), vars);
}

QString lendingMarker(const QString& folder, const QString& dataFolder)
{
    const QString where = folder.trimmed().isEmpty() ? dataFolder : localPath(folder.trimmed());
    return QFileInfo(findFile(where, QStringLiteral("VOR.DBC"))).isFile() ? QStringLiteral("ok")
                                                                          : QStringLiteral("brak");
}

// A blank folder gives "brak" here, whereas lendingMarker() falls back to the data folder and
// redirectionMarker() accepts blank as "ok".
QString folderMarker(const QString& folder)
{
    return !folder.trimmed().isEmpty() && QFileInfo(localPath(folder.trimmed())).isDir()
               ? QStringLiteral("ok")
               : QStringLiteral("brak");
}

// The row order is a contract: saveRedirections() pairs the folders with these rows by position,
// so moving a row means moving its input too.
const std::array<Redirection, 9>& redirections()
{
    static const std::array<Redirection, 9> rows = {{
        {"path_skladn", "- składniki płacowe", "SKLADN.DBF"},
        {"path_szabls", "- szablony składników płacowych", "SZABL_S.DBF"},
        {"path_urzad", "- urzędy skarbowe", "URZAD.DBF"},
        {"path_stanow", "- stanowiska pracy", "STANOWIS.DBF"},
        {"path_zawod", "- zawody", "ZAWOD.DBF"},
        {"path_tday", "- typy dni wolnych", "TYP_DAY.MEM"},
        {"path_alg", "- algorytmy obliczeniowe", "ALG_0001.DBF"},
        {"path_par", "- parametry obliczeń", "PAR_0001.DBF"},
        {"path_gminy", "- gminy", "GMINY.DBF"},
    }};
    return rows;
}

QString redirectionMarker(const QString& folder, const QString& file)
{
    return folder.trimmed().isEmpty() || exists(folder, file) ? QStringLiteral("ok")
                                                              : QStringLiteral("error");
}

// Reads the same names that saveWorkParameters() writes. The arrays count from 0 and the names
// from 1, so columns[0] is slp_1 and columns[15] is slp_16.
WorkParameters currentWorkParameters(const PublicVars& vars)
{
    WorkParameters p;
    p.year = numberOf(vars, QStringLiteral("mm_rok"));
    p.month = numberOf(vars, QStringLiteral("mm_miesiac"));
    for (int i = 0; i < 16; ++i)
        p.columns[static_cast<std::size_t>(i)] =
            numberOf(vars, QStringLiteral("slp_%1").arg(i + 1));
    p.payout = numberOf(vars, QStringLiteral("slp_dw"));
    for (int i = 0; i < 24; ++i)
        p.card[static_cast<std::size_t>(i)] = numberOf(vars, QStringLiteral("slp_z%1").arg(i + 1));
    for (int i = 0; i < 12; ++i)
        p.limited[static_cast<std::size_t>(i)] =
            numberOf(vars, QStringLiteral("slp_d%1").arg(i + 1));
    p.lendingFolder = textOf(vars, QStringLiteral("vor_pth"));
    p.reminderDays = numberOf(vars, QStringLiteral("std_dni"));
    p.postingsFolder = textOf(vars, QStringLiteral("std_deks"));
    p.account = textOf(vars, QStringLiteral("std_prac"));
    return p;
}

bool saveWorkParameters(const WorkParameters& p, const QString& dataFolder, QString* error,
                        PublicVars& vars)
{
    put(vars, QStringLiteral("mm_rok"), double(p.year));
    put(vars, QStringLiteral("mm_miesiac"), double(p.month));
    if (!save(dataFolder, "MIESIAC.MEM", "mm_*", vars, error))
        return false;
    for (int i = 0; i < 16; ++i)
        put(vars, QStringLiteral("slp_%1").arg(i + 1),
            double(p.columns[static_cast<std::size_t>(i)]));
    put(vars, QStringLiteral("slp_dw"), double(p.payout));
    for (int i = 0; i < 24; ++i)
        put(vars, QStringLiteral("slp_z%1").arg(i + 1),
            double(p.card[static_cast<std::size_t>(i)]));
    for (int i = 0; i < 12; ++i)
        put(vars, QStringLiteral("slp_d%1").arg(i + 1),
            double(p.limited[static_cast<std::size_t>(i)]));
    // Built only after the slp_ variables are set, because it is computed from vars. Its name does
    // not match "slp_*", so it stays in memory and is not written to SLP.MEM.
    put(vars, QStringLiteral("glob_lim"), build_glob_lim(vars));
    if (!save(dataFolder, "SLP.MEM", "slp_*", vars, error))
        return false;
    put(vars, QStringLiteral("std_dni"), double(p.reminderDays));
    put(vars, QStringLiteral("std_prac"), p.account);
    put(vars, QStringLiteral("std_deks"), p.postingsFolder);
    if (!save(dataFolder, "STD.MEM", "std_*", vars, error))
        return false;
    put(vars, QStringLiteral("vor_pth"), p.lendingFolder);
    return save(dataFolder, "VOR.MEM", "vor_*", vars, error);
}

bool saveRedirections(const QStringList& folders, const QString& dataFolder, QString* error,
                      PublicVars& vars)
{
    // A list that is too short clears the rest: with three folders, rows 0 to 2 receive them and
    // rows 3 to 8 become empty. Surplus folders are ignored.
    for (std::size_t i = 0; i < redirections().size(); ++i)
        put(vars, QLatin1String(redirections()[i].variable),
            static_cast<qsizetype>(i) < folders.size() ? folders[static_cast<qsizetype>(i)]
                                                       : QString());
    return save(dataFolder, "PATHS.MEM", "path_*", vars, error);
}

} // namespace zep
