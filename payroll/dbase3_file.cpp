/*
 * Writes and reads whole dBase III tables through the store's own table and cursor. Writing checks
 * the field types and the folder first, fills a temporary file, and renames it over the target as
 * the last step; a failure on the way removes the temporary file. Reading copies the fields and
 * then the records into memory, and drops what it has gathered if one value cannot be read.
 */
#include "payroll/dbase3_file.h"

#include "shared/lib/status_text.h"
#include "shared/store/cursor.h"
#include "shared/store/table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace zep::payroll {

namespace {

// Returns false whether or not the caller asked for the text, so that a failing step can report
// and leave in one statement.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString message(const store::Status& s)
{
    return statusText(s);
}

} // namespace

bool writeDbase3(const QString& path, const std::vector<store::FieldDesc>& fields,
                 const std::vector<Dbase3Row>& rows, QString* error)
{
    for (const store::FieldDesc& f : fields) {
        // Checked before anything is created, so a refused type leaves no file behind.
        if (f.type != 'C' && f.type != 'N' && f.type != 'D' && f.type != 'L')
            return fail(error, QStringLiteral("%1: pole %2 typu %3 nie mieści się w tabeli dBase III")
                                   .arg(path, QString::fromStdString(f.name), QChar::fromLatin1(f.type)));
    }
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return fail(error, QStringLiteral("%1: brak folderu %2").arg(path, target.absolutePath()));

    // A name of our own beside the target, so that the rename stays within one file system.
    const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".part");
    const std::string tmp = QFile::encodeName(temporary).toStdString();
    auto cleanUp = [&] { QFile::remove(temporary); };

    store::TableSpec tableDef;
    tableDef.fields = fields;
    tableDef.layout = store::Layout::DBase3;
    tableDef.overwrite = true;
    if (store::Status s = store::Table::create(tmp, tableDef); !s) {
        cleanUp();
        return fail(error, path + QStringLiteral(": ") + message(s));
    }
    {
        // The inner block ends the lives of the table and cursor before the rename below, which
        // must move a finished file.
        store::OpenOptions options;
        options.exclusive = true;
        auto table = store::Table::open(tmp, options);
        if (!table) {
            cleanUp();
            return fail(error, path + QStringLiteral(": ") + message(table.status()));
        }
        store::Cursor cursor(*table);
        for (const Dbase3Row& row : rows) {
            store::Status s = cursor.appendBlank();
            // The shorter of fields and row sets the end: with five fields and a row of three
            // values, the last two stay blank. The status in the condition stops the row at its
            // first failed value.
            for (std::size_t i = 0; s && i < fields.size() && i < row.size(); ++i) {
                if (!row[i].isNull())
                    s = cursor.replace(static_cast<int>(i), row[i]);
            }
            if (!s) {
                cleanUp();
                return fail(error, path + QStringLiteral(": ") + message(s));
            }
        }
        if (store::Status s = cursor.flush(); !s) {
            cleanUp();
            return fail(error, path + QStringLiteral(": ") + message(s));
        }
    }
    // On POSIX systems rename replaces an existing target in one step, so a reader finds either
    // the old table or the new one.
    if (std::rename(tmp.c_str(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        cleanUp();
        return fail(error, QStringLiteral("%1: nie można zapisać pliku").arg(path));
    }
    return true;
}

std::optional<Dbase3Table> readDbase3(const QString& path, QString* error)
{
    store::OpenOptions options;
    options.readOnly = true;
    auto table = store::Table::open(QFile::encodeName(path).toStdString(), options);
    if (!table) {
        fail(error, path + QStringLiteral(": ") + message(table.status()));
        return std::nullopt;
    }
    Dbase3Table out;
    out.fields = (*table)->fields();
    store::Cursor cursor(*table);
    store::Status s = cursor.goTop();
    // The loop ends both at the end of the table and on a failed move; the status tested after it
    // tells the two apart, so a partly read table is not returned as a whole one.
    for (; s && !cursor.eof(); s = cursor.skip()) {
        Dbase3Row row;
        for (std::size_t i = 0; i < out.fields.size(); ++i) {
            auto v = cursor.get(static_cast<int>(i));
            if (!v) {
                fail(error, path + QStringLiteral(": ") + message(v.status()));
                return std::nullopt;
            }
            row.push_back(*v);
        }
        out.rows.push_back(std::move(row));
    }
    if (!s) {
        fail(error, path + QStringLiteral(": ") + message(s));
        return std::nullopt;
    }
    return out;
}

} // namespace zep::payroll
