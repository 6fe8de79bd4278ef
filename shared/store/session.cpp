/*
 * Keeps a map of numbered work areas, each with an alias, a file key and a cursor, plus the number
 * of the selected one. Both ways of opening resolve the target area and check the alias through
 * place(), then get a table, and only then add the map entry and move the selection. Since entries
 * are made last, each one has a cursor, which the flush and close code relies on. Areas may share
 * one Table through their cursors.
 */
#include "shared/store/session.h"

#include <cctype>
#include <filesystem>

namespace zep::store
{
namespace
{

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Makes spellings such as "data/../a.dbf" and "a.dbf" compare equal, by text alone, so the file
// need not exist. If no absolute path can be formed, the path as given is normalized instead.
std::string fileKey(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec)
        p = path;
    return p.lexically_normal().string();
}

} // namespace

Session::Session(std::shared_ptr<FileSystem> fs) : m_fs(std::move(fs)) {}

Session::~Session()
{
    (void)closeAll();
}

std::string Session::aliasFromPath(const std::string& path)
{
    std::string name = path;
    auto slash = name.find_last_of("/\\:");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    // Only the last extension goes: "/data/a.b.dbf" gives "A.B". A dot in first place is kept, so
    // ".dbf" does not turn into an empty alias.
    auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return upper(name);
}

int Session::areaOf(std::string_view alias) const
{
    std::string a = upper(alias);
    for (const auto& [n, area] : m_areas)
        if (area.alias == a)
            return n;
    // 0 can mean "not open" because place() lets no area below 1 into the map.
    return 0;
}

std::string Session::aliasOf(int area) const
{
    auto it = m_areas.find(area);
    return it == m_areas.end() ? std::string() : it->second.alias;
}

Cursor* Session::cursorAt(int area)
{
    auto it = m_areas.find(area);
    return it == m_areas.end() ? nullptr : it->second.cursor.get();
}

int Session::freeArea() const
{
    // Gaps are filled first: with 1, 2 and 4 in use the answer is 3.
    int n = 1;
    while (m_areas.count(n))
        ++n;
    return n;
}

Result<int> Session::place(int area, const std::string& alias)
{
    int target = area == kSelectedArea ? m_selected : area == kNewArea ? freeArea() : area;
    if (target < 1)
        return Status(Code::InvalidArgument,
                      "work area " + std::to_string(area) + " does not exist");
    // Closing comes before the alias check, so an area can be reopened with the alias and the file
    // it held until now.
    if (m_areas.count(target)) {
        Status s = closeArea(target);
        if (!s)
            return s;
    }
    int other = areaOf(alias);
    if (other != 0)
        return Status(Code::AliasInUse, "the alias " + alias + " is already in use");
    return target;
}

Result<int> Session::open(const std::string& path, const AreaOptions& options)
{
    std::string alias = options.alias.empty() ? aliasFromPath(path) : upper(options.alias);
    Result<int> target = place(options.area, alias);
    if (!target)
        return target;
    std::string key = fileKey(path);
    std::shared_ptr<Table> table;
    for (const auto& [n, a] : m_areas)
        if (a.key == key) {
            if (!options.again)
                return Status(Code::FileInUse, "the file \"" + path + "\" is in use");
            // The new cursor works on the table object already open, so its locks and buffered
            // changes are common to both areas.
            table = a.cursor->sharedTable();
            break;
        }
    if (!table) {
        Result<std::shared_ptr<Table>> opened =
            Table::open(path, OpenOptions{options.exclusive, false}, m_fs);
        if (!opened)
            return opened.status();
        table = *opened;
    }
    Area& a = m_areas[*target];
    a.alias = alias;
    a.key = key;
    a.cursor = std::make_unique<Cursor>(table);
    m_selected = *target;
    return *target;
}

Result<int> Session::openTemporary(const std::string& alias, const TableSpec& desc, int area)
{
    std::string name = upper(alias);
    Result<int> target = place(area, name);
    if (!target)
        return target;
    Result<std::shared_ptr<Table>> table = Table::createTemporary(name, desc);
    if (!table)
        return table.status();
    Area& a = m_areas[*target];
    a.alias = name;
    // The table's address keeps the keys of live temporary tables apart, whatever their names.
    a.key = "memory:" + name + ":" + std::to_string(reinterpret_cast<std::uintptr_t>(table->get()));
    a.cursor = std::make_unique<Cursor>(*table);
    m_selected = *target;
    return *target;
}

Status Session::select(std::string_view alias)
{
    int n = areaOf(alias);
    if (n == 0)
        return Status(Code::NoSuchAlias, "alias " + std::string(alias) + " is not found");
    m_selected = n;
    return {};
}

Status Session::select(int area)
{
    if (area < 1)
        return Status(Code::InvalidArgument,
                      "work area " + std::to_string(area) + " does not exist");
    m_selected = area;
    return {};
}

Status Session::close(std::string_view alias)
{
    int n = areaOf(alias);
    if (n == 0)
        return Status(Code::NoSuchAlias, "alias " + std::string(alias) + " is not found");
    return closeArea(n);
}

Status Session::closeArea(int area)
{
    auto it = m_areas.find(area);
    if (it == m_areas.end())
        return {};
    // The entry is erased even when this flush fails; closeAll() needs that for its loop to end.
    Status s = it->second.cursor->flush();
    std::shared_ptr<Table> table = it->second.cursor->sharedTable();
    m_areas.erase(it);
    return s;
}

Status Session::flushAll()
{
    Status first;
    for (auto& [number, area] : m_areas) {
        Status s = area.cursor->flush();
        // A default Status counts as success, so `first` takes the first failure and keeps it.
        if (!s && first)
            first = s;
    }
    return first;
}

Status Session::closeAll()
{
    Status first;
    while (!m_areas.empty()) {
        Status s = closeArea(m_areas.begin()->first);
        if (!s && first)
            first = s;
    }
    return first;
}

} // namespace zep::store
