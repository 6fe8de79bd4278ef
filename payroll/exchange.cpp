/*
 * Copies a chosen part of the program's tables and settings to a folder of .dbf and .mem files,
 * and back again. Both directions go through the rows of exchangeSet, picked by the flags in the
 * request. Export writes file after file and stops at the first failure, leaving the files already
 * written. Import works in stages whose order matters: read and check all chosen files, settle
 * earlier interrupted replacements, lock the target tables, replace their rows with the settings
 * written from a callback, then refresh and unlock.
 */
#include "payroll/exchange.h"

#include "payroll/dbase3_file.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/status_text.h"
#include "shell/comm_ini.h"
#include "shared/store/replace_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace zep::payroll {

namespace {

// Gives two spellings of one folder the same text, with links resolved, so that they can be
// compared. Qt returns an empty canonical path for a folder that does not exist; the cleaned
// absolute path stands in then.
QString canonical(const QString& folder)
{
    const QString c = QFileInfo(folder).canonicalFilePath();
    return c.isEmpty() ? QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) : c;
}

// Returns false so that a caller can report and leave in one statement. It releases nothing: locks
// must be given up before the call.
bool refuse(const QString& text)
{
    dialogs().message(text, QStringLiteral("Błąd..."), 16);
    return false;
}

// The local folder of the text typed, created when missing; empty when it cannot be had.
QString exchangeFolder(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QString();
    const QString folder = localPath(typed.trimmed());
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}

// The separate folder applies only to a set marked typDayFolder, and only while path_tday is not
// blank. The answer depends on the variables at the moment of the call, which matters during an
// import that also changes the paths.
QString settingsFolder(const ExchangeSettings& s, const QString& dataFolder, const PublicVars& vars)
{
    if (!s.typDayFolder)
        return dataFolder;
    if (textOr(QStringLiteral("path_tday"), QString(), vars).trimmed().isEmpty())
        return dataFolder;
    return typ_day_folder(vars);
}

// Describes the columns as the exported file will have them. Type F becomes N because dBase III
// has no F type, and offset and flags are cleared since they belong to the local table's record
// layout.
std::vector<store::FieldDesc> exportFields(const store::Table& table)
{
    std::vector<store::FieldDesc> out;
    for (store::FieldDesc f : table.fields()) {
        if (f.flags & 0x01) // the engine's own hidden columns
            continue;
        if (f.type == 'F')
            f.type = 'N';
        f.offset = 0;
        f.flags = 0;
        out.push_back(f);
    }
    return out;
}

} // namespace

const std::vector<ExchangeRow>& exchangeSet()
{
    const auto mem = [](const char* file, const char* pattern, const char* local, bool typDay = false) {
        return ExchangeSettings{QString::fromLatin1(file), QString::fromLatin1(pattern), QString::fromLatin1(local),
                                typDay};
    };
    // The position of a row is its meaning for the callers: request.checked is matched by index,
    // so inserting or moving a row shifts which flag selects it. The order also decides the order
    // in which settings are written on import.
    static const std::vector<ExchangeRow> rows = {
        {"ch_urz", "ci_urz", QStringLiteral("urzędy skarbowe"), {{"urzad", "URZ"}}, {}},
        {"ch_zaw", "ci_zaw", QStringLiteral("zawody"), {{"zawod", "ZW"}}, {}},
        {"ch_stn", "ci_stn", QStringLiteral("stanowiska"), {{"stanowis", "ST"}, {"gminy", "GM"}}, {}},
        {"ch_sza", "ci_sza", QStringLiteral("szablony składników"), {{"szabl_s", "SZ_S"}, {"szabl_sl", "SZ_SL"}}, {}},
        {"ch_alg", "ci_alg", QStringLiteral("algorytmy"), {{"alg_0001", "ALG"}}, {}},
        {"ch_par", "ci_par", QStringLiteral("parametry "), {{"par_0001", "PAR"}}, {}},
        {"ch_skl", "ci_skl", QStringLiteral("składniki płacowe"), {{"skladn", "SKL"}}, {}},
        {"ch_pi", "ci_pi", QStringLiteral("parametry PIT-11"), {},
         {mem("p11", "p11_*", "P11.MEM"), mem("p11_2", "p??_?", "P11_2.MEM")}},
        {"ch_po", "ci_po", QStringLiteral("parametry ogólne"), {},
         {mem("slp", "slp_*", "SLP.MEM"), mem("std", "std_*", "STD.MEM")}},
        {"ch_dn", "ci_dn", QStringLiteral("typy dni wolnych"), {}, {mem("typ_day", "d_*", "typ_day.MEM", true)}},
        {"ch_pt", "ci_pt", QStringLiteral("ścieżki"), {}, {mem("paths", "path_*", "PATHS.MEM")}},
    };
    return rows;
}

bool eksportuj(store::Session& areas, const ExchangeRequest& request, const PublicVars& vars)
{
    const std::vector<ExchangeRow>& set = exchangeSet();
    if (request.folder.trimmed().isEmpty())
        return refuse(QStringLiteral("Podaj folder, do którego mają trafić dane."));
    const QString folder = exchangeFolder(request.folder);
    if (folder.isEmpty())
        return refuse(QStringLiteral("Nie można utworzyć folderu: ") + request.folder);

    // The exchange names are those of the program's own tables: never write into a folder
    // that holds them.
    QStringList guarded = {canonical(request.dataFolder)};
    // Tables of unchecked rows are guarded too, and by the folder their open file really lies in,
    // which may differ from dataFolder.
    for (std::size_t i = 0; i < set.size(); ++i) {
        for (const ExchangeTable& t : set[i].tables) {
            if (store::Cursor* c = areas.cursor(t.alias))
                guarded << canonical(QFileInfo(QString::fromStdString(c->table().path())).absolutePath());
        }
    }
    // The folder exists by now, as exchangeFolder has made it, so a link to the data folder is
    // resolved and recognised here.
    if (guarded.contains(canonical(folder)))
        return refuse(QStringLiteral("Folder wymiany nie może być folderem danych: ") + request.folder);

    for (std::size_t i = 0; i < set.size(); ++i) {
        // A flag list shorter than the set counts as unchecked for the rows beyond its end.
        if (i >= request.checked.size() || !request.checked[i])
            continue;
        for (const ExchangeTable& t : set[i].tables) {
            store::Cursor* shared = areas.cursor(t.alias);
            if (!shared)
                return refuse(QStringLiteral("Tabela ") + QString::fromLatin1(t.alias) + QStringLiteral(" nie jest otwarta."));
            // A cursor of our own walks the rows in the file's order and leaves the shared one alone.
            store::Cursor c(shared->sharedTable());
            std::vector<Dbase3Row> rows;
            const std::vector<store::FieldDesc>& all = c.table().fields();
            const std::vector<store::FieldDesc> fields = exportFields(c.table());
            QString error;
            store::Status s = c.goTop();
            for (; s && !c.eof(); s = c.skip()) {
                Dbase3Row row;
                // A field's place in the export differs from its place in the table once a hidden
                // column is left out: with one hidden at index 0, the first exported field is read
                // from index 1. Hence the lookup by name. A value that cannot be read goes out as
                // an empty one.
                for (const store::FieldDesc& f : fields) {
                    for (std::size_t k = 0; k < all.size(); ++k) {
                        if (all[k].name == f.name) {
                            auto v = c.get(static_cast<int>(k));
                            row.push_back(v ? *v : store::Value());
                        }
                    }
                }
                rows.push_back(std::move(row));
            }
            // The walk ends either at the end of the table or on a failed step. In the second case
            // the rows gathered so far are incomplete, and the error keeps them from being
            // written.
            if (!s)
                error = statusText(s);
            const QString path = folder + QLatin1Char('/') + t.file + QStringLiteral(".dbf");
            if (!error.isEmpty() || !writeDbase3(path, fields, rows, &error))
                return refuse(QStringLiteral("Nie zapisano tabeli ") + t.file + QStringLiteral(":\n") + error);
        }
        // Settings are exported from the variables in memory, not copied from the local .mem
        // files.
        for (const ExchangeSettings& m : set[i].settings) {
            QString error;
            if (!saveMem(folder + QLatin1Char('/') + m.file + QStringLiteral(".mem"), m.pattern, vars, &error))
                return refuse(QStringLiteral("Nie zapisano pliku ") + m.file + QStringLiteral(".mem:\n") + error);
        }
    }
    dialogs().message(QStringLiteral("Dane zapisano w folderze: ") + shownPath(request.folder), QStringLiteral("Gotowe..."), 64,
                      4000);
    return true;
}

namespace {

struct PendingTable {
    store::Cursor* shared = nullptr;
    QString file;
    Dbase3Table data;
};
// Points into the static list of exchangeSet, so the pointer stays valid for the whole import.
struct PendingSettings {
    const ExchangeSettings* settings = nullptr;
    QString path;
};

// The file's rows for the local table: fields matched by name, empty values left out.
std::vector<std::vector<std::pair<int, store::Value>>> rowsFor(const store::Table& local, const Dbase3Table& data)
{
    // Maps each column of the file to its local index, negative when the local table has no such
    // field. With file columns A and B, where only B exists locally at index 4, target is {-1, 4}
    // and each row yields at most one pair, for index 4.
    std::vector<int> target;
    for (const store::FieldDesc& f : data.fields)
        target.push_back(local.fieldIndex(f.name));
    std::vector<std::vector<std::pair<int, store::Value>>> rows;
    rows.reserve(data.rows.size());
    for (const Dbase3Row& row : data.rows) {
        std::vector<std::pair<int, store::Value>> values;
        for (std::size_t i = 0; i < row.size() && i < target.size(); ++i)
            if (target[i] >= 0 && !row[i].isNull())
                values.emplace_back(target[i], row[i]);
        rows.push_back(std::move(values));
    }
    return rows;
}

// The settings an import changes, as they were: the variables of the families and the bytes
// of their local files, put back when the import does not go through.
class SettingsBefore {
public:
    explicit SettingsBefore(PublicVars& vars) : m_vars(vars) {}
    // Must run before the family's variables or its local file are touched, since it records
    // whatever it finds at that moment.
    void keep(const QString& pattern, const QString& localFile)
    {
        for (const QString& name : m_vars.names(pattern))
            m_values.emplace_back(name, m_vars.value(name));
        QFile f(localFile);
        // Braced initialisers are evaluated from left to right, so the file is opened before
        // readAll is called.
        m_files.push_back({localFile, f.open(QIODevice::ReadOnly), f.readAll()});
    }
    void putBack()
    {
        for (const auto& [name, value] : m_values)
            m_vars.set(name, value);
        for (const File& f : m_files) {
            if (!f.existed) {
                QFile::remove(f.path);
                continue;
            }
            // QSaveFile replaces the target only on commit, so a short write leaves the file on
            // disk as it is.
            QSaveFile out(f.path);
            if (out.open(QIODevice::WriteOnly) && out.write(f.bytes) == f.bytes.size())
                (void)out.commit();
        }
    }

private:
    struct File {
        QString path;
        bool existed = false;
        QByteArray bytes;
    };
    PublicVars& m_vars;
    std::vector<std::pair<QString, PubValue>> m_values;
    std::vector<File> m_files;
};

} // namespace

bool importuj(store::Session& areas, const ExchangeRequest& request, const ConfirmPaths& confirmPaths,
              PublicVars& vars)
{
    const std::vector<ExchangeRow>& set = exchangeSet();
    if (request.folder.trimmed().isEmpty())
        return refuse(QStringLiteral("Podaj folder, z którego mają być wczytane dane."));
    const QString folder = exchangeFolder(request.folder);
    if (folder.isEmpty())
        return refuse(QStringLiteral("Nie można utworzyć folderu: ") + request.folder);

    // Everything is read and checked before the first local row or file changes.
    std::vector<PendingTable> tables;
    std::vector<PendingSettings> settings;
    for (std::size_t i = 0; i < set.size(); ++i) {
        if (i >= request.checked.size() || !request.checked[i])
            continue;
        for (const ExchangeTable& t : set[i].tables) {
            // A checked row whose file is not in the folder is passed over without a message, so a
            // folder with only part of the set can be imported.
            const QString path = findFile(folder, t.file + QStringLiteral(".dbf"));
            if (!QFileInfo(path).isFile())
                continue;
            store::Cursor* shared = areas.cursor(t.alias);
            if (!shared)
                return refuse(QStringLiteral("Tabela ") + QString::fromLatin1(t.alias) + QStringLiteral(" nie jest otwarta."));
            QString error;
            auto data = readDbase3(path, &error);
            if (!data)
                return refuse(QStringLiteral("Plik ") + path + QStringLiteral(" jest uszkodzony, nic nie wczytano.\n") + error);
            tables.push_back({shared, t.file, std::move(*data)});
        }
        for (const ExchangeSettings& m : set[i].settings) {
            const QString path = findFile(folder, m.file + QStringLiteral(".mem"));
            if (!QFileInfo(path).isFile())
                continue;
            QFile f(path);
            QString error;
            // The decoded result is only a test of the file here; restoreMem reads the same path
            // again once the tables are ready to change.
            if (!f.open(QIODevice::ReadOnly) || !decodeMem(f.readAll(), &error))
                return refuse(QStringLiteral("Plik ") + path + QStringLiteral(" jest uszkodzony, nic nie wczytano.\n") + error);
            // Without a callback, or when it answers no, only the path settings are skipped and
            // the rest of the import goes on.
            if (m.pattern == QLatin1String("path_*")) {
                if (!confirmPaths || !confirmPaths())
                    continue;
            }
            settings.push_back({&m, path});
        }
    }

    // Every table is held before any of them changes.
    std::vector<store::Cursor*> locked;
    auto unlock = [&] {
        for (store::Cursor* c : locked)
            (void)c->unlockFile();
    };
    // An earlier import cut short is settled in every table of the set it may have reached.
    for (const ExchangeRow& row : set) {
        for (const ExchangeTable& t : row.tables) {
            store::Cursor* shared = areas.cursor(t.alias);
            if (!shared || !QFileInfo::exists(QString::fromStdString(store::replacementMark(shared->table().path()))))
                continue;
            if (!lockTableBriefly(*shared))
                return refuse(QStringLiteral("Tabela ") + QString::fromStdString(shared->table().path()) +
                              QStringLiteral(" jest zajęta na innym stanowisku, nic nie wczytano."));
            // The lock is released before the result is examined, so a failed settlement does not
            // leave the table held.
            const store::Status settled = store::settleReplacement(shared->table(), *store::posixFileSystem());
            (void)shared->unlockFile();
            if (!settled)
                return refuse(statusText(settled));
        }
    }
    for (PendingTable& t : tables) {
        // Two pending files may lead to the same cursor; it is locked once and so unlocked once.
        if (std::find(locked.begin(), locked.end(), t.shared) != locked.end())
            continue;
        // Tables locked earlier in this loop are released before the message, so other
        // workstations do not wait while it is shown.
        if (!lockTableBriefly(*t.shared)) {
            unlock();
            return refuse(QStringLiteral("Tabela ") + QString::fromStdString(t.shared->table().path()) +
                          QStringLiteral(" jest zajęta na innym stanowisku, nic nie wczytano."));
        }
        locked.push_back(t.shared);
    }
    // All tables are replaced together or none; the settings are written just before the
    // replacement is made final and put back as they were when it does not go through.
    std::vector<store::RowReplacement> replacements;
    for (PendingTable& t : tables)
        replacements.push_back({t.shared->sharedTable(), rowsFor(t.shared->table(), t.data)});
    SettingsBefore before(vars);
    QString settingsFailure;
    // Handed to replaceRowsTogether, which learns from the returned status whether the settings
    // were written.
    const auto writeSettings = [&]() -> store::Status {
        for (const PendingSettings& p : settings) {
            const ExchangeSettings& m = *p.settings;
            // The folder is worked out anew for each entry. The days-off entry stands before the
            // path entry in the set, so it is saved to the folder in force before any imported
            // path_tday.
            const QString local = settingsPath(settingsFolder(m, request.dataFolder, vars), m.local);
            before.keep(m.pattern, local);
            restoreMem(p.path, m.pattern, vars);
            QString error;
            // A failure here puts back this family and those handled before it. The text is kept
            // aside because the status alone does not name the file.
            if (!saveMem(local, m.pattern, vars, &error)) {
                settingsFailure = QStringLiteral("Nie zapisano pliku ") + m.local + QStringLiteral(":\n") + error;
                before.putBack();
                return store::Status(store::Code::WriteFailed, "settings");
            }
        }
        return {};
    };
    const store::Status replaced = store::replaceRowsTogether(replacements, writeSettings);
    // The shared cursors are refreshed while the locks are still held, whether the replacement
    // succeeded or not.
    for (store::Cursor* c : locked)
        (void)c->refresh();
    unlock();
    if (!replaced) {
        // A settings failure also makes replaced fail, so it is looked at first to show the
        // message that names the file.
        if (!settingsFailure.isEmpty())
            return refuse(settingsFailure + QStringLiteral("\nNic nie wczytano."));
        return refuse(QStringLiteral("Nie udało się wczytać tabel:\n") + statusText(replaced));
    }
    dialogs().message(QStringLiteral("Dane zostały wczytane..."), QStringLiteral("Gotowe..."), 64, 4000);
    return true;
}

} // namespace zep::payroll
