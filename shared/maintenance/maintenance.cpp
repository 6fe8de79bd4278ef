/*
 * Verifies and repairs a ZEP data folder: the database container, the tables named by the schema
 * and their index tags. wer_struc works in passes; a pass validates and packs the container,
 * checks table layouts in test_dbf, then erases and builds tags in inde_dbf, and a pass that goes
 * through writes VERSION.MEM. Work left undone raises the public variable rep_this, which makes
 * wer_struc try another pass, while m_ended stops the work for good once the error handler answers
 * Ended. The table and tag steps need the container that openContainer puts in m_dbc. Engine files
 * go through m_fs, which is a batching file system while a folder is built from nothing. pack_dat
 * and reindex are separate entries sharing the same helpers.
 */
#include "shared/maintenance/maintenance.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/status_text.h"
#include "shared/lib/version_gate.h"
#include "shared/maintenance/conversion.h"
#include "shared/schema/tables.h"
#include "shared/schema/tags.h"
#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

namespace zep {

namespace {

namespace fs = std::filesystem;
using store::Code;
using store::Status;

constexpr const char* kContainer = "ZEP";
// The container counts as present only when all three files are found; wer_struc deletes what is
// left of an incomplete one before it creates a new one.
constexpr const char* kContainerFiles[] = {"ZEP.DBC", "ZEP.DCX", "ZEP.DCT"};
constexpr const char* kScratchFields = "TMP_S";
constexpr const char* kScratchTable = "AKUKU";
constexpr const char* kCopyTable = "tmp_file";
// Holds the name of the tag being built; kontrola writes it before a build and removes it after a
// finished one.
constexpr const char* kMarker = "error_i.mem";

QString q(const std::string& s) { return QString::fromStdString(s); }

std::string upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 give where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// An undeclared variable, or one of another type, reads as false, so callers need not check for it
// first.
bool logicalVar(const char* name)
{
    const QString n = QString::fromLatin1(name);
    return pub().declared(n) && typeOf(pub().value(n)) == PubType::Logical && pub().logical(n);
}

// An existing variable is assigned in place; it is declared afresh when it is missing or when set
// refuses the value.
void setVar(const char* name, const PubValue& value)
{
    const QString n = QString::fromLatin1(name);
    if (!pub().declared(n) || !pub().set(n, value))
        pub().declare(n, value);
}

// The fallback stands in for a variable that is undeclared or not text. A declared empty text is
// returned as it is, not replaced by the fallback.
QString textVar(const char* name, const QString& fallback = QString())
{
    const QString n = QString::fromLatin1(name);
    if (pub().declared(n) && typeOf(pub().value(n)) == PubType::Text)
        return pub().text(n);
    return fallback;
}

// The flag means that something in the current pass was left undone. It lives among the public
// variables, so it is shared state: PrivateVar must save it around a run, and wer_struc clears it
// before each pass.
bool repThis() { return logicalVar("rep_this"); }
void setRepThis(bool on) { setVar("rep_this", on); }

// A variable the procedure declares private: it starts with `start`, and the value it had
// before comes back when the procedure ends (unless the work ended and released everything).
class PrivateVar {
public:
    PrivateVar(const char* name, const PubValue& start) : m_name(QString::fromLatin1(name))
    {
        // The old value is copied before setVar runs; afterwards only the starting value could be
        // found.
        if (const PubValue* old = pub().find(m_name))
            m_old = *old;
        setVar(name, start);
    }
    ~PrivateVar()
    {
        // Nothing is restored when the variable is no longer declared, so a release of the public
        // variables is not undone here. A variable that did not exist before keeps its last value.
        if (m_old && pub().declared(m_name))
            pub().declare(m_name, *m_old);
    }
    PrivateVar(const PrivateVar&) = delete;
    PrivateVar& operator=(const PrivateVar&) = delete;

private:
    QString m_name;
    // Empty when the variable did not exist at construction, which tells the destructor to restore
    // nothing.
    std::optional<PubValue> m_old;
};

store::TableSpec specOf(std::vector<store::FieldDesc> fields)
{
    store::TableSpec desc;
    desc.fields = std::move(fields);
    // With overwrite on, a scratch table left by an earlier run does not block a new one of the
    // same name.
    desc.overwrite = true;
    return desc;
}

// The file of a table's memo beside it, whatever the case of its extension; empty when none.
std::string memoOf(const std::string& tablePath)
{
    fs::path p(tablePath);
    const std::string folder = p.parent_path().string();
    // A bare file name has an empty parent path, which stands for the current folder and is
    // searched as ".".
    return store::findIgnoringCase(*store::posixFileSystem(), folder.empty() ? "." : folder,
                                   p.stem().string() + ".FPT");
}

// Removal is best effort: a missing file or a failed delete is ignored. The empty path is skipped,
// so the result of a lookup that found nothing can be passed straight in.
void removeFile(const std::string& path)
{
    std::error_code ec;
    if (!path.empty())
        fs::remove(path, ec);
}

// An existing target is replaced by the rename. A rename cannot cross file systems, so both paths
// should lie on the same one; the callers here use names in the same folder.
Status renameOver(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec)
        return Status(Code::WriteFailed, "cannot rename \"" + from + "\" to \"" + to + "\": " +
                                             ec.message());
    return {};
}

// A copy of `from` at `to`, on the disk before it takes its name (a crash leaves no partial
// copy under that name).
Status copyDurably(const std::string& from, const std::string& to)
{
    // The partial file sits beside its target, which keeps the final rename within one folder.
    const std::string part = to + ".part";
    std::error_code ec;
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (ec)
        return Status(Code::WriteFailed,
                      "cannot copy \"" + from + "\" to \"" + to + "\": " + ec.message());
    // The flush must come before the rename. Renamed first, the file could carry its final name
    // after a crash while its content had not reached the disk.
    auto file = store::posixFileSystem()->open(part, store::OpenFlags{});
    Status s = file ? (*file)->flush() : file.status();
    if (s)
        s = renameOver(part, to);
    if (!s)
        removeFile(part);
    return s;
}

// Text values compare as stored, without the padding of their field.
store::Value comparable(const store::Value& v)
{
    if (v.kind() != store::Value::Kind::Text)
        return v;
    std::string t = v.text();
    // Only trailing blanks go: "AB   " equals "AB", but " AB" does not. A text of blanks alone
    // becomes empty and so equals an unfilled field.
    while (!t.empty() && t.back() == ' ')
        t.pop_back();
    return store::Value(std::move(t));
}

// Feeds a table's records one by one to an index build.
auto recordSource(store::Table& table)
{
    // The buffer belongs to the lambda and is overwritten on each call, so a record view should be
    // used before the next one is asked for. The table is held by reference and must outlive the
    // build.
    return [&table, buf = std::string()](std::uint32_t recno) mutable
           -> store::Result<store::RecordView> {
        if (Status s = table.readRecord(recno, buf); !s)
            return s;
        return table.view(buf, recno);
    };
}

} // namespace

// A null disk falls back to the POSIX file system. m_fs starts out equal to m_disk; wer_struc
// swaps it for the batching one during a fresh build and puts it back.
Maintenance::Maintenance(MaintenanceEnv env, std::shared_ptr<store::FileSystem> disk)
    : m_env(std::move(env)), m_disk(disk ? std::move(disk) : store::posixFileSystem()), m_fs(m_disk)
{
}

Maintenance::~Maintenance() = default;

// Without a folder the name stays bare and so refers to the current directory.
std::string Maintenance::file(const std::string& name) const
{
    if (m_env.folder.isEmpty())
        return name;
    return (fs::path(m_env.folder.toStdString()) / name).string();
}

// Finds the table whatever the case of its file name and returns an empty string when there is
// none, which callers take to mean that the table does not exist. Without a folder the path is cut
// to the file name, so that it has the same form as the names file() gives.
std::string Maintenance::tableFile(const std::string& table) const
{
    const std::string folder = m_env.folder.isEmpty() ? "." : m_env.folder.toStdString();
    std::string found = store::findIgnoringCase(*store::posixFileSystem(), folder, table + ".DBF");
    if (found.empty())
        return {};
    return m_env.folder.isEmpty() ? fs::path(found).filename().string() : found;
}

bool Maintenance::containerPresent() const
{
    const std::string folder = m_env.folder.isEmpty() ? "." : m_env.folder.toStdString();
    for (const char* name : kContainerFiles)
        if (store::findIgnoringCase(*store::posixFileSystem(), folder, name).empty())
            return false;
    return true;
}

// A caller may supply its own wait, even one that does nothing, as buildDataFolder does. Only an
// empty callback leads to a real sleep.
void Maintenance::pause(int ms)
{
    if (m_env.pause)
        m_env.pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Returns true only for a good status. False alone does not mean that the work must stop: the
// caller has to look at m_ended to tell a reported failure from an ended run. Once the run has
// ended, later failures are swallowed, so the user sees no chain of messages while the methods
// unwind.
bool Maintenance::report(const Status& status, const std::string& file, const char* statement,
                         const char* procedure)
{
    if (status.isOk())
        return true;
    if (m_ended)
        return false;
    if (reportStatus(status, q(file), QString::fromLatin1(statement),
                     QString::fromLatin1(procedure)) == ErrAction::Ended)
        m_ended = true;
    return false;
}

// m_dbc normally points into the object m_own holds, so both are cleared together; a pointer kept
// here would dangle.
void Maintenance::closeAll()
{
    m_own.reset();
    m_dbc = nullptr;
}

// Closes the container held so far before opening it again, since a second exclusive open would
// collide with the first. On failure m_dbc stays null, which test_dbf2, dod_bazy and the
// one-argument inde_dbf test before working.
bool Maintenance::openContainer()
{
    closeAll();
    auto dbc = store::Database::open(file(std::string(kContainer) + ".DBC"), true, m_fs);
    if (!dbc) {
        report(dbc.status(), file(std::string(kContainer) + ".DBC"), "OPEN DATABASE ZEP EXCLUSIVE",
               "wer_struc");
        return false;
    }
    m_own = std::move(*dbc);
    m_dbc = m_own.get();
    return true;
}

// ---- verification -----------------------------------------------------------------------

bool Maintenance::wer_struc()
{
    m_ended = false;
    m_passes = 0;
    // Remembers the tables whose refused conversion was already shown, so that a table failing in
    // several passes of one run is announced once.
    m_reported.clear();
    closeAll();

    // Single-entry index files belong to no table of the container.
    const std::string folder = m_env.folder.isEmpty() ? "." : m_env.folder.toStdString();
    if (auto names = store::posixFileSystem()->list(folder)) {
        // The length test asks for at least one character before the extension: "A.IDX" is
        // removed, while a file named just ".idx" has four characters and stays.
        for (const std::string& n : *names)
            if (n.size() > 4 && lower(n.substr(n.size() - 4)) == ".idx")
                removeFile(file(n));
    }

    // A folder with neither container nor tables is built from nothing: nothing in it is
    // worth the disk's wait at every step, so each file goes to the disk once, before the
    // version file (see BatchedSyncFileSystem). Anything else keeps every step durable.
    bool fresh = !containerPresent();
    // A single table file is enough to make the folder not fresh, because it may hold data.
    for (const std::string& name : schema::def_bazy())
        fresh = fresh && tableFile(name).empty();
    if (fresh) {
        if (!m_batch)
            m_batch = std::make_shared<BatchedSyncFileSystem>(m_disk);
        m_fs = m_batch;
    }
    // Runs on each return from the function, early ones included: what is still batched goes to
    // the disk and m_fs is the ordinary file system again. The result is ignored here because the
    // path that records the version syncs and checks by itself.
    struct Durable {
        Maintenance& m;
        ~Durable()
        {
            if (m.m_batch)
                (void)m.m_batch->syncAll();
            m.m_fs = m.m_disk;
        }
    } durable{*this};

    // An incomplete container is cleared away first, so that the new one does not meet leftovers
    // of the old. Files that are not found give an empty path, which removeFile skips.
    if (!containerPresent()) {
        for (const char* name : kContainerFiles)
            removeFile(store::findIgnoringCase(*store::posixFileSystem(), folder, name));
        const Status created = store::Database::create(file(kContainer), true, m_fs);
        report(created, file(kContainer), "CREATE DATABASE ZEP", "wer_struc");
        if (m_ended)
            return false;
        // The new container is empty, so the tables already in the folder are entered at once. If
        // the creation failed without ending the run, the passes below still start and raise
        // rep_this when the container does not open.
        if (created && openContainer())
            dod_bazy();
    }
    closeAll();
    if (m_ended)
        return false;

    setVar("glob_err", true);
    // Lives until the function returns, so the caller's rep_this comes back whatever the passes
    // did to it.
    PrivateVar privateRep("rep_this", false);

    bool clean = false;
    // Each pass starts over from the container. The loop ends with a clean pass, with an ended
    // run, or after kMaxPasses passes.
    while (!m_ended) {
        ++m_passes;
        // Cleared for each pass; otherwise one failure in the first pass would keep all later ones
        // from counting as clean.
        setRepThis(false);
        dialogs().wait(QStringLiteral("Kontrola bazy danych - czekaj..."));
        if (openContainer()) {
            // A failed validation or pack is reported but does not raise rep_this here; unless the
            // run has ended, the pass goes on to the table check.
            auto validated = m_dbc->validate(file("err.txt"));
            if (!validated)
                report(validated.status(), file("err.txt"), "VALIDATE DATABASE TO FILE err.txt",
                       "wer_struc");
            if (!m_ended)
                report(m_dbc->pack(), m_dbc->path(), "PACK DATABASE", "wer_struc");
        } else if (!m_ended) {
            setRepThis(true);
        }
        // The container is closed after packing and opened anew, so the table check starts from
        // what the file now holds.
        closeAll();
        dialogs().waitClear();
        if (m_ended)
            break;

        if (openContainer()) {
            test_dbf();
            // Tags are touched only when each table passed its check, since a table with the wrong
            // layout may lack the fields that its keys use.
            if (!m_ended && !repThis()) {
                // Erasing comes before creating. Each call reads the catalogue again, so the
                // create plan is drawn up from the tags that are left after the erase.
                inde_dbf(QStringLiteral("E"));
                if (!m_ended)
                    inde_dbf(QStringLiteral("C"));
                // Only a pass whose table check and tag pass both went through records the
                // version: the version gate lets the work start on that record alone.
                if (!m_ended && !repThis()) {
                    // The application's own version variables win; the built-in constants serve
                    // only when those are missing or not text.
                    const QString ver = textVar("ap_ver", QString::fromUtf16(kVerNr));
                    const QString date = textVar("ap_ver_data", QString::fromUtf16(kVerDat));
                    setVar("ver_nr", ver);
                    setVar("ver_dat", date);
                    // These two are filled in only when undeclared, so values set earlier are
                    // kept. The save below takes the variables by the pattern ver_*, so another
                    // public variable with that prefix would land in the file too.
                    if (!pub().declared(QStringLiteral("ver_sys")))
                        setVar("ver_sys", QStringLiteral("ZEP"));
                    if (!pub().declared(QStringLiteral("ver_opis")))
                        setVar("ver_opis", QStringLiteral("Davod o rezuv"));
                    QString error;
                    // Every file of a folder built from nothing on the disk first.
                    closeAll();
                    // A failed sync returns before VERSION.MEM is written, so the version record
                    // cannot vouch for files that did not reach the disk. For a folder that was
                    // not fresh in any run of this object, m_batch is null and the step is
                    // skipped.
                    if (m_batch && !report(m_batch->syncAll(), m_env.folder.toStdString(),
                                           "FLUSH", "wer_struc")) {
                        return false;
                    }
                    m_fs = m_disk;
                    if (saveMem(q(file("VERSION.MEM")), QStringLiteral("ver_*"), pub(), &error)) {
                        clean = true;
                    } else {
                        dialogs().message(QStringLiteral("Nie udało się zapisać pliku VERSION.MEM") +
                                              QStringLiteral("\n") + error,
                                          QStringLiteral("UWAGA"), 48);
                        closeAll();
                        return false;
                    }
                }
            }
        } else if (!m_ended) {
            setRepThis(true);
        }
        // An unclean pass is worth repeating because its repairs stay: a tag held back in one pass
        // can be built in the next.
        if (clean || m_ended || m_passes >= kMaxPasses)
            break;
    }
    closeAll();
    return clean && !m_ended;
}

void Maintenance::test_dbf()
{
    for (const std::string& name : schema::def_bazy()) {
        dialogs().wait(q(name));
        pause(10);
        // The switch is turned on for each table and off after it, so it is off when the tag pass
        // follows. When the run ends inside a table it stays on.
        setVar("glob_err", true);
        test_dbf2(q(name));
        if (m_ended)
            return;
        setVar("glob_err", false);
    }
    dialogs().waitClear();
}

// Brings one table into line with its definition. The table is taken out of the container, then
// left alone, converted or created, and finish enters it again. The container must be open;
// without it the call does nothing.
void Maintenance::test_dbf2(const QString& tableName)
{
    if (!m_dbc || m_ended)
        return;
    const std::string name = upper(tableName.toStdString());
    const char* proc = "test_dbf2";

    // The table leaves the container first because the steps below work on a free table. If the
    // removal fails without ending the run, the check still goes on, and finish then finds the
    // table already entered.
    if (m_dbc->hasTable(name)) {
        report(m_dbc->removeTable(name), name, "REMOVE TABLE", proc);
        if (m_ended)
            return;
    }

    const std::vector<std::string> texts = schema::def_baza(name);
    // A table without a definition ends the whole run, not just this table: the container is
    // closed and the quit callback, if there is one, is called.
    if (texts.empty()) {
        dialogs().message(QStringLiteral("Nie znalazłem definicji struktury zbioru ") + tableName);
        m_ended = true;
        closeAll();
        if (m_env.quit)
            m_env.quit();
        return;
    }

    // Whatever happens below, a table file that exists goes back into the container.
    auto finish = [&] {
        if (m_ended)
            return;
        // The path is looked up again at the time of the call, because the table may have been
        // created since the method began.
        const std::string path = tableFile(name);
        if (path.empty() || m_dbc->hasTable(name))
            return;
        if (!report(m_dbc->addExisting(fs::path(path).filename().string()), path, "ADD TABLE",
                    proc) &&
            !m_ended)
            setRepThis(true); // a table left out of the container is not verified
    };

    // The definition as a table of fields, one row per field text (in memory: it never needs
    // to reach the disk).
    const std::string tmpS = std::string(kScratchFields) + ".DBF";
    std::vector<store::FieldDesc> layout;
    {
        auto scratch = store::Table::createTemporary(
            kScratchFields, specOf({{"FIELD_NAME", 'C', 0, 10, 0, 0},
                                    {"FIELD_TYPE", 'C', 0, 1, 0, 0},
                                    {"FIELD_LEN", 'N', 0, 3, 0, 0},
                                    {"FIELD_DEC", 'N', 0, 3, 0, 0}}));
        if (!scratch) {
            dialogs().message(tableName);
            report(scratch.status(), tmpS, "CREATE TABLE TMP_S", proc);
            if (!m_ended)
                setRepThis(true);
            finish();
            return;
        }
        store::Cursor rows(*scratch);
        for (const std::string& text : texts) {
            // A text that does not parse gives no row, so its field does not appear in the layout.
            const auto field = schema::parseFieldText(text);
            if (!field)
                continue;
            Status s = rows.appendBlank();
            if (s) s = rows.replace("FIELD_NAME", store::Value(field->name));
            if (s) s = rows.replace("FIELD_TYPE", store::Value(std::string(1, field->type)));
            if (s) s = rows.replace("FIELD_LEN", store::Value(field->width));
            if (s) s = rows.replace("FIELD_DEC", store::Value(field->decimals));
            if (!report(s, tmpS, "APPEND TMP_S", proc)) {
                if (!m_ended)
                    setRepThis(true);
                finish();
                return;
            }
        }
        for (Status s = rows.goTop(); s && !rows.eof(); s = rows.skip()) {
            auto n = rows.get("FIELD_NAME");
            auto t = rows.get("FIELD_TYPE");
            auto w = rows.get("FIELD_LEN");
            auto d = rows.get("FIELD_DEC");
            if (!n || !t || !w || !d)
                break;
            store::FieldDesc f;
            std::string fieldName = n->text();
            // Names come back padded to the ten characters of FIELD_NAME: "KOD" is read as "KOD"
            // and seven blanks. Untrimmed, it would not match the field names of the stored table.
            while (!fieldName.empty() && fieldName.back() == ' ')
                fieldName.pop_back();
            f.name = fieldName;
            f.type = t->text().empty() ? 'C' : t->text()[0];
            // A null width or decimal count becomes 0, and an empty type above becomes 'C'.
            f.length = static_cast<std::uint8_t>(w->isNull() ? 0 : w->number());
            f.decimals = static_cast<std::uint8_t>(d->isNull() ? 0 : d->number());
            layout.push_back(f);
        }
    }

    const std::string path = tableFile(name);
    if (!path.empty()) {
        const std::string akuku = file(std::string(kScratchTable) + ".DBF");
        auto dropScratch = [&] {
            removeFile(akuku);
            removeFile(memoOf(akuku));
        };
        // The definition's layout as the engine lays it out (memo references, offsets), made
        // in memory; AKUKU reaches the disk only when the table is converted.
        auto probe = store::Table::createTemporary(kScratchTable, specOf(layout));
        if (!report(probe.status(), akuku, "CREATE TABLE AKUKU", proc)) {
            if (!m_ended)
                setRepThis(true);
            finish();
            return;
        }
        // The comparison uses the fields as the engine laid them out, not the raw definition,
        // since the stored table's fields come from the engine as well.
        const std::vector<store::FieldDesc> defined = (*probe)->fields();
        probe->reset();

        // Cuts the link to a container that the table file itself carries. A failure is reported,
        // but the table is still opened below unless the run has ended.
        report(store::freeTable(path, m_fs), path, "FREE TABLE", proc);
        if (m_ended)
            return;
        auto stored = store::Table::open(path, {true, false}, m_fs);
        if (!stored) {
            report(stored.status(), path, "USE EXCLUSIVE", proc);
            dropScratch();
            if (!m_ended)
                setRepThis(true);
            finish();
            return;
        }
        const std::vector<store::FieldDesc> storedFields = (*stored)->fields();
        // Closed here because convertTable opens the same file exclusively again.
        stored->reset();

        if (!defined.empty() && maintenance::sameLayout(storedFields, defined)) {
            dropScratch();
            // An index file that no longer opens would stop every tag of the table from being
            // built again; the tag pass rebuilds all of them from the list, so it goes.
            const std::string index = store::structuralIndexPath(path);
            if (fs::exists(index)) {
                auto opened = store::CdxIndex::open(index, storedFields, true, false, m_fs);
                // Only a mismatch removes the index. Another failure, such as a file that cannot
                // be opened at the moment, leaves it in place.
                if (!opened && opened.status().code() == Code::IndexMismatch)
                    removeFile(index);
            }
        } else {
            dialogs().wait(q(fs::path(path).filename().string()) +
                           QStringLiteral("   Konwersja danych"));
            const bool made = report(store::Table::create(akuku, specOf(layout), m_fs), akuku,
                                     "CREATE TABLE AKUKU", proc);
            // When AKUKU could not be created, the conversion is not tried at all; either failure
            // leads to another pass.
            if ((!made || !convertTable(tableName, path, akuku)) && !m_ended)
                setRepThis(true);
            // After a successful conversion AKUKU has already been renamed to the table, so this
            // finds nothing to delete. After a failed one it clears away the partial copy.
            dropScratch();
        }
    } else {
        // A missing table is created empty under its upper-case name; finish then enters it in the
        // container.
        const std::string created = file(name + ".DBF");
        if (!report(store::Table::create(created, specOf(layout), m_fs), created, "CREATE TABLE", proc) &&
            !m_ended)
            setRepThis(true);
    }
    finish();
}

// Works in stages: the records are carried into AKUKU, AKUKU is read back and compared, the old
// table is copied aside if values were lost, and AKUKU is renamed over the table. Nothing before
// the renames writes to the table's records, so a stop until then leaves the data as it was. AKUKU
// must already exist with the new layout.
bool Maintenance::convertTable(const QString& tableName, const std::string& path,
                               const std::string& akuku)
{
    const char* proc = "test_dbf2";
    const std::string name = upper(tableName.toStdString());
    // Returns false so that callers can write "return stop(...)". The message is shown once for a
    // table in a run, though the conversion is tried again in later passes.
    auto stop = [&](const QString& text) {
        if (m_reported.insert(name).second)
            dialogs().message(QStringLiteral("Tabela ") + tableName + QStringLiteral(": ") + text +
                                  QStringLiteral("\nKonwersja tabeli do nowej struktury została "
                                                 "przerwana, plik pozostał bez zmian."),
                              QStringLiteral("Konwersja danych"), 48);
        return false;
    };

    // The table and AKUKU, both opened exclusive; false (reported) when either will not open.
    auto openBoth = [&](std::shared_ptr<store::Table>& table, std::shared_ptr<store::Table>& copy) {
        auto opened = store::Table::open(path, {true, false}, m_fs);
        if (!opened)
            return report(opened.status(), path, "USE EXCLUSIVE", proc);
        auto openedCopy = store::Table::open(akuku, {true, false}, m_fs);
        if (!openedCopy)
            return report(openedCopy.status(), akuku, "USE AKUKU EXCLUSIVE", proc);
        // Handed over only when both are open, so the caller never holds one table without the
        // other.
        table = std::move(*opened);
        copy = std::move(*openedCopy);
        return true;
    };

    // What the new layout cannot hold, a line for each field (its first record): the table is
    // converted all the same, and its old form, with every value, is kept in a dated copy.
    QStringList lost;
    std::set<std::string> lostFields;
    // Keyed by field name: if a value does not fit in records 3 and 9, the list has one line,
    // naming record 3.
    auto note = [&](const std::string& field, const QString& text) {
        if (lostFields.insert(field).second)
            lost << text;
    };

    // Carry the visible records into AKUKU.
    {
        // The block's end releases both tables, which must happen before the check below opens
        // them exclusively again.
        std::shared_ptr<store::Table> src, dst;
        if (!openBoth(src, dst))
            return false;
        if (!report(dst->zap(), akuku, "ZAP", proc))
            return false;

        const auto& from = src->fields();
        const auto& to = dst->fields();
        // For each new field, the position of the old field with the same name, or -1 when there
        // is none. A field marked -1 is not written and stays blank, so fields may change their
        // order freely.
        std::vector<int> sourceOf(to.size(), -1);
        for (std::size_t j = 0; j < to.size(); ++j)
            sourceOf[j] = src->fieldIndex(to[j].name);
        std::vector<int> dropped;
        // Old fields with no namesake in the new layout. Fields with the 0x01 flag are passed
        // over, so they never count as lost data.
        for (std::size_t k = 0; k < from.size(); ++k)
            if (!(from[k].flags & 0x01) && dst->fieldIndex(from[k].name) < 0)
                dropped.push_back(static_cast<int>(k));

        store::Cursor in(src);
        store::Cursor out(dst);
        // The status is tested in the body and not in the loop condition, so a failed step is
        // reported instead of passing for the end of the table.
        for (Status s = in.goTop(); !in.eof(); s = in.skip()) {
            if (!report(s, path, "SCAN", proc))
                return false;
            const QString where = QStringLiteral(" (rekord ") + QString::number(in.recno()) +
                                  QStringLiteral(")");
            for (int k : dropped) {
                auto v = in.get(k);
                if (!v)
                    return report(v.status(), path, "APPEND FROM", proc);
                // An empty value in a dropped field loses nothing and is not noted, so it does not
                // by itself cause a dated copy.
                if (!maintenance::isEmptyValue(*v))
                    note(from[k].name, QStringLiteral("pole ") + q(from[k].name) +
                                           QStringLiteral(" nie występuje w nowej strukturze, a "
                                                          "zawiera dane") +
                                           where + QStringLiteral("."));
            }
            if (!report(out.appendBlank(), akuku, "APPEND FROM", proc))
                return false;
            for (std::size_t j = 0; j < to.size(); ++j) {
                if (sourceOf[j] < 0)
                    continue;
                auto v = in.get(sourceOf[j]);
                if (!v)
                    return report(v.status(), path, "APPEND FROM", proc);
                // Nothing comes back when the value does not fit the new field. That is an
                // expected loss: it is noted, the field stays empty and the conversion continues.
                // A failed write of a value that does fit, below, stops the conversion instead.
                auto carried = maintenance::carryValue(*v, from[sourceOf[j]], to[j]);
                if (!carried) {
                    note(to[j].name, QStringLiteral("wartość pola ") + q(to[j].name) +
                                         QStringLiteral(" nie mieści się w nowej strukturze") +
                                         where + QStringLiteral("."));
                    continue; // left empty in the new table
                }
                const Status put = out.replace(static_cast<int>(j), *carried);
                if (!put)
                    return stop(QStringLiteral("wartości pola ") + q(to[j].name) +
                                QStringLiteral(" nie można zapisać w nowej strukturze") + where +
                                QStringLiteral(": ") + statusText(put));
            }
        }
        // The copy is flushed before it is closed, so that the comparison below works on finished
        // files.
        if (!report(dst->flush(), akuku, "CLOSE AKUKU", proc))
            return false;
    }

    // Read the copy back from the disk and compare it with the table, record for record.
    {
        std::shared_ptr<store::Table> src, copy;
        if (!openBoth(src, copy))
            return false;
        const auto& from = src->fields();
        const auto& to = copy->fields();
        store::Cursor in(src);
        store::Cursor back(copy);
        Status s = in.goTop();
        Status t = back.goTop();
        for (; s && t && !in.eof() && !back.eof(); s = in.skip(), t = back.skip()) {
            for (std::size_t j = 0; j < to.size(); ++j) {
                const int k = src->fieldIndex(to[j].name);
                auto got = back.get(static_cast<int>(j));
                if (!got)
                    return stop(QStringLiteral("kopia nie daje się odczytać: ") +
                                statusText(got.status()));
                // Starts as the empty value of the new field's type. A field without a source must
                // read back like this: a new 'C' field, for example, has to give an empty text
                // once its padding is removed.
                store::Value want = to[j].type == 'D' ? store::Value(store::Date{})
                                  : to[j].type == 'T' ? store::Value(store::DateTime{})
                                  : to[j].type == 'C' || to[j].type == 'M'
                                      ? store::Value(std::string())
                                      : store::Value();
                if (k >= 0) {
                    auto v = in.get(k);
                    if (!v)
                        return report(v.status(), path, "SCAN", proc);
                    // A value the new field cannot hold was left empty (the copy keeps it).
                    if (auto carried = maintenance::carryValue(*v, from[k], to[j]))
                        want = *carried;
                }
                if (comparable(*got) != comparable(want))
                    return stop(QStringLiteral("kopia różni się od oryginału w polu ") +
                                q(to[j].name) + QStringLiteral(" (rekord ") +
                                QString::number(in.recno()) + QStringLiteral(")."));
            }
        }
        // The loop stops when either side runs out. With 10 records in the table and 9 in the
        // copy, the copy is at its end while the table is not, so the two eof values differ and
        // the conversion stops. A failed read on either side is refused here too.
        if (!s || !t || in.eof() != back.eof())
            return stop(QStringLiteral("kopia ma inną liczbę rekordów niż oryginał."));
    }

    // These names are looked up before any rename. Afterwards a search by the table's name would
    // find the new memo, and it could no longer be told from the old one.
    const std::string akukuMemo = memoOf(akuku);
    const std::string oldMemo = memoOf(path);
    const std::string oldIndex = [&] {
        const std::string p = store::structuralIndexPath(path);
        return fs::exists(p) ? p : std::string();
    }();

    // Values the new layout cannot hold: the table as it is goes to a dated copy beside it
    // first (its memo and index files with it), so that nothing is lost.
    std::string kept;
    if (!lost.isEmpty()) {
        const fs::path table(path);
        const std::string stamp =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
        fs::path base = table.parent_path() / (table.stem().string() + "_" + stamp);
        // The stamp is exact to the second, so a second conversion within it meets an existing
        // file. The name then gets a number, starting with _2 and rising until it is free.
        for (int n = 2; fs::exists(base.string() + ".DBF"); ++n)
            base = table.parent_path() / (table.stem().string() + "_" + stamp + "_" + std::to_string(n));
        Status s;
        // The .DBF is copied last, so a dated table appears only when its memo and index are
        // complete. The search for a free name above tests the .DBF alone.
        if (!oldMemo.empty())
            s = copyDurably(oldMemo, base.string() + ".FPT");
        if (s && !oldIndex.empty())
            s = copyDurably(oldIndex, base.string() + ".CDX");
        if (s)
            s = copyDurably(path, base.string() + ".DBF");
        // A failed copy ends the conversion with the table untouched. The .DBF was the last step
        // and did not get its name, so only the memo and index copies need removing.
        if (!s) {
            removeFile(base.string() + ".FPT");
            removeFile(base.string() + ".CDX");
            return stop(lost.join(u'\n') + QStringLiteral("\nKopii tabeli nie udało się zapisać: ") +
                        statusText(s));
        }
        kept = base.string() + ".DBF";
    }

    // The copy takes the table's place. Each rename replaces its target in one step, so the
    // table is never without its file; the old index no longer fits and is discarded.
    if (!akukuMemo.empty()) {
        // The new memo takes the old one's exact path, which keeps the case of its extension;
        // under another spelling, two memo files could lie side by side. A table that had no memo
        // gets a new .FPT.
        const std::string target =
            oldMemo.empty() ? (fs::path(path).replace_extension(".FPT")).string() : oldMemo;
        if (!report(renameOver(akukuMemo, target), target, "RENAME AKUKU.FPT", proc))
            return false;
    }
    if (!report(renameOver(akuku, path), path, "RENAME AKUKU.DBF", proc))
        return false;
    // A new layout without memo fields has no memo file, so the old one is deleted, but only after
    // the new table is in place.
    if (akukuMemo.empty())
        removeFile(oldMemo);
    removeFile(oldIndex);
    // Shown only now that the conversion has succeeded, because the text says that it is done and
    // names the file with the former data.
    if (!kept.empty())
        dialogs().message(QStringLiteral("Tabela ") + tableName + QStringLiteral(": ") +
                              lost.join(u'\n') +
                              QStringLiteral("\nTabela została przekształcona do nowej struktury. "
                                             "Jej poprzednia postać, ze wszystkimi danymi, jest "
                                             "zachowana w pliku: ") +
                              QDir::toNativeSeparators(q(kept)),
                          QStringLiteral("Konwersja danych"), 48);
    return true;
}

// Enters the tables found in the folder in a newly created container. Each is freed first, because
// a table still linked to another container cannot be added. Tables without a file are skipped
// here and created later by test_dbf2.
void Maintenance::dod_bazy()
{
    if (!m_dbc)
        return;
    for (const std::string& name : schema::def_bazy()) {
        const std::string path = tableFile(name);
        if (path.empty())
            continue;
        report(store::freeTable(path, m_fs), path, "FREE TABLE", "dod_bazy");
        if (m_ended)
            return;
        if (!m_dbc->hasTable(name))
            report(m_dbc->addExisting(fs::path(path).filename().string()), path, "ADD TABLE",
                   "dod_bazy");
        if (m_ended)
            return;
    }
}

// Rewrites each table without its deleted records: the visible ones are copied to tmp_file, the
// table is emptied, and they are appended back. It needs no container, since the tables are opened
// directly. Any answer but Yes leaves the data alone.
void Maintenance::pack_dat()
{
    if (dialogs().message(
            QStringLiteral("Jesteś gotów? Nikt nie używa programu ani jego danych oprócz Ciebie?"),
            QStringLiteral("Pytanie..."), 4 + 32) != Answer::Yes)
        return;
    // An open container could stand in the way of the exclusive opens below, so it is closed
    // first.
    closeAll();
    m_ended = false;
    dialogs().wait(QStringLiteral(
        "Poczekaj chwilę, bo jeśli nikt inny nie korzysta z programu to zrobię trochę porządku"));
    const std::string copyPath = file(std::string(kCopyTable) + ".DBF");
    for (const std::string& name : schema::def_bazy()) {
        const std::string path = tableFile(name);
        if (path.empty())
            continue;
        dialogs().wait(q(name));
        auto t = store::Table::open(path, {true, false}, m_fs);
        if (!t) {
            report(t.status(), path, "USE EXCLUSIVE", "pack_dat");
            if (m_ended)
                return;
            continue;
        }
        const std::shared_ptr<store::Table> shared = *t;
        store::Table& table = *shared;
        // The index is attached before the table changes, so that emptying and refilling it can
        // carry its tags along. A failure is reported, and the table is still packed unless the
        // run has ended.
        if (Status s = store::attachStructuralIndex(table, m_fs); !s)
            report(s, path, "USE EXCLUSIVE", "pack_dat");
        if (m_ended)
            return;
        // The visible records go to a copy first, so that the table can be emptied safely.
        std::vector<store::FieldDesc> fields;
        // Fields with the 0x01 flag are not copied, so positions in the copy may differ from those
        // in the table. That is why the table's fields are addressed by name and the copy's by
        // number: with the table's second field left out, its third is the second in the copy.
        for (const auto& f : table.fields())
            if (!(f.flags & 0x01))
                fields.push_back(f);
        bool copied = report(store::Table::create(copyPath, specOf(fields), m_fs), copyPath,
                             "COPY TO tmp_file", "pack_dat");
        long long count = 0;
        if (copied) {
            auto copy = store::Table::open(copyPath, {true, false}, m_fs);
            copied = report(copy.status(), copyPath, "COPY TO tmp_file", "pack_dat");
            if (copied) {
                store::Cursor in(shared);
                store::Cursor out(*copy);
                for (Status s = in.goTop(); copied && !in.eof(); s = in.skip()) {
                    // The first failure turns copied false and ends both loops. The table has not
                    // been touched by then.
                    copied = report(s, path, "COPY TO tmp_file", "pack_dat") &&
                             report(out.appendBlank(), copyPath, "COPY TO tmp_file", "pack_dat");
                    for (std::size_t j = 0; copied && j < fields.size(); ++j) {
                        auto v = in.get(fields[j].name);
                        copied = report(v.status(), path, "COPY TO tmp_file", "pack_dat") &&
                                 report(out.replace(static_cast<int>(j), *v), copyPath,
                                        "COPY TO tmp_file", "pack_dat");
                    }
                    ++count;
                }
                // The flush must succeed before the table is emptied, because from the zap until
                // the records are appended back they exist only in tmp_file.
                copied = copied && report((*copy)->flush(), copyPath, "COPY TO tmp_file", "pack_dat");
            }
        }
        if (!copied) {
            if (m_ended)
                return;
            continue; // the table stays as it was
        }
        if (!report(table.zap(), path, "ZAP", "pack_dat"))
            continue;
        // The copy is opened again for reading, since the handle that wrote it was released at the
        // end of the block above.
        auto copy = store::Table::open(copyPath, {true, false}, m_fs);
        if (!report(copy.status(), copyPath, "APPEND FROM tmp_file", "pack_dat"))
            continue;
        store::Cursor in(*copy);
        store::Cursor out(shared);
        for (Status s = in.goTop(); s && !in.eof(); s = in.skip()) {
            if (!report(out.appendBlank(), path, "APPEND FROM tmp_file", "pack_dat"))
                break;
            for (std::size_t j = 0; j < fields.size(); ++j) {
                auto v = in.get(static_cast<int>(j));
                if (v)
                    report(out.replace(fields[j].name, *v), path, "APPEND FROM tmp_file",
                           "pack_dat");
            }
        }
        report(table.flush(), path, "FLUSH", "pack_dat");
        report(table.pack(), path, "PACK", "pack_dat");
        if (m_ended)
            return;
    }
    dialogs().waitClear();
    closeAll();
}

// ---- the tag pass -----------------------------------------------------------------------

void Maintenance::inde_dbf(const QString& mode)
{
    if (m_dbc)
        inde_dbf(mode, *m_dbc);
}

// Plans the tag changes from a snapshot of the catalogue and carries them out one by one. The
// container is only borrowed: m_dbc points to it for kontrola's sake and gets its former value
// back at the end, so an early return added here must restore it too.
void Maintenance::inde_dbf(const QString& mode, store::Database& container)
{
    store::Database* previous = m_dbc;
    m_dbc = &container;
    // "E" in either case, with or without blanks around it, erases; any other mode builds.
    const bool erase = mode.trimmed().toUpper() == QStringLiteral("E");

    dialogs().wait(QStringLiteral("Testowanie systemu... C Z E K A J..."));
    pause(500);
    m_built = 0;

    // The catalogue is read in full before anything changes. A table whose tags cannot be read
    // stops the reading, and no plan is made from a partial view, since it would show existing
    // tags as missing.
    schema::CatalogueView view;
    bool read = true;
    if (auto tables = container.tables()) {
        for (const std::string& t : *tables) {
            auto tags = container.tags(t);
            if (!tags) {
                read = report(tags.status(), container.path(), "DBGETPROP", "inde_dbf");
                break;
            }
            view.tables.push_back({t, *tags});
        }
    } else {
        read = report(tables.status(), container.path(), "ADBOBJECTS", "inde_dbf");
    }
    if (read) {
        std::vector<schema::TagPlanItem> plan =
            erase ? schema::planErase(view) : schema::planCreate(view);
        // The items are visited by index because kontrola may change later ones through
        // holdBackAfter.
        for (std::size_t i = 0; i < plan.size() && !m_ended; ++i)
            kontrola(plan, i, erase);
    } else if (!m_ended) {
        setRepThis(true);
    }
    dialogs().waitClear();
    m_dbc = previous;
}

// Tests whether the table can be had exclusively. It is opened and, as t goes out of scope,
// released again on return, so the container can then work on it.
bool Maintenance::probeExclusive(const std::string& path, bool guarded, const char* procedure)
{
    // The guarded open of open_dbc: the handler treats its failure as expected.
    std::optional<PrivateVar> guard;
    // The guard lives to the end of the function, so the switch is still off when the failure is
    // reported below.
    if (guarded)
        guard.emplace("glob_err", false);
    // An empty path becomes a FileNotFound status, so a table missing from the catalogue is
    // reported like one that does not open.
    auto t = path.empty() ? store::Result<std::shared_ptr<store::Table>>(
                                Status(Code::FileNotFound, "table file not found"))
                          : store::Table::open(path, {true, false}, m_fs);
    if (!t) {
        report(t.status(), path, "USE EXCLUSIVE", procedure);
        return false;
    }
    return true;
}

// Carries out one item of the plan. In erase mode it removes the tag and returns; otherwise it
// builds the tag, and a failure holds back the later tags and asks for another pass through
// rep_this.
void Maintenance::kontrola(std::vector<schema::TagPlanItem>& plan, std::size_t i, bool erase)
{
    using schema::TagStep;
    // A copy, so that changes holdBackAfter makes to the plan cannot alter the item in use.
    const schema::TagPlanItem item = plan[i];
    const QString table = q(lower(item.table));
    const QString tag = q(item.tag);
    const QString sysDir = textVar("sys_dir");

    auto notBuilt = [&] {
        dialogs().message(QStringLiteral("ZEP - Plik: (") + table + QStringLiteral(" - ") + tag +
                              QStringLiteral(") nie został przeindeksowany - spróbuj ponownie"),
                          QStringLiteral("UWAGA"));
    };

    if (erase) {
        dialogs().wait(table + QLatin1Char(' ') + tag +
                       QStringLiteral("  Testowanie systemu... C Z Y S Z C Z E N I E... (") +
                       sysDir + QLatin1Char(')'));
        if (item.step != TagStep::Erase)
            return;
        auto path = m_dbc->tablePath(item.table);
        const std::string p = path ? *path : std::string();
        // The removal is tried only when the table opens exclusively.
        if (probeExclusive(p, true, "kontrola"))
            report(m_dbc->removeTag(item.tag), p, "DELETE TAG", "kontrola");
        return;
    }

    dialogs().wait(table + QLatin1Char(' ') + tag +
                   QStringLiteral("  Testowanie systemu... S O R TO W A N I E... (") + sysDir +
                   QLatin1Char(')'));
    if (item.step == TagStep::HeldBack) {
        // Built now it would take another tag's number: the table waits for the next pass.
        notBuilt();
        setRepThis(true);
        return;
    }
    // An item with any other step needs no work here and does not advance the m_built counter
    // shown to the user.
    if (item.step != TagStep::Build)
        return;

    dialogs().wait(QString::number(m_built).rightJustified(5) + QStringLiteral(".  ") + table +
                   QLatin1Char(' ') + tag +
                   QStringLiteral("  Testowanie systemu... S O R T O W A N I E..."));
    ++m_built;

    pause(10);
    auto path = m_dbc->tablePath(item.table);
    const std::string p = path ? *path : std::string();
    if (m_ended)
        return;
    if (!probeExclusive(p, false, "kontrola")) {
        if (m_ended)
            return;
        notBuilt();
        // Tags are numbered in the order they are built, so later ones must not move up. If the
        // second of three tags of a table fails, the third is held back as well, and the next pass
        // can build both in order.
        schema::holdBackAfter(plan, i);
        setRepThis(true);
        return;
    }

    // The marker names the tag while it is built; a build that does not finish leaves it.
    // It goes through the work's file system, so that a folder built from nothing does not
    // wait for the disk at every tag (a marker removed before the end is never synced).
    const std::string marker = file(kMarker);
    {
        QString error;
        const QByteArray bytes = encodeMem({{QStringLiteral("KLI_TMP"), tag, int(tag.size()), 0}},
                                           &error);
        // An empty result from encodeMem counts as a failed write, and the file is then not
        // opened.
        Status written = bytes.isEmpty()
                             ? Status(Code::WriteFailed, "cannot write \"" + marker + "\"")
                             : Status();
        if (written) {
            auto out = m_fs->open(marker, {true, true, true});
            written = !out ? out.status()
                           : (*out)->write(0, bytes.constData(), std::size_t(bytes.size()));
            if (written)
                written = (*out)->flush();
        }
        // A marker that cannot be written is reported, but the tag is still built unless the run
        // has ended.
        if (!written)
            report(written, marker, "SAVE TO error_i.mem", "kontrola");
        if (m_ended)
            return;
    }

    store::IndexTagDef def;
    def.name = item.tag;
    def.expression = item.key;
    const Status built = m_dbc->addTag(item.table, def);
    // A number too wide for its key is stored as asterisks, as every xBase program does; the
    // tag itself is complete.
    if (!built && built.code() != Code::NumericOverflow) {
        report(built, p, "INDEX ON TAG", "kontrola");
        if (m_ended)
            return;
        notBuilt();
        schema::holdBackAfter(plan, i);
        setRepThis(true);
        return;
    }
    (void)m_fs->remove(marker);
}

// ---- reindex ----------------------------------------------------------------------------

Maintenance::Reindex Maintenance::reindex()
{
    // Rebuilds the existing indexes from the records, without checking layouts or adding tags. The
    // result tells apart a folder without a container, a container that cannot be had exclusively,
    // a run that left something out, and a complete one.
    m_ended = false;
    closeAll();
    if (!containerPresent())
        return Reindex::NoContainer;

    PrivateVar privateRep("rep_this", false);
    setVar("glob_err", true);
    setVar("glob_file", QStringLiteral("Baza ZEP"));
    // The container stays open exclusively until the last table is done.
    if (!openContainer() || repThis()) {
        closeAll();
        return Reindex::NotExclusive;
    }

    const std::vector<std::string> names = schema::def_bazy();
    for (std::size_t i = 0; i < names.size() && !m_ended; ++i) {
        dialogs().wait(QString::number(i + 1).rightJustified(5) + QStringLiteral(".  ") +
                       q(names[i]) + QStringLiteral(" - reindeksacja pliku"));
        const std::string path = tableFile(names[i]);
        // A missing table makes the result Incomplete, but the loop goes on.
        if (path.empty()) {
            setRepThis(true);
            continue;
        }
        {
            auto t = store::Table::open(path, {true, false}, m_fs);
            if (!t) {
                report(t.status(), path, "USE EXCLUSIVE", "CHECK_SYS");
                // A table that did not open was not rebuilt.
                setRepThis(true);
            } else if (!repThis()) {
                store::Table& table = **t;
                const Status attached = store::attachStructuralIndex(table, m_fs);
                if (!attached) {
                    report(attached, path, "REINDEX", "CHECK_SYS");
                    if (!m_ended)
                        setRepThis(true);
                } else if (table.index()) {
                    auto count = table.recordCount();
                    // The index asks for the records by number through recordSource. If the count
                    // cannot be read, its status takes the place of the rebuild's.
                    Status s = count ? table.index()->rebuild(*count, recordSource(table))
                                     : count.status();
                    if (s)
                        s = table.flush();
                    // A numeric overflow is reported but does not make the result Incomplete, in
                    // line with kontrola, which accepts a tag built with such a key.
                    if (!report(s, path, "REINDEX", "CHECK_SYS") && !m_ended &&
                        s.code() != Code::NumericOverflow)
                        setRepThis(true);
                }
            }
        }
        pause(10);
    }
    dialogs().waitClear();
    if (m_ended) {
        closeAll();
        return Reindex::Incomplete;
    }
    // The flag is read into a local before privateRep gives rep_this its former value back.
    const bool flagged = repThis();
    closeAll();
    return flagged ? Reindex::Incomplete : Reindex::Done;
}

// ---- building a data folder -------------------------------------------------------------

bool buildDataFolder(const QString& folder)
{
    // The error code is not examined. An existing folder is no error, and one that could not be
    // made shows itself when the container cannot be created in it.
    std::error_code ec;
    fs::create_directories(folder.toStdString(), ec);
    // A handler already installed by the caller is kept; one is needed because failures are passed
    // on through reportStatus.
    if (!errHandleInstalled())
        installErrHandle();
    // The verification leaves the handler's switch off, as the program ends after it; a
    // caller that goes on working gets it back as it was.
    PrivateVar guard("glob_err", true);
    // The pause does nothing, so no time is spent on the waits between steps, and there is no quit
    // callback: a missing definition ends the work but not the calling program.
    Maintenance work({folder, [](int) {}, {}});
    // True only when a pass was clean and VERSION.MEM was saved.
    return work.wer_struc();
}

} // namespace zep
