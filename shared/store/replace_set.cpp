#include "shared/store/replace_set.h"

#include <chrono>
#include <sstream>

#include <unistd.h>

#include "shared/store/table_bytes.h"

namespace zep::store
{

namespace
{

using namespace table_detail;

const std::string kMark = ".replacing";
const std::string kCommit = ".replaced.";

// A small file written whole or not at all: under a temporary name, synced, then renamed
// (the rename is durable when it returns).
Status writeWhole(FileSystem& fs, const std::string& path, const std::string& text)
{
    const std::string work = path + ".tmp";
    Result<std::shared_ptr<File>> f = fs.open(work, {true, true, true});
    if (!f)
        return f.status();
    Status s = (*f)->write(0, text.data(), text.size());
    if (s)
        s = (*f)->flush();
    f = Status();
    if (s)
        s = fs.rename(work, path);
    if (!s)
        (void)fs.remove(work);
    return s;
}

// Marks and commit files are a few lines; anything longer is not one of ours.
constexpr std::uint64_t kMostBytes = 64 * 1024;

Result<std::string> readWhole(FileSystem& fs, const std::string& path)
{
    Result<std::shared_ptr<File>> f = fs.open(path, {false, false, false});
    if (!f)
        return f.status();
    Result<std::uint64_t> size = (*f)->size();
    if (!size)
        return size.status();
    if (*size > kMostBytes)
        return Status(Code::TableCorrupt, "\"" + path + "\" is not a file of a replacement");
    std::string text(std::size_t(*size), '\0');
    std::size_t got = 0;
    Status s = (*f)->read(0, text.data(), text.size(), &got);
    if (!s)
        return s;
    text.resize(got);
    return text;
}

struct Mark {
    std::string commit;
    std::uint32_t before = 0;
    std::uint32_t after = 0;
};

std::string markText(const Mark& m)
{
    return "commit " + m.commit + "\nbefore " + std::to_string(m.before) + "\nafter " + std::to_string(m.after) +
           "\n";
}

Result<Mark> readMark(FileSystem& fs, const std::string& path)
{
    Result<std::string> text = readWhole(fs, path);
    if (!text)
        return text.status();
    Mark m;
    bool commit = false, before = false, after = false;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const auto space = line.find(' ');
        if (space == std::string::npos)
            continue;
        const std::string key = line.substr(0, space);
        const std::string value = line.substr(space + 1);
        try {
            if (key == "commit") {
                m.commit = value;
                commit = !value.empty();
            } else if (key == "before") {
                m.before = std::uint32_t(std::stoul(value));
                before = true;
            } else if (key == "after") {
                m.after = std::uint32_t(std::stoul(value));
                after = true;
            }
        } catch (const std::exception&) {
            break;
        }
    }
    // The commit file is named as replaceRowsTogether names it, so that a mark made by hand can
    // never have another file read or removed.
    const auto at = m.commit.rfind(kCommit);
    const std::string stamp = at == std::string::npos ? std::string() : m.commit.substr(at + kCommit.size());
    const bool named = !stamp.empty() && stamp.find_first_not_of("0123456789.") == std::string::npos &&
                       stamp.find('/') == std::string::npos;
    if (!commit || !named || !before || !after || m.after < m.before)
        return Status(Code::TableCorrupt, "the mark \"" + path + "\" of a replacement is damaged");
    return m;
}

Status setDeletedIf(Table& t, std::uint32_t recno, bool deleted, const std::function<bool(const std::string&)>& when)
{
    std::string rec;
    Status s = t.readRecord(recno, rec);
    if (!s)
        return s;
    if ((rec[0] == '*') == deleted || !when(rec))
        return {};
    return t.setDeleted(recno, deleted);
}

// Step 5 for one table: the new rows shown, the old ones hidden.
Status finish(Table& t, const Mark& m)
{
    Result<std::uint32_t> count = t.recordCount();
    if (!count)
        return count.status();
    const auto any = [](const std::string&) { return true; };
    for (std::uint32_t r = m.before + 1; r <= std::min(m.after, *count); ++r)
        if (Status s = setDeletedIf(t, r, false, any); !s)
            return s;
    for (std::uint32_t r = 1; r <= std::min(m.before, *count); ++r)
        if (Status s = setDeletedIf(t, r, true, any); !s)
            return s;
    return t.flush();
}

// Undone: of the records appended for the replacement only a blank one that the writer had
// not yet written can be live; a record of the same numbers appended by someone else after
// a crash holds its values and is left alone.
Status undo(Table& t, const Mark& m)
{
    Result<std::uint32_t> count = t.recordCount();
    if (!count)
        return count.status();
    const std::string blank = t.blankRecord();
    const auto isBlank = [&](const std::string& rec) { return rec.compare(1, std::string::npos, blank, 1) == 0; };
    for (std::uint32_t r = m.before + 1; r <= std::min(m.after, *count); ++r)
        if (Status s = setDeletedIf(t, r, true, isBlank); !s)
            return s;
    return t.flush();
}

// The commit file goes once none of the marks it lists is left.
void removeCommitWhenDone(FileSystem& fs, const std::string& commit)
{
    Result<std::string> text = readWhole(fs, commit);
    if (!text)
        return;
    std::istringstream in(*text);
    for (std::string line; std::getline(in, line);) {
        const bool mark = line.size() > kMark.size() && line.compare(line.size() - kMark.size(), kMark.size(), kMark) == 0;
        if (!mark || fs.exists(line))
            return;
    }
    (void)fs.remove(commit);
}

std::string withContext(const Table& t, const std::string& what, const Status& s)
{
    return "the rows of \"" + t.path() + "\" were not replaced (" + what + "): " + s.message();
}

} // namespace

std::string replacementMark(const std::string& tablePath)
{
    return tablePath + kMark;
}

Status settleReplacement(Table& table, FileSystem& fs)
{
    const std::string markPath = replacementMark(table.path());
    if (!fs.exists(markPath))
        return {};
    Result<Mark> m = readMark(fs, markPath);
    if (!m)
        return m.status();
    const bool committed = fs.exists(m->commit);
    Status s = committed ? finish(table, *m) : undo(table, *m);
    if (!s)
        return s;
    s = fs.remove(markPath);
    if (s && committed)
        removeCommitWhenDone(fs, m->commit);
    return s;
}

Status replaceRowsTogether(std::vector<RowReplacement>& tables, const std::function<Status()>& beforeCommit,
                           std::shared_ptr<FileSystem> fs)
{
    if (tables.empty())
        return beforeCommit ? beforeCommit() : Status();
    // What an earlier replacement cut short is settled first.
    for (RowReplacement& t : tables)
        if (Status s = settleReplacement(*t.table, *fs); !s)
            return s;

    // Every value against its field, before anything is written (a memo takes any text, and
    // encoding it would write it).
    for (RowReplacement& t : tables) {
        Table& table = *t.table;
        for (std::size_t k = 0; k < t.rows.size(); ++k) {
            std::string rec = table.blankRecord();
            for (const auto& [field, value] : t.rows[k]) {
                if (field < 0 || std::size_t(field) >= table.fields().size())
                    return Status(Code::NoSuchField, "no field " + std::to_string(field) + " in \"" + table.path() + "\"");
                const FieldDesc& f = table.fields()[std::size_t(field)];
                if (isMemoType(f))
                    continue;
                if (Status s = table.encodeField(rec, field, value); !s)
                    return Status(s.code(), "\"" + table.path() + "\", row " + std::to_string(k + 1) + ", field " +
                                                f.name + ": " + s.message());
            }
        }
    }

    std::vector<Mark> marks(tables.size());
    const std::string commit =
        tables.front().table->path() + kCommit + std::to_string(::getpid()) + "." +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Result<std::uint32_t> count = tables[i].table->recordCount();
        if (!count)
            return count.status();
        marks[i] = {commit, *count, *count + std::uint32_t(tables[i].rows.size())};
    }
    std::size_t marked = 0;
    auto undoAll = [&](const Status& why) {
        for (std::size_t i = 0; i < marked; ++i) {
            if (undo(*tables[i].table, marks[i]))
                (void)fs->remove(replacementMark(tables[i].table->path()));
        }
        return why;
    };
    for (; marked < tables.size(); ++marked) {
        Table& table = *tables[marked].table;
        if (Status s = writeWhole(*fs, replacementMark(table.path()), markText(marks[marked])); !s)
            return undoAll(Status(s.code(), withContext(table, "mark", s)));
    }

    for (std::size_t i = 0; i < tables.size(); ++i) {
        Table& table = *tables[i].table;
        for (const auto& row : tables[i].rows) {
            Result<std::uint32_t> recno = table.appendBlank();
            // An index that could not follow the append counts as a failure too (the blank
            // record it left is deleted by the undoing).
            if (!recno)
                return undoAll(Status(recno.status().code(), withContext(table, "append", recno.status())));
            std::string before;
            Status s = table.readRecord(*recno, before);
            std::string after = before;
            for (std::size_t k = 0; s && k < row.size(); ++k)
                s = table.encodeField(after, row[k].first, row[k].second);
            after[0] = '*';
            if (s)
                s = table.writeRecord(*recno, before, after);
            if (!s)
                return undoAll(Status(s.code(), withContext(table, "row", s)));
        }
        if (Status s = table.flush(); !s)
            return undoAll(Status(s.code(), withContext(table, "flush", s)));
    }
    if (beforeCommit)
        if (Status s = beforeCommit(); !s)
            return undoAll(s);

    std::string list;
    for (RowReplacement& t : tables)
        list += replacementMark(t.table->path()) + "\n";
    if (Status s = writeWhole(*fs, commit, list); !s)
        return undoAll(Status(s.code(), withContext(*tables.front().table, "commit", s)));

    // Done: what is left is step 5, which the next open finishes should it fail here.
    for (std::size_t i = 0; i < tables.size(); ++i) {
        Table& table = *tables[i].table;
        Status s = finish(table, marks[i]);
        if (s)
            s = fs->remove(replacementMark(table.path()));
        if (!s)
            return Status(s.code(), "the rows of \"" + table.path() +
                                        "\" are replaced, but not yet shown; the next opening of the table "
                                        "finishes it: " +
                                        s.message());
    }
    (void)fs->remove(commit);
    return {};
}

} // namespace zep::store
