#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Taking over the data of the old DOS version: 42 tables of an old data folder, with the same
// names and field names as the tables of the container, replace the contents of those tables
// in the data folder, their texts recoded to code page 1250 on the way, and every tag of the
// tag list is built anew afterwards.
//
// The import works on copies: each table of the old folder is first carried, field by field
// by name, into a new table of the current layout in a scratch folder inside the data folder
// (IMPORT-xxxxxx), and read back. Only when every copy is whole do the copies take the places of
// the current tables; a table that the old folder lacks is named in the result and its current
// table stays as it is. An old table whose header or values are damaged (a field name that
// runs into the next bytes, a number or date field whose bytes read as neither a number nor a
// day nor blank) is never carried with blanks in their place: the import stops naming the
// table, the field and the record. Any failure before that leaves the data folder untouched. All users'
// passwords are emptied, so that each user sets a new one through the administrator at the
// next login.

namespace zep
{

// The code page of the old texts: 852 ("Latin-2"), Mazovia, or plain letters (nothing to
// recode). An old table whose header names 852 or Mazovia is read in that code page whatever
// is chosen; the choice serves the tables that carry no such mark, as the DOS version wrote
// them.
enum class DosCodePage { Latin2, Mazovia, None };

// The 42 tables, in the order of the import.
const QStringList& dosImportTables();
// The text fields recoded in a table (empty for a table without Polish texts).
QStringList dosRecodedFields(const QString& table);

// Why the folder typed (a folder as the user writes it) cannot be imported from: the message
// for an empty folder or for a folder without LISTY_PL.DBF; an empty text when it will do.
QString dosFolderRefusal(const QString& oldFolder);
// The title of those messages.
QString dosFolderRefusalTitle();

struct DosImportResult {
    bool replaced = false; // the copies took the places of the current tables
    bool indexed = false;  // and the tag pass ended clean
    QStringList missing;   // tables the old folder lacks (their current tables kept)
    QString failure;       // why nothing was replaced (empty when replaced)
};

class DosImport
{
public:
    // `dataFolder`: the data folder (local path; empty: the current folder).
    DosImport(const QString& oldFolder, const QString& dataFolder, DosCodePage codePage);

    // Called before each table is copied and once at the end (done == total).
    std::function<void(int done, int total, const QString& table)> progress;

    // Whether the data folder's employee table holds any record (deleted ones too), and
    // whether it opened at all (exclusively) to tell.
    enum class Target { Empty, HasRecords, Unreachable };
    Target target() const;

    DosImportResult run();

private:
    QString m_old;
    QString m_data;
    DosCodePage m_codePage;
};

} // namespace zep
