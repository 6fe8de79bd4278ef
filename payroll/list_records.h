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

// The status of an open list whose calculation run has not ended ("N" again at its end).
inline constexpr char kRunStatus[] = "R";

// Appends a record to `to` holding the `fields` of record `recno` of `from` and then
// `extra`. Its record number, or 0 after a failure (told to the global handler; a record
// appended half-way is deleted again).
std::uint32_t copyRecord(store::Table& from, std::uint32_t recno, store::Table& to,
                         const std::vector<std::string>& fields, const FieldValues& extra = {});
// The same for many records, appended in batches (one index change and one write each):
// the numbers of the copies in the order of `records`, or nothing after a failure (told to
// the global handler; the copies made are deleted again).
std::optional<std::vector<std::uint32_t>> copyRecords(store::Table& from, const std::vector<std::uint32_t>& records,
                                                      store::Table& to, const std::vector<std::string>& fields,
                                                      const FieldValues& extra = {});
// Appends a record holding `values`; its number, or 0 as above.
std::uint32_t appendRecord(store::Table& to, const FieldValues& values);
// Appends a record for each of `records` as one batch; false after a failure (reported; the
// records appended are deleted again).
bool appendRecords(store::Table& to, const std::vector<FieldValues>& records);
// Writes `values` into record `recno` as one write; false after a failure (reported).
bool writeFields(store::Table& table, std::uint32_t recno, const FieldValues& values);
// Marks the records deleted, records that follow one another with one write; false at the
// first failure (reported), the rest left.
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

// The hold of one open list, named by its year, month and symbol, across workstations: a key
// lock of the open lists' table (LST), so it exists before the list's header does and goes
// with a process that dies. Every work that writes the list takes it: a calculation run, a
// closing, a reopening onto it, a deletion, the removal of an employee, a correction. A
// calculation run also marks itself, so that a refused user hears what holds the list.
class ListHold {
public:
    enum class Work { Change, Calculation };

    explicit ListHold(store::Session& session) : m_session(session) {}
    ~ListHold() { release(); }
    ListHold(const ListHold&) = delete;
    ListHold& operator=(const ListHold&) = delete;

    // True when held; false after a message saying that the list is being calculated or
    // changed elsewhere (or why it could not be held).
    bool take(int year, int month, const QString& symbol, Work work);
    void release();

    // Whether anyone but this process holds the list, taking nothing (false when that
    // cannot be known).
    static bool heldElsewhere(store::Session& session, int year, int month, const QString& symbol);
    // The key of the list's hold in its table's key locks (`calculation`: the run's mark).
    static std::uint64_t key(int year, int month, const QString& symbol, bool calculation);

private:
    store::Session& m_session;
    std::shared_ptr<store::Table> m_table;
    std::vector<std::uint64_t> m_keys;
};

// Whether the user's rights letters (`has_status`) hold `letter`.
bool hasRight(const QString& rights, QChar letter);

} // namespace zep::payroll
