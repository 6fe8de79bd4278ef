/*
 * Opens tables into one shared set of work areas and does the record work on them. An open turns
 * the program's name into a local path, asks the session for a work area, attaches the structural
 * index and leaves the table selected. Appending and locking then act on whatever area is
 * selected, so they rely on an earlier open or select; replace can also name an alias. Failures go
 * from a Status to the global handler through report, and callers see just true or false. The
 * public variable glob_err is switched off around open and lock attempts and must be switched on
 * again on each way out.
 */
#include "shared/lib/table_access.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/paths.h"
#include "shared/lib/pubvars.h"

#include "shared/store/cdx_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace zep {

namespace {

using store::Code;
using store::Status;

// The runtime's error for a work area without a table.
constexpr int kErrNoTable = 52;
// A failed open is tried again at once, without a pause, up to this many times.
constexpr int kOpenAttempts = 3;

void setVar(const char* name, const PubValue& value)
{
    pub().set(QString::fromLatin1(name), value);
}

// Any value other than SELECT, a blank one included, means opening in another work area.
bool selectMode()
{
    return pub().text(QStringLiteral("glob_open")).trimmed().compare(u"SELECT", Qt::CaseInsensitive) == 0;
}

// Only "S" is shared; a blank or unknown mode opens exclusively.
bool sharedMode(const QString& mode)
{
    return mode.trimmed().compare(u"S", Qt::CaseInsensitive) == 0;
}

// The local path of a table or container named by the program, with its extension.
QString localFile(const QString& name, const QString& ext)
{
    // An extension already given is kept whatever its case: "towary" becomes "towary.DBF" and
    // "towary.dbf" stays.
    const QString n = name.trimmed();
    return localPath(n.endsWith(ext, Qt::CaseInsensitive) ? n : n + ext);
}

std::string std8(const QString& s)
{
    return s.toStdString();
}

// A good status passes in silence, so callers can hand over a result without testing it first.
void report(const Status& status, const QString& file, const QString& statement, const char* procedure)
{
    if (!status)
        reportStatus(status, file, statement, QString::fromLatin1(procedure));
}

void noTable(const QString& statement, const char* procedure)
{
    handleError(ZepError(kErrNoTable, QStringLiteral("No table is open in the current work area"), statement,
                         QString::fromLatin1(procedure)));
}

// The structural index goes with the table; a table opened once more already has it.
void attachIndex(store::Cursor* cursor, const QString& file, const char* procedure)
{
    if (!cursor || cursor->table().index())
        return;
    report(store::attachStructuralIndex(cursor->table()), file, QStringLiteral("USE ") + file, procedure);
}

bool sameFile(const std::string& a, const QString& b)
{
    // Canonical paths make two spellings of one file equal, links included. The path is empty for
    // a file that does not exist, and the test keeps two missing files from counting as the same.
    const QString ca = QFileInfo(QString::fromStdString(a)).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

// The work area the area argument of open_dbc names; kNewArea for a new one.
int areaNumber(const QString& area)
{
    // A number is tried before an alias: "3" gives area 3, while "000", a negative number and an
    // unknown alias give a new area.
    const QString a = area.trimmed();
    if (a.isEmpty())
        return store::kNewArea;
    bool isNumber = false;
    const int n = a.toInt(&isNumber);
    if (isNumber)
        return n > 0 ? n : store::kNewArea;
    const int byAlias = workAreas().areaOf(std8(a));
    return byAlias != 0 ? byAlias : store::kNewArea;
}

} // namespace

store::Session& workAreas()
{
    // Made on first use and shared by all callers, so a selection changed in one place is changed
    // for everyone.
    static store::Session session;
    return session;
}

// The area's number is kept, not its alias, so the way back works even if another table was opened
// there meanwhile.
KeepSelection::KeepSelection() : m_area(workAreas().selected()) {}

KeepSelection::~KeepSelection()
{
    (void)workAreas().select(m_area);
}

store::Databases& databases()
{
    static store::Databases open;
    return open;
}

QString derivedAlias(const QString& file)
{
    // Twelve characters are a name of eight, a dot and an extension of three. "C:\BAZY\TOWARY" is
    // first cut to "\BAZY\TOWARY" and then to "TOWARY"; a longer name loses its beginning,
    // "FAKTURY_ARCHIWUM" giving "URY_ARCHIWUM".
    QString name = file.right(12).trimmed();
    const qsizetype cut = std::max({name.lastIndexOf(u'\\'), name.lastIndexOf(u':'), name.lastIndexOf(u'/')});
    if (cut >= 0)
        name = name.mid(cut + 1);
    return name;
}

bool open_dbc(const QString& container, const QString& file, const QString& mode, const QString& alias,
              const QString& area, const QString& again, const QStringList& indexes)
{
    // The container comes first, so that a failure here leaves the work areas and public variables
    // untouched.
    if (!container.trimmed().isEmpty()) {
        const QString dbc = localFile(container, QStringLiteral(".DBC"));
        if (!QFileInfo(dbc).isFile())
            return false;
        if (!databases().open(std8(dbc)))
            return false;
    }

    QString areaArg = area.trimmed();
    bool againOption = again.trimmed().compare(u"AGAIN", Qt::CaseInsensitive) == 0;
    // AGAIN may stand in the place of the area; it then means a new area together with the option.
    if (areaArg.compare(u"AGAIN", Qt::CaseInsensitive) == 0) {
        areaArg = QStringLiteral("0");
        againOption = true;
    }
    // Holds the alias as the caller gave it, blank if it was blank, not the derived one.
    setVar("err_info", alias);
    const QString name = alias.trimmed().isEmpty() ? derivedAlias(file.trimmed()) : alias.trimmed();
    const std::string aliasName = std8(name);
    // Opening once more is always shared, whatever the mode says; the clash test further down
    // compares with this value.
    const bool exclusive = !againOption && !sharedMode(mode);
    const bool select = selectMode();
    const QString path = localFile(file, QStringLiteral(".DBF"));
    const QString statement = QStringLiteral("USE ") + file + QStringLiteral(" ALIAS ") + name;
    store::Session& areas = workAreas();

    bool opened = false;
    for (int attempt = 0; attempt < kOpenAttempts && !opened; ++attempt) {
        // Emptied before the file is looked for, so a missing file still leaves the selected area
        // without its table.
        if (select)
            (void)areas.closeArea(areas.selected());
        if (!QFileInfo(path).isFile()) {
            dialogs().message(QStringLiteral("Brak pliku: ") + file, QStringLiteral("Błąd wywołania..."), 0, 100);
            return false;
        }
        // Switched off only after the missing-file return, and on again before the results are
        // judged, so no return leaves it off.
        setVar("glob_err", false);
        store::AreaOptions options;
        options.exclusive = exclusive;
        options.alias = aliasName;
        options.again = againOption;
        if (select) {
            options.area = store::kSelectedArea;
        } else {
            // Worked out before the alias is closed, because the area argument may be that same
            // alias and could not be found afterwards.
            options.area = areaNumber(areaArg);
            if (areas.isOpen(aliasName)) {
                // With the alias open in area 4, an area argument that leads to 4 is turned into a
                // new area, while 7 stays 7.
                if (options.area == areas.areaOf(aliasName))
                    options.area = store::kNewArea;
                (void)areas.close(aliasName);
            }
        }
        store::Result<int> result = areas.open(std8(path), options);
        // A clash can come up in SELECT mode, where an alias open in another area is not closed
        // beforehand.
        const bool clash = !result && result.status().code() == Code::AliasInUse;
        if (result)
            attachIndex(areas.current(), file, "open_dbc");
        else
            report(result.status(), file, statement, "open_dbc");
        setVar("glob_err", true);
        // Success is judged by the alias being open, not by the result, which lets a clash with
        // the right table count as opened.
        if (areas.isOpen(aliasName)) {
            if (clash) {
                // The alias belongs to another work area: that counts only when it holds this
                // very table in the mode asked for, else the caller would work on another table.
                store::Cursor* other = areas.cursor(aliasName);
                // The cursor exists, since the alias was just found open. A wrong table or mode
                // ends the call at once, because another attempt would meet the same clash.
                if (!sameFile(other->table().path(), path) || other->table().exclusive() != exclusive)
                    return false;
            }
            (void)areas.select(aliasName);
            opened = true;
        }
    }
    if (!opened)
        return false;
    // The names serve just as a sign that an order is wanted; tag 1 is taken from the structural
    // index attached above. A failure is reported, but the table stays open and the answer is
    // still true.
    if (!indexes.isEmpty())
        report(areas.current()->setOrder(1), file, QStringLiteral("SET ORDER TO 1"), "open_dbc");
    setVar("glob_elp", 0.0);
    return true;
}

bool open_dbf(const QString& file, const QString& mode, const QString& alias, const QStringList& indexes)
{
    const QString name = alias.trimmed().isEmpty() ? derivedAlias(file.trimmed()) : alias.trimmed();
    const std::string aliasName = std8(name);
    const bool select = selectMode();
    const QString path = localFile(file, QStringLiteral(".DBF"));
    store::Session& areas = workAreas();

    // Unlike in open_dbc, the alias is closed in both modes, so it is free before the single
    // attempt.
    if (areas.isOpen(aliasName))
        (void)areas.close(aliasName);
    if (select)
        (void)areas.closeArea(areas.selected());
    setVar("glob_err", false);
    store::AreaOptions options;
    options.exclusive = !sharedMode(mode);
    options.alias = aliasName;
    options.area = select ? store::kSelectedArea : store::kNewArea;
    store::Result<int> result = areas.open(std8(path), options);
    if (result)
        attachIndex(areas.current(), file, "open_dbf");
    else
        report(result.status(), file, QStringLiteral("USE ") + file + QStringLiteral(" ALIAS ") + name, "open_dbf");
    setVar("glob_err", true);

    // In SELECT mode the selected area was closed above, so a table found there is the one just
    // opened, even if its alias differs.
    const bool opened = areas.isOpen(aliasName) || (select && areas.current());
    if (!opened)
        return false;
    if (areas.isOpen(aliasName))
        (void)areas.select(aliasName);

    QString first;
    // Blank names are skipped; names after the first real one are not opened.
    for (const QString& index : indexes)
        if (!index.trimmed().isEmpty()) {
            first = index.trimmed();
            break;
        }
    if (!first.isEmpty()) {
        store::Cursor* cursor = areas.current();
        // A name with an extension keeps it; "TOWARY" becomes "TOWARY.CDX".
        const QString indexPath = localPath(QFileInfo(first).suffix().isEmpty() ? first + QStringLiteral(".CDX") : first);
        auto index = store::CdxIndex::open(std8(indexPath), cursor->table().fields());
        if (!index) {
            report(index.status(), first, QStringLiteral("SET INDEX TO ") + indexes.join(u','), "open_dbf");
        } else {
            // Takes the place of the structural index, and has to come before setOrder, which
            // counts tags in the index then in force. If either step fails, the handler is told
            // and the table stays open.
            cursor->table().setIndex(std::move(*index));
            report(cursor->setOrder(1), first, QStringLiteral("SET ORDER TO 1"), "open_dbf");
        }
    }
    return true;
}

void app_bl(const QString&)
{
    store::Cursor* cursor = workAreas().current();
    if (!cursor) {
        noTable(QStringLiteral("APPEND BLANK"), "app_bl");
        return;
    }
    report(cursor->appendBlank(), QString(), QStringLiteral("APPEND BLANK"), "app_bl");
}

namespace {

// Serves both rec_lock and FILE_LOCK; the statement and procedure names differ so that the handler
// can tell which one failed.
bool lockAttempt(bool wholeTable)
{
    const QString statement = wholeTable ? QStringLiteral("FLOCK()") : QStringLiteral("RLOCK()");
    const char* procedure = wholeTable ? "FILE_LOCK" : "rec_lock";
    // Both branches below run on to the line that switches it back, so a missing table does not
    // leave it off.
    setVar("glob_err", false);
    store::Cursor* cursor = workAreas().current();
    bool locked = false;
    if (!cursor) {
        noTable(statement, procedure);
    } else {
        const Status s = wholeTable ? cursor->lockFile() : cursor->lockRecord();
        // A lock held elsewhere is the answer asked for, not a failure: it is given, not shown.
        if (s.code() != Code::RecordLocked && s.code() != Code::FileLocked)
            report(s, QString(), statement, procedure);
        // Only a good status counts as locked; a lock held elsewhere gives false like any other
        // failure.
        locked = s.isOk();
    }
    setVar("glob_err", true);
    return locked;
}

} // namespace

bool rec_lock(const QString&)
{
    return lockAttempt(false);
}

bool FILE_LOCK(const QString&)
{
    return lockAttempt(true);
}

bool replace(const QString& field, const store::Value& value, const QString& alias)
{
    store::Session& areas = workAreas();
    const QString statement = QStringLiteral("REPLACE ") + field;
    // Another alias is reached through its cursor, so the caller's selected area does not change.
    store::Cursor* cursor = alias.trimmed().isEmpty() ? areas.current() : areas.cursor(std8(alias.trimmed()));
    if (!cursor) {
        if (alias.trimmed().isEmpty())
            noTable(statement, "replace");
        else
            report(Status(Code::NoSuchAlias, "Alias '" + std8(alias.trimmed()) + "' is not found"), QString(),
                   statement, "replace");
        return false;
    }
    // At the end of the file there is no record to change, and nothing to report.
    if (cursor->eof())
        return false;
    const Status s = cursor->replace(std8(field), value);
    if (s.code() == Code::RecordLocked) {
        // The handler passes a record held elsewhere over in silence, as the lock tests expect;
        // a change that is lost must be told to the user all the same.
        dialogs().message(QStringLiteral("Rekord jest właśnie zmieniany na innym stanowisku - zmiana nie "
                                         "została zapisana, spróbuj ponownie za kilka sekund..."),
                          QStringLiteral("Przykro mi..."), 0, 4000);
        return false;
    }
    // Reached with a good status too, which report ignores.
    report(s, QString(), statement, "replace");
    return s.isOk();
}

QString fun_pth(const QString& folder)
{
    const QString f = folder.trimmed();
    if (f.isEmpty())
        return QString();
    // Blank stays blank instead of becoming "\", which would mean the root folder; del_files
    // relies on this to recognise the current folder.
    return f.endsWith(u'\\') ? f : f + u'\\';
}

QString ind_end(const QString& text)
{
    const QString t = text.trimmed();
    // Without a backslash lastIndexOf gives -1, so the cut starts at 0 and the whole text is
    // returned.
    return t.mid(t.lastIndexOf(u'\\') + 1);
}

void del_files(const QString& folder, const QString& mask)
{
    const QString m = mask.trimmed();
    // A mask is a name pattern inside the folder; anything that leads elsewhere is refused.
    if (m.isEmpty() || m.contains(u'\\') || m.contains(u'/') || m.contains(u':') || m.contains(QStringLiteral("..")))
        return;
    const QString dir = fun_pth(folder);
    const QDir local(dir.isEmpty() ? QStringLiteral(".") : localPath(dir));
    // The names are collected before the first removal, so erasing does not disturb the listing.
    // Subfolders are left out, and a file that cannot be removed stays without a report.
    const QStringList files = local.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : files)
        if (skeletonMatch(m, name))
            QFile::remove(local.filePath(name));
}

} // namespace zep
