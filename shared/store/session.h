#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shared/store/cursor.h"
#include "shared/store/file.h"
#include "shared/store/status.h"
#include "shared/store/table.h"

namespace zep::store
{

// Where Session::open puts a table.
constexpr int kNewArea = 0;       // the lowest free work area
constexpr int kSelectedArea = -1; // the selected work area, after closing what is there

struct AreaOptions {
    bool exclusive = false;
    std::string alias;   // empty: the file name without folder and extension
    int area = kNewArea; // kNewArea, kSelectedArea or a work area number from 1
    bool again = false;  // open a table this session already has open once more
};

// The work areas of the program: numbered slots, each holding a cursor on an open table
// under an alias; one of them is selected. Aliases are matched ignoring case.
class Session
{
public:
    explicit Session(std::shared_ptr<FileSystem> fs = posixFileSystem());
    ~Session();

    // Opens `path` into a work area, makes it the selected one and gives its number.
    // The target area (kSelectedArea or a number) is closed first. Then: an alias open in
    // another area gives Code::AliasInUse (nothing else happens: the caller may select that
    // area); the same file open in this session without `again` gives Code::FileInUse; the
    // open itself fails as Table::open says (missing file Code::FileNotFound, held by
    // another user Code::FileAccessDenied ...). A failure leaves the selection unchanged.
    Result<int> open(const std::string& path, const AreaOptions& options = {});
    // A temporary cursor in memory, opened like a table (its alias must be free).
    Result<int> openTemporary(const std::string& alias, const TableSpec& desc, int area = kNewArea);

    // Unknown alias: Code::NoSuchAlias. Selecting an empty area number is allowed.
    Status select(std::string_view alias);
    Status select(int area);
    int selected() const { return m_selected; }
    bool isOpen(std::string_view alias) const { return areaOf(alias) != 0; }
    int areaOf(std::string_view alias) const; // 0 when not open
    std::string aliasOf(int area) const;

    // The cursor of the selected area / of an alias / of an area; nullptr when empty.
    Cursor* current() { return cursorAt(m_selected); }
    Cursor* cursor(std::string_view alias) { return cursorAt(areaOf(alias)); }
    Cursor* cursorAt(int area);

    // Closing flushes the table (a failing disk is reported) and releases its locks when
    // no other area has it. An alias that is not open: Code::NoSuchAlias.
    Status close(std::string_view alias);
    Status closeArea(int area);
    Status closeAll();
    // Writes every open table's buffered changes to disk; the first failure is returned, the
    // other tables are flushed all the same.
    Status flushAll();

    // The alias a file name gives: its name without folder and extension, in capitals.
    static std::string aliasFromPath(const std::string& path);

private:
    struct Area {
        std::string alias;
        std::string key; // the file, for telling whether it is open already
        std::unique_ptr<Cursor> cursor;
    };
    Result<int> place(int area, const std::string& alias);
    int freeArea() const;

    std::shared_ptr<FileSystem> m_fs;
    std::map<int, Area> m_areas;
    int m_selected = 1;
};

} // namespace zep::store
