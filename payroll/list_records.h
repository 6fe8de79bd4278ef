#pragma once

#include "shared/store/cursor.h"
#include "shared/store/session.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Record work that the payroll list operations share: cursors of their own over the shared
// tables (so the windows' record pointers stay where they are), walks over one key range,
// whole-record copies between the open and the archived tables, and table holds.

namespace zep::payroll {

// A cursor of its own over the table that `alias` holds open, in order `tag`; nullptr when
// the alias is not open or has no such tag (told to the global handler).
std::unique_ptr<store::Cursor> ownCursor(store::Session& session, const char* alias, int tag);

// The records from the first whose key begins with `prefix`, in key order, while `same`
// holds for them. nullopt after a failing read (told to the global handler).
std::optional<std::vector<std::uint32_t>> keyRange(store::Cursor& cursor, const QString& prefix,
                                                   const std::function<bool()>& same);

using FieldValues = std::vector<std::pair<std::string, store::Value>>;

// Appends a record to `to` holding the `fields` of record `recno` of `from` and then
// `extra`. Its record number, or 0 after a failure (told to the global handler; a record
// appended half-way is deleted again).
std::uint32_t copyRecord(store::Table& from, std::uint32_t recno, store::Table& to,
                         const std::vector<std::string>& fields, const FieldValues& extra = {});
// Appends a record holding `values`; its number, or 0 as above.
std::uint32_t appendRecord(store::Table& to, const FieldValues& values);
// Writes `values` into record `recno` as one write; false after a failure (reported).
bool writeFields(store::Table& table, std::uint32_t recno, const FieldValues& values);
// Marks the records deleted; false at the first failure (reported), the rest left.
bool deleteRecords(store::Table& table, const std::vector<std::uint32_t>& records);

// The file lock of a table, held for the life of the object.
class FileHold {
public:
    FileHold() = default;
    ~FileHold() { release(); }
    FileHold(const FileHold&) = delete;
    FileHold& operator=(const FileHold&) = delete;
    // Tries for about a second; false when another workstation keeps it.
    bool take(store::Cursor& cursor);
    void release();

private:
    std::vector<store::Cursor*> m_held;
};

// Whether the user's rights letters (`has_status`) hold `letter`.
bool hasRight(const QString& rights, QChar letter);

} // namespace zep::payroll
