#include "payroll/list_records.h"

#include "shared/lib/errhandle.h"
#include "shared/lib/record_fields.h"

namespace zep::payroll {

namespace {

bool failed(const store::Status& s, const store::Table& t)
{
    if (s)
        return false;
    reportStatus(s, QString::fromStdString(t.path()));
    return true;
}

} // namespace

std::unique_ptr<store::Cursor> ownCursor(store::Session& session, const char* alias, int tag)
{
    store::Cursor* shared = session.cursor(alias);
    if (!shared) {
        reportStatus(store::Status(store::Code::NoSuchAlias, std::string("alias ") + alias + " is not open"));
        return nullptr;
    }
    auto own = std::make_unique<store::Cursor>(shared->sharedTable());
    if (failed(own->setOrder(tag), own->table()))
        return nullptr;
    return own;
}

std::optional<std::vector<std::uint32_t>> keyRange(store::Cursor& cursor, const QString& prefix,
                                                   const std::function<bool()>& same)
{
    std::vector<std::uint32_t> out;
    store::Result<bool> found = cursor.seek(prefix.toStdString());
    if (!found) {
        failed(found.status(), cursor.table());
        return std::nullopt;
    }
    if (!*found)
        return out;
    while (!cursor.eof() && same()) {
        out.push_back(cursor.recno());
        if (failed(cursor.skip(), cursor.table()))
            return std::nullopt;
    }
    return out;
}

std::uint32_t appendRecord(store::Table& to, const FieldValues& values)
{
    store::Result<std::uint32_t> recno = to.appendBlank();
    if (!recno) {
        failed(recno.status(), to);
        return 0;
    }
    if (!writeFields(to, *recno, values)) {
        (void)to.setDeleted(*recno, true);
        return 0;
    }
    return *recno;
}

std::uint32_t copyRecord(store::Table& from, std::uint32_t recno, store::Table& to,
                         const std::vector<std::string>& fields, const FieldValues& extra)
{
    std::string source;
    if (failed(from.readRecord(recno, source), from))
        return 0;
    FieldValues values;
    values.reserve(fields.size() + extra.size());
    for (const std::string& name : fields) {
        const int field = from.fieldIndex(name);
        if (field < 0)
            continue;
        store::Result<store::Value> v = from.decodeField(source, field);
        if (!v) {
            failed(v.status(), from);
            return 0;
        }
        values.emplace_back(name, *v);
    }
    values.insert(values.end(), extra.begin(), extra.end());
    return appendRecord(to, values);
}

bool writeFields(store::Table& table, std::uint32_t recno, const FieldValues& values)
{
    std::string before;
    if (failed(table.readRecord(recno, before), table))
        return false;
    std::string after = before;
    for (const auto& [name, value] : values) {
        const int field = table.fieldIndex(name);
        if (field < 0)
            continue;
        if (failed(table.encodeField(after, field, value), table))
            return false;
    }
    if (after == before)
        return true;
    return !failed(table.writeRecord(recno, before, after), table);
}

bool deleteRecords(store::Table& table, const std::vector<std::uint32_t>& records)
{
    for (std::uint32_t recno : records)
        if (failed(table.setDeleted(recno, true), table))
            return false;
    return true;
}

bool FileHold::take(store::Cursor& cursor)
{
    if (!lockTableBriefly(cursor))
        return false;
    m_held.push_back(&cursor);
    return true;
}

void FileHold::release()
{
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
        (void)(*it)->unlockFile();
    m_held.clear();
}

bool hasRight(const QString& rights, QChar letter) { return rights.toUpper().contains(letter.toUpper()); }

} // namespace zep::payroll
