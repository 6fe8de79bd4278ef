/*
 * Keeps a database container: a table whose rows catalogue tables, their fields and their index
 * tags, linked by object and parent numbers. Lookups read the catalogue through rows(), which
 * moves the one shared cursor, so later steps return to a row by its record number. Changes take
 * the container's file lock first, check names, alter the table and index files, then write or
 * delete catalogue rows; several of them undo earlier steps on failure. Tables point back to their
 * container through a header link, which validate compares with the catalogue. Databases holds the
 * open containers by normalised path and remembers the current one.
 */
#include "shared/store/dbc.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "shared/store/codepage.h"

namespace zep::store {
namespace {

// The database's own row has this number and is its own parent; a row counts as a table of the
// container only when its parent is this number.
constexpr std::int32_t kDatabaseId = 1;
// The catalogue version the database row records (FoxPro's containers hold 10).
constexpr std::uint32_t kCatalogVersion = 10;

const char* const kObjectType = "OBJECTTYPE";
const char* const kObjectName = "OBJECTNAME";

std::string lower(std::string_view s)
{
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which bytes above 0x7F would
    // give where char is signed.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s)
{
    const auto b = s.find_first_not_of(' ');
    // A text of blanks alone has no first character to start from and gives an empty string.
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(' ');
    return std::string(s.substr(b, e - b + 1));
}

// Both names are folded byte by byte, so in the default C locale only ASCII letters match across
// case.
bool sameName(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string fileOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stemOf(const std::string& file)
{
    const auto dot = file.find_last_of('.');
    // A leading dot is part of the name, so ".dbf" stays whole; "a.b.dbf" gives "a.b".
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string join(const std::string& folder, const std::string& name)
{
    return folder.empty() ? name : folder + "/" + name;
}

// The existing file of that name in the folder whatever its case, else the name as given.
std::string locate(FileSystem& fs, const std::string& folder, const std::string& name)
{
    std::string found = findIgnoringCase(fs, folder.empty() ? "." : folder, name);
    if (found.empty()) return join(folder, name);
    // The search needs "." for an empty folder, but the "./" it may put in front is cut off again,
    // so that the result has the same form as one from join.
    return folder.empty() && found.rfind("./", 0) == 0 ? found.substr(2) : found;
}

void putLe32(std::string& out, std::uint32_t v)
{
    // The lowest byte goes first: 10 is written as 0A 00 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads what putLe32 wrote, from the highest byte down. The caller must make sure that four bytes
// are there from `at` on.
std::uint32_t le32(std::string_view s, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
    return v;
}

// A NUL-terminated property text without its terminator.
std::string propertyText(const std::string& value)
{
    const auto nul = value.find('\0');
    return nul == std::string::npos ? value : value.substr(0, nul);
}

// The one description of the catalogue's layout: create builds the table from it and open checks
// an existing container against it. The 128 characters of OBJECTNAME are also the limit addTable
// sets for a table name.
std::vector<FieldDesc> catalogFields()
{
    // Integer and property fields carry the binary flag, as FoxPro writes them.
    return {{"OBJECTID", 'I', 0, 4, 0, 0x04},   {"PARENTID", 'I', 0, 4, 0, 0x04},
            {"OBJECTTYPE", 'C', 0, 10, 0, 0},  {"OBJECTNAME", 'C', 0, 128, 0, 0},
            {"PROPERTY", 'M', 0, 4, 0, 0x04},  {"CODE", 'M', 0, 4, 0, 0x04},
            {"RIINFO", 'C', 0, 6, 0, 0},       {"USER", 'M', 0, 4, 0, 0}};
}

// Both keys start with the parent's number, so the children of one object lie together in the
// index, sorted by type and, in the first tag, by lower-case name.
std::vector<IndexTagDef> catalogTags()
{
    return {{"OBJECTNAME", "STR(parentid)+objecttype+LOWER(objectname)", kNotDeleted, false},
            {"OBJECTTYPE", "STR(parentid)+objecttype", kNotDeleted, false}};
}

std::string withDbcExtension(const std::string& path)
{
    // Just the file part is examined, so a dot in a folder name is not taken for an extension.
    // "dane.dbc" stays as it is, while "dane" becomes "dane.DBC" and "dane.old" becomes
    // "dane.old.DBC".
    const std::string file = fileOf(path);
    const auto dot = file.find_last_of('.');
    if (dot != std::string::npos && upper(file.substr(dot)) == ".DBC") return path;
    return path + ".DBC";
}

// Swaps the container's extension for `ext` and looks the file up whatever its case; if there is
// none, the path with `ext` as given comes back.
std::string siblingPath(FileSystem& fs, const std::string& dbcPath, const std::string& ext)
{
    return locate(fs, folderOf(dbcPath), stemOf(fileOf(dbcPath)) + ext);
}

// Reads each record of an open table for an index build; the view points into `buffer`.
CdxIndex::RecordSource recordsOf(Table& table, std::string& buffer)
{
    // Table and buffer are held by reference and must outlive the source. The next call overwrites
    // the buffer, so a view is good for one record at a time.
    return [&table, &buffer](std::uint32_t recno) -> Result<RecordView> {
        Status s = table.readRecord(recno, buffer);
        if (!s) return s;
        return table.view(buffer, recno);
    };
}

// Opens a table for exclusive use, so that nobody else has it open while its header or index
// is changed.
Result<std::shared_ptr<Table>> openAlone(const std::string& path, std::shared_ptr<FileSystem> fs)
{
    return Table::open(path, OpenOptions{true, false}, std::move(fs));
}

} // namespace

// ---- property memos -----------------------------------------------------------------------

std::string encodeProperties(const std::vector<DbcProperty>& props)
{
    std::string out;
    for (const DbcProperty& p : props) {
        // The length counts its own four bytes, the two fixed bytes and the id, hence 7. A
        // four-byte value gives 11, so the entry begins 0B 00 00 00 01 00 and the id follows.
        putLe32(out, static_cast<std::uint32_t>(7 + p.value.size()));
        out.push_back('\x01');
        out.push_back('\x00');
        out.push_back(static_cast<char>(p.id));
        out += p.value;
    }
    return out;
}

// Walks the entries by their stored lengths and stops without an error at the first that makes no
// sense; those read before it are still returned.
std::vector<DbcProperty> decodeProperties(std::string_view data)
{
    std::vector<DbcProperty> out;
    std::size_t at = 0;
    while (at + 7 <= data.size()) {
        const std::uint32_t length = le32(data, at);
        // A length below 7 could not cover its own head, and 0 would keep the loop in place.
        // Comparing with the bytes left, rather than adding to `at`, cannot overflow.
        if (length < 7 || length > data.size() - at) break;
        out.push_back({static_cast<std::uint8_t>(data[at + 6]), std::string(data.substr(at + 7, length - 7))});
        at += length;
    }
    return out;
}

// ---- back-links ---------------------------------------------------------------------------

Status setBacklink(const std::string& tablePath, const std::string& link, std::shared_ptr<FileSystem> fs)
{
    // The link has to fit the 263 bytes a Visual FoxPro header keeps for it, so a longer one is
    // refused before the table is opened.
    if (link.size() > 263)
        return Status(Code::InvalidArgument, "the container path for \"" + tablePath + "\" is too long");
    Result<std::shared_ptr<Table>> table = openAlone(tablePath, fs);
    if (!table) return table.status();
    const std::uint8_t v = (*table)->version();
    if (v != 0x30 && v != 0x31 && v != 0x32)
        return Status(Code::Unsupported, "the table \"" + tablePath + "\" has no room for a container link");
    // An equal link is not written again, though the table still had to be opened exclusively to
    // find that out.
    if ((*table)->backlink() == link) return {};
    return (*table)->setBacklink(link);
}

// An empty link is what marks a table as belonging to no container. The conditions of setBacklink
// hold here too: exclusive use and a header version with room for the link.
Status freeTable(const std::string& tablePath, std::shared_ptr<FileSystem> fs)
{
    return setBacklink(tablePath, std::string(), std::move(fs));
}

// ---- the container ------------------------------------------------------------------------

Database::~Database()
{
    // A destructor has no way to report a failed flush; a caller that needs to know calls flush()
    // beforehand.
    if (m_cursor) (void)m_cursor->flush();
}

std::string Database::name() const { return stemOf(fileOf(m_path)); }

// The link is the bare file name in lower case, without a folder: "base/Dane.DBC" gives
// "dane.dbc".
std::string Database::backlink() const { return lower(fileOf(m_path)); }

Status Database::create(const std::string& path, bool overwrite, std::shared_ptr<FileSystem> fs)
{
    const std::string dbc = withDbcExtension(path);
    TableSpec def;
    def.fields = catalogFields();
    // open refuses a table without the container flag, so it has to be in the header from the
    // start.
    def.flags = kFlagStructuralIndex | kFlagContainer;
    def.overwrite = overwrite;
    if (Status s = Table::create(dbc, def, fs); !s) return s;
    const std::string dct = siblingPath(*fs, dbc, ".DCT");
    const std::string dcx = join(folderOf(dbc), stemOf(fileOf(dbc)) + ".DCX");
    // Failures after the table is created go through here, so that no half-made container stays on
    // disk.
    auto fail = [&](const Status& s) {
        (void)fs->remove(dbc);
        (void)fs->remove(dct);
        (void)fs->remove(dcx);
        return s;
    };
    {
        // The block ends the life of the index, the cursor and the table, so the files are closed
        // when create returns.
        Result<std::shared_ptr<Table>> table = Table::open(dbc, OpenOptions{true, false}, fs);
        if (!table) return fail(table.status());
        Result<std::unique_ptr<CdxIndex>> index = CdxIndex::create(dcx, (*table)->fields(), fs);
        if (!index) return fail(index.status());
        std::string buffer;
        // The table has no records yet, hence the count of 0. The index must be attached before
        // the rows below are appended, so that they enter it as they are written.
        for (const IndexTagDef& tag : catalogTags())
            if (Status s = (*index)->addTag(tag, 0, recordsOf(**table, buffer)); !s) return fail(s);
        (*table)->setIndex(std::move(*index));
        Cursor cursor(*table);
        const char* const rows[] = {"Database", "TransactionLog", "StoredProceduresSource",
                                    "StoredProceduresObject", "StoredProceduresDependencies"};
        // The five rows get the numbers 1 to 5, all with parent 1. The first number nextId gives
        // in a new container is therefore 6.
        std::int32_t id = kDatabaseId;
        for (const char* name : rows) {
            Status s = cursor.appendBlank();
            if (s) s = cursor.replace("OBJECTID", Value(id));
            if (s) s = cursor.replace("PARENTID", Value(kDatabaseId));
            if (s) s = cursor.replace(kObjectType, Value("Database"));
            if (s) s = cursor.replace(kObjectName, Value(name));
            // Only the database's own row carries the version; the other four keep an empty
            // property memo.
            if (s && id == kDatabaseId) {
                std::string version;
                putLe32(version, kCatalogVersion);
                s = cursor.replace("PROPERTY", Value(Binary{encodeProperties({{kPropVersion, version}})}));
            }
            if (!s) return fail(s);
            ++id;
        }
        if (Status s = cursor.flush(); !s) return fail(s);
    }
    return {};
}

Result<std::unique_ptr<Database>> Database::open(const std::string& path, bool exclusive,
                                                 std::shared_ptr<FileSystem> fs)
{
    // The extension is settled before the search, so "dane" also finds a file named "Dane.dbc".
    const std::string given = withDbcExtension(path);
    const std::string dbc = locate(*fs, folderOf(given), fileOf(given));
    if (!fs->exists(dbc)) return Status(Code::FileNotFound, "the container \"" + given + "\" does not exist");
    Result<std::shared_ptr<Table>> table = Table::open(dbc, OpenOptions{exclusive, false}, fs);
    if (!table) return table.status();
    // Tells an ordinary table from a container: the flag and these three fields must be there.
    // Fields that are there but of the wrong kind are reported below as damage instead.
    if (!((*table)->tableFlags() & kFlagContainer) || (*table)->fieldIndex("OBJECTID") < 0 ||
        (*table)->fieldIndex("PROPERTY") < 0 || (*table)->fieldIndex(kObjectName) < 0)
        return Status(Code::NotATable, "the file \"" + dbc + "\" is not a database container");
    // The catalogue is read by field type: a field of another type is a damaged container.
    for (const FieldDesc& want : catalogFields()) {
        const int at = (*table)->fieldIndex(want.name);
        // A field that is absent is passed over here; the three that open insists on were checked
        // above.
        if (at < 0) continue;
        const FieldDesc& have = (*table)->fields()[std::size_t(at)];
        // A text field marked binary would read as bytes, not as a name.
        const bool binaryText = want.type == 'C' && (have.flags & 0x04);
        // Text fields may have another width, since they are trimmed when read; for the other
        // types the width has to match as well as the type.
        if (have.type != want.type || (want.type != 'C' && have.length != want.length) || binaryText)
            return Status(Code::TableCorrupt, "the container \"" + dbc + "\" is damaged: field " + want.name +
                                                  " has the type " + std::string(1, have.type) + "(" +
                                                  std::to_string(have.length) + ")" +
                                                  (binaryText ? " marked binary" : ""));
    }
    const std::string dcx = siblingPath(*fs, dbc, ".DCX");
    // A container without its index is refused, since rows written through the cursor have to be
    // entered in it.
    if (!fs->exists(dcx)) return Status(Code::IndexMissing, "the container index \"" + dcx + "\" does not exist");
    Result<std::unique_ptr<CdxIndex>> index =
        CdxIndex::open(dcx, (*table)->fields(), false, false, fs);
    if (!index) return index.status();
    (*table)->setIndex(std::move(*index));

    std::unique_ptr<Database> db(new Database());
    // `fs` is given away only here because the index above still had to be opened through it.
    db->m_fs = std::move(fs);
    db->m_path = dbc;
    db->m_folder = folderOf(dbc);
    db->m_table = *table;
    // The cursor is made after the index has been attached to the table it shares.
    db->m_cursor = std::make_unique<Cursor>(db->m_table);
    return db;
}

Status Database::flush() { return m_cursor->flush(); }

// Reads the live rows into memory in the order of their numbers. The shared cursor is moved, so a
// caller must not count on its place afterwards.
Result<std::vector<CatalogRow>> Database::rows()
{
    std::vector<CatalogRow> out;
    Cursor& c = *m_cursor;
    // The cursor is shared with the other methods, so deleted rows and the order are set here
    // rather than assumed.
    c.setShowDeleted(false);
    if (Status s = c.setOrder(0); !s) return s;
    for (Status s = c.goTop(); !c.eof(); s = c.skip()) {
        if (!s) return s;
        Result<Value> id = c.get("OBJECTID");
        Result<Value> parent = c.get("PARENTID");
        Result<Value> type = c.get(kObjectType);
        Result<Value> name = c.get(kObjectName);
        if (!id) return id.status();
        if (!parent) return parent.status();
        if (!type) return type.status();
        if (!name) return name.status();
        // A damaged catalogue may hold other kinds of values (a text field marked binary).
        using K = Value::Kind;
        if ((!id->isNull() && id->kind() != K::Number) || (!parent->isNull() && parent->kind() != K::Number) ||
            (!type->isNull() && type->kind() != K::Text) || (!name->isNull() && name->kind() != K::Text))
            return Status(Code::TableCorrupt, "the container \"" + m_path + "\" is damaged: row " +
                                                  std::to_string(c.recno()) + " holds values of another type");
        CatalogRow row;
        // Null numbers become 0 and null texts become empty, so such a row matches no catalogued
        // table and the comparisons need no null case.
        row.id = id->isNull() ? 0 : static_cast<std::int32_t>(id->number());
        row.parent = parent->isNull() ? 0 : static_cast<std::int32_t>(parent->number());
        row.type = type->isNull() ? std::string() : trim(type->text());
        row.name = name->isNull() ? std::string() : trim(name->text());
        // The list is sorted below, so the record number is kept as the way back to the row for
        // reading its memo or deleting it.
        row.recno = c.recno();
        out.push_back(std::move(row));
    }
    // Number order is the order in which catalogueTable and addTag write fields and tags, and tag
    // numbers are counted from it. Rows with equal numbers stay in record order.
    std::stable_sort(out.begin(), out.end(), [](const CatalogRow& a, const CatalogRow& b) { return a.id < b.id; });
    return out;
}

// An empty optional means that the catalogue was read and has no such table; a failed read comes
// back as an error.
Result<std::optional<CatalogRow>> Database::findTable(std::string_view table)
{
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    for (const CatalogRow& r : *all)
        if (r.type == "Table" && r.parent == kDatabaseId && sameName(r.name, table))
            return std::optional<CatalogRow>(r);
    return std::optional<CatalogRow>();
}

Result<std::vector<std::string>> Database::tables()
{
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    std::vector<std::string> out;
    for (const CatalogRow& r : *all)
        if (r.type == "Table" && r.parent == kDatabaseId) out.push_back(r.name);
    return out;
}

bool Database::hasTable(std::string_view table)
{
    Result<std::optional<CatalogRow>> row = findTable(table);
    // A catalogue that cannot be read gives false too, so false alone does not prove that the
    // table is missing.
    return row && row->has_value();
}

namespace {

// Keeps the order of `all`. Callers pass what rows() sorted, so the first "Index" child is tag
// number 1.
std::vector<std::string> childrenOf(const std::vector<CatalogRow>& all, std::int32_t parent, const char* type)
{
    std::vector<std::string> out;
    for (const CatalogRow& r : all)
        if (r.parent == parent && r.type == type) out.push_back(r.name);
    return out;
}

// Whether a field's header name stands for its catalogued name. The header has room for 10
// characters: a longer name is cut to them, and when two cut names clash, the tail of the later
// one gives way to a number (contact_type_id twice: contact_ty, contact_t2).
bool headerNameOf(const std::string& catalogued, const std::string& header)
{
    const std::string name = lower(catalogued);
    // A name of up to 10 characters was not cut, so it has to match in full. `header` is expected
    // in lower case already, as validate passes it.
    if (name.size() <= 10) return name == header;
    if (header.size() != 10) return false;
    // For "contact_t2" the last character that is not a digit is at 8, so the first 9,
    // "contact_t", are compared with the long name. "contact_ty" has no number at its end and is
    // compared over all 10.
    std::size_t stem = header.find_last_not_of("0123456789");
    stem = stem == std::string::npos ? 0 : stem + 1;
    return header.compare(0, stem, name, 0, stem) == 0;
}

Status unknownTable(std::string_view table)
{
    return Status(Code::FileNotFound, "the container has no table \"" + std::string(table) + "\"");
}

// The names of the rows of `type` under the catalogued table `table`.
Result<std::vector<std::string>> childrenOfTable(const std::vector<CatalogRow>& all,
                                                 std::string_view table, const char* type)
{
    // An unknown table is an error, whereas a known one without such rows gives an empty list.
    for (const CatalogRow& r : all)
        if (r.type == "Table" && r.parent == kDatabaseId && sameName(r.name, table))
            return childrenOf(all, r.id, type);
    return unknownTable(table);
}

} // namespace

Result<std::vector<std::string>> Database::fields(std::string_view table)
{
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    return childrenOfTable(*all, table, "Field");
}

Result<std::vector<std::string>> Database::tags(std::string_view table)
{
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    return childrenOfTable(*all, table, "Index");
}

Result<std::string> Database::tablePath(std::string_view table)
{
    Result<std::optional<CatalogRow>> row = findTable(table);
    if (!row) return row.status();
    if (!row->has_value()) return unknownTable(table);
    // findTable has left the cursor elsewhere, so it is sent back to the table's row before the
    // memo is read.
    if (Status s = m_cursor->go((*row)->recno); !s) return s;
    Result<Value> prop = m_cursor->get("PROPERTY");
    if (!prop) return prop.status();
    std::string file;
    // The memo counts whether it is read as bytes or as text; a null one leaves `file` empty and
    // the default name below applies.
    if (prop->kind() == Value::Kind::Binary || prop->kind() == Value::Kind::Text) {
        const std::string& bytes = prop->kind() == Value::Kind::Binary ? prop->binary().bytes : prop->text();
        for (const DbcProperty& p : decodeProperties(bytes))
            if (p.id == kPropPath) file = propertyText(p.value);
    }
    // A catalogue without a path names the table's file after the table.
    if (file.empty()) file = (*row)->name + ".dbf";
    // Stored paths may use backslashes, while folderOf and fileOf split at "/" alone.
    std::replace(file.begin(), file.end(), '\\', '/');
    // The stored path is relative to the container: "..\arch\A.DBF" in the folder "base" is looked
    // for in "base/../arch". Case is ignored for the file name, not for the folders.
    const std::string folder = folderOf(join(m_folder, file));
    return locate(*m_fs, folder, fileOf(file));
}

// Takes the first row of that name whose parent is a live table; an index row without one is
// passed over and the search goes on.
Result<std::optional<TagRef>> Database::findTag(std::string_view tag)
{
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    for (const CatalogRow& r : *all) {
        if (r.type != "Index" || !sameName(r.name, tag)) continue;
        for (const CatalogRow& t : *all) {
            if (t.id != r.parent || t.type != "Table") continue;
            // The number is the row's place among the index rows of its table, from 1: with rows
            // 12, 13 and 14, row 13 is tag 2. This holds for the index file as long as its tags
            // are in the same order, which validate checks.
            int number = 0;
            for (const CatalogRow& x : *all) {
                if (x.parent != t.id || x.type != "Index") continue;
                ++number;
                if (x.id == r.id) break;
            }
            return std::optional<TagRef>(TagRef{t.name, r.name, number});
        }
    }
    return std::optional<TagRef>();
}

// ---- changes ------------------------------------------------------------------------------

Result<std::int32_t> Database::nextId()
{
    std::int32_t top = 0;
    Cursor& c = *m_cursor;
    // Deleted rows count as well, so a number is not given out again while its old row is still in
    // the table.
    c.setShowDeleted(true);
    Status s = c.goTop();
    for (; s && !c.eof(); s = c.skip()) {
        Result<Value> id = c.get("OBJECTID");
        if (!id) {
            s = id.status();
            break;
        }
        if (id->kind() == Value::Kind::Number) top = std::max(top, static_cast<std::int32_t>(id->number()));
    }
    // Put back before the error is looked at, so that a failed count does not leave deleted rows
    // visible to later readers.
    c.setShowDeleted(false);
    if (!s) return s;
    return top + 1;
}

// Fills a new row field by field; the caller holds the catalogue lock and has chosen the number.
// The name is stored in lower case, whatever case was given.
Result<std::uint32_t> Database::appendRow(std::int32_t id, std::int32_t parent, const std::string& type,
                                          const std::string& name, const std::string& property)
{
    Cursor& c = *m_cursor;
    Status s = c.appendBlank();
    if (!s) return s;
    const std::uint32_t recno = c.recno();
    s = c.replace("OBJECTID", Value(id));
    if (s) s = c.replace("PARENTID", Value(parent));
    if (s) s = c.replace(kObjectType, Value(type));
    if (s) s = c.replace(kObjectName, Value(lower(name)));
    // Field rows have no properties, and their memo is left blank rather than written empty.
    if (s && !property.empty()) s = c.replace("PROPERTY", Value(Binary{property}));
    if (!s) {
        (void)c.deleteRecord();
        // The row has been marked deleted by now, so rows() passes over what was half filled in,
        // and the caller gets the first error.
        return s;
    }
    return recno;
}

// Results are ignored, since the caller already has the error to report. The rows are marked
// deleted and stay in the table until it is packed.
void Database::undo(const std::vector<std::uint32_t>& written)
{
    for (std::uint32_t recno : written)
        if (m_cursor->go(recno)) (void)m_cursor->deleteRecord();
}

// Writes the table's row, then its fields, then its tags. Each record number goes into `written`
// as soon as the row is there, so after a failure the caller can pass exactly those rows to undo.
Status Database::catalogueTable(const std::string& table, const std::string& file,
                                const std::vector<FieldDesc>& fields, const std::vector<std::string>& tags,
                                std::vector<std::uint32_t>& written)
{
    // The number is read once and counted on from there, which is sound only under the catalogue
    // lock. If the highest is 5, a table with two fields and one tag takes 6, then 7 and 8, then
    // 9.
    Result<std::int32_t> id = nextId();
    if (!id) return id.status();
    const std::int32_t tableId = *id;
    // The path is stored with a NUL at its end, which propertyText removes when tablePath reads
    // it.
    const std::string tableProps = encodeProperties({{kPropSubtype, std::string(1, '\x01')},
                                                     {kPropPath, file + std::string(1, '\0')}});
    Result<std::uint32_t> r = appendRow(tableId, kDatabaseId, "Table", table, tableProps);
    if (!r) return r.status();
    written.push_back(*r);
    std::int32_t next = tableId + 1;
    for (const FieldDesc& f : fields) {
        r = appendRow(next++, tableId, "Field", f.name, std::string());
        if (!r) return r.status();
        written.push_back(*r);
    }
    const std::string tagProps = encodeProperties({{kPropCandidate, std::string(1, '\0')}});
    for (const std::string& t : tags) {
        r = appendRow(next++, tableId, "Index", t, tagProps);
        if (!r) return r.status();
        written.push_back(*r);
    }
    return m_cursor->flush();
}

namespace {

// Holds the container's file lock for a change in shared use, so that two workstations
// never number new rows alike.
class CatalogLock {
public:
    // A constructor cannot return the outcome, so whoever makes the lock must check status()
    // before changing anything.
    explicit CatalogLock(Table& table) : m_table(table) { m_status = table.lockFile(); }
    ~CatalogLock()
    {
        // A lock that was not obtained must not be released, and in exclusive use there is nobody
        // to release it for.
        if (m_status && !m_table.exclusive()) (void)m_table.unlockFile();
    }
    const Status& status() const { return m_status; }

private:
    Table& m_table;
    Status m_status;
};

} // namespace

Status Database::addTable(const std::string& table, const std::vector<FieldDesc>& fields,
                          const std::vector<IndexTagDef>& tags, bool overwrite)
{
    // The name becomes a file name in the container's folder, so separators and colons are
    // refused, and it must fit the 128 characters of OBJECTNAME.
    if (table.empty() || table.size() > 128 || table.find_first_of("/\\:") != std::string::npos)
        return Status(Code::InvalidArgument, "invalid table name \"" + table + "\"");
    // Taken before the name is looked up and held to the end, so no other workstation can add the
    // same table between the check and the writing.
    CatalogLock lock(*m_table);
    if (!lock.status()) return lock.status();
    Result<std::optional<CatalogRow>> known = findTable(table);
    if (!known) return known.status();
    if (known->has_value())
        return Status(Code::InvalidArgument, "the container already has a table \"" + table + "\"");
    // A tag name is compared with those of all catalogued tables, as findTag looks across the
    // container, and with the earlier names in the same list.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        Result<std::optional<TagRef>> used = findTag(tags[i].name);
        if (!used) return used.status();
        bool twice = false;
        for (std::size_t j = 0; j < i; ++j) twice = twice || sameName(tags[j].name, tags[i].name);
        if (used->has_value() || twice)
            return Status(Code::InvalidArgument, "the tag name \"" + tags[i].name + "\" is already used");
    }

    const std::string file = upper(table) + ".DBF";
    const std::string path = join(m_folder, file);
    // Has to be asked before the table is created, because afterwards the file is there in either
    // case.
    const bool existed = m_fs->exists(path);
    TableSpec def;
    def.fields = fields;
    // The link goes into the header as the table is made, so no separate setBacklink is needed.
    def.backlink = backlink();
    def.flags = tags.empty() ? 0 : kFlagStructuralIndex;
    def.overwrite = overwrite;
    if (Status s = Table::create(path, def, m_fs); !s) return s;
    const std::string cdx = join(m_folder, upper(table) + ".CDX");
    // Takes back the files when a later step fails. The memo file is looked up whatever the case
    // of its name; removing a file that was not made is ignored.
    auto removeFiles = [&]() {
        (void)m_fs->remove(path);
        (void)m_fs->remove(locate(*m_fs, m_folder, upper(table) + ".FPT"));
        (void)m_fs->remove(cdx);
    };

    std::vector<FieldDesc> stored;
    {
        Result<std::shared_ptr<Table>> t = openAlone(path, m_fs);
        if (!t) {
            removeFiles();
            return t.status();
        }
        stored = (*t)->fields();
        if (!tags.empty()) {
            // The index is built on the fields as read back from the file, not on the description
            // passed in.
            Result<std::unique_ptr<CdxIndex>> index = CdxIndex::create(cdx, stored, m_fs);
            if (!index) {
                removeFiles();
                return index.status();
            }
            std::string buffer;
            for (const IndexTagDef& tag : tags) {
                Status s = (*index)->addTag(tag, 0, recordsOf(**t, buffer));
                if (!s) {
                    // Index and table are closed before their files are removed, so that closing
                    // them does not come after the removal.
                    index->reset();
                    t->reset();
                    removeFiles();
                    return s;
                }
            }
            if (Status s = (*index)->flush(); !s) {
                index->reset();
                t->reset();
                removeFiles();
                return s;
            }
        } else if (existed) {
            // A table written anew without tags must not keep the index of the old one.
            (void)m_fs->remove(structuralIndexPath(path, m_fs));
        }
    }

    std::vector<std::string> tagNames;
    for (const IndexTagDef& tag : tags) tagNames.push_back(tag.name);
    std::vector<std::uint32_t> written;
    // The catalogue is written last, when the files are complete and closed, so no row names a
    // table that could not be made.
    if (Status s = catalogueTable(table, file, stored, tagNames, written); !s) {
        undo(written);
        removeFiles();
        return s;
    }
    return {};
}

Status Database::addExisting(const std::string& file)
{
    const std::string path = locate(*m_fs, m_folder, file);
    if (!m_fs->exists(path)) return Status(Code::FileNotFound, "the table \"" + path + "\" does not exist");
    // The table is catalogued under its file's stem in lower case: "Klienci.DBF" becomes
    // "klienci".
    const std::string table = lower(stemOf(fileOf(path)));
    CatalogLock lock(*m_table);
    if (!lock.status()) return lock.status();
    Result<std::optional<CatalogRow>> known = findTable(table);
    if (!known) return known.status();
    if (known->has_value())
        return Status(Code::InvalidArgument, "the container already has a table \"" + table + "\"");

    std::vector<FieldDesc> fields;
    std::vector<std::string> tagNames;
    {
        Result<std::shared_ptr<Table>> t = openAlone(path, m_fs);
        if (!t) return t.status();
        const std::string claimed = (*t)->backlink();
        // A free table or one already linked to this container may be added; a link to another is
        // refused. File names alone are compared, without folders or case.
        if (!claimed.empty() && !sameName(fileOf(claimed), fileOf(m_path)))
            return Status(Code::InvalidArgument, "the table \"" + path + "\" belongs to the container \"" + claimed + "\"");
        fields = (*t)->fields();
        if ((*t)->tableFlags() & kFlagStructuralIndex) {
            // An index that does not open leaves the table catalogued without tags; the
            // validation then reports the tags missing.
            Result<std::unique_ptr<CdxIndex>> index = CdxIndex::open(structuralIndexPath(path, m_fs), fields, true, false, m_fs);
            if (index)
                for (int i = 1; i <= (*index)->tagCount(); ++i) tagNames.push_back(lower((*index)->tagName(i)));
        }
    }
    // The hidden null-flags field is the table's own business, not a catalogued field.
    std::erase_if(fields, [](const FieldDesc& f) { return f.type == '0'; });
    // setBacklink opens the table exclusively itself, which is why the block above had to close it
    // first.
    if (Status s = setBacklink(path, backlink(), m_fs); !s) return s;
    std::vector<std::uint32_t> written;
    if (Status s = catalogueTable(table, fileOf(path), fields, tagNames, written); !s) {
        // The rows written so far are deleted and the link is cleared, so the table is left free
        // rather than tied to a container that does not list it.
        undo(written);
        (void)freeTable(path, m_fs);
        return s;
    }
    return {};
}

// Builds the tag in the index file first and catalogues it after that, so a tag that cannot be
// built leaves no row behind.
Status Database::addTag(std::string_view table, const IndexTagDef& tag)
{
    CatalogLock lock(*m_table);
    if (!lock.status()) return lock.status();
    Result<std::optional<CatalogRow>> row = findTable(table);
    if (!row) return row.status();
    if (!row->has_value()) return unknownTable(table);
    Result<std::optional<TagRef>> used = findTag(tag.name);
    if (!used) return used.status();
    if (used->has_value()) return Status(Code::InvalidArgument, "the tag name \"" + tag.name + "\" is already used");
    Result<std::string> path = tablePath(table);
    if (!path) return path.status();

    // Kept to the end because an overflow is both a success and a message: the tag is catalogued,
    // and the caller still gets the code.
    Status built;
    {
        Result<std::shared_ptr<Table>> t = openAlone(*path, m_fs);
        if (!t) return t.status();
        Result<std::uint32_t> count = (*t)->recordCount();
        if (!count) return count.status();
        const std::string cdx = structuralIndexPath(*path, m_fs);
        // An index file is continued only when the header says that the table has one; otherwise a
        // new one is created.
        Result<std::unique_ptr<CdxIndex>> index = m_fs->exists(cdx) && ((*t)->tableFlags() & kFlagStructuralIndex)
                                                      ? CdxIndex::open(cdx, (*t)->fields(), false, false, m_fs)
                                                      : CdxIndex::create(cdx, (*t)->fields(), m_fs);
        if (!index) return index.status();
        std::string buffer;
        built = (*index)->addTag(tag, *count, recordsOf(**t, buffer));
        // A number too wide for its key still leaves the tag built (with asterisks there).
        if (!built && built.code() != Code::NumericOverflow) return built;
        if (Status s = (*index)->flush(); !s) return s;
        // The flag is set after the index has been flushed, so the header does not announce an
        // index that failed to reach the disk.
        if (!((*t)->tableFlags() & kFlagStructuralIndex))
            if (Status s = (*t)->setHeaderFlags((*t)->tableFlags() | kFlagStructuralIndex); !s) return s;
    }
    Result<std::int32_t> id = nextId();
    if (!id) return id.status();
    // The new number is above the others, so the tag comes last among its table's rows, which is
    // the place findTag counts.
    Result<std::uint32_t> r = appendRow(*id, (*row)->id, "Index", tag.name,
                                        encodeProperties({{kPropCandidate, std::string(1, '\0')}}));
    if (!r) return r.status();
    if (Status s = m_cursor->flush(); !s) return s;
    return built;
}

Status Database::removeTag(std::string_view tag)
{
    CatalogLock lock(*m_table);
    if (!lock.status()) return lock.status();
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    // Both point into `all`, which must stay alive and unchanged while they are used.
    const CatalogRow* found = nullptr;
    const CatalogRow* owner = nullptr;
    for (const CatalogRow& r : *all)
        if (r.type == "Index" && sameName(r.name, tag)) {
            // A row whose table is gone leaves `owner` null and the search goes on with the next
            // row of that name.
            for (const CatalogRow& t : *all)
                if (t.id == r.parent && t.type == "Table") owner = &t;
            if (owner) {
                found = &r;
                break;
            }
        }
    if (!found) return Status(Code::IndexTagNotFound, "the container has no tag \"" + std::string(tag) + "\"");
    const std::uint32_t recno = found->recno;
    Result<std::string> path = tablePath(owner->name);
    if (!path) return path.status();
    // If the table's file is missing there is no tag to take out, and only the catalogue row is
    // removed.
    if (m_fs->exists(*path)) {
        Result<std::shared_ptr<Table>> t = openAlone(*path, m_fs);
        if (!t) return t.status();
        const std::string cdx = structuralIndexPath(*path, m_fs);
        if (m_fs->exists(cdx)) {
            Result<std::unique_ptr<CdxIndex>> index = CdxIndex::open(cdx, (*t)->fields(), false, false, m_fs);
            if (!index) return index.status();
            // A tag already gone from the file is only taken out of the catalogue.
            Status s = (*index)->deleteTag(upper(tag));
            if (!s && s.code() != Code::IndexTagNotFound) return s;
            if (Status f = (*index)->flush(); !f) return f;
        }
    }
    // tablePath has moved the cursor, so it returns by record number. The row goes after the index
    // file is done: if that step fails, the tag is still listed and the call can be repeated.
    if (Status s = m_cursor->go(recno); !s) return s;
    if (Status s = m_cursor->deleteRecord(); !s) return s;
    return m_cursor->flush();
}

// Takes the table out of the catalogue and frees it; the table's own files stay on disk.
Status Database::removeTable(std::string_view table)
{
    CatalogLock lock(*m_table);
    if (!lock.status()) return lock.status();
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    std::optional<CatalogRow> row;
    for (const CatalogRow& r : *all)
        if (r.type == "Table" && r.parent == kDatabaseId && sameName(r.name, table)) row = r;
    if (!row) return unknownTable(table);
    Result<std::string> path = tablePath(row->name);
    if (!path) return path.status();
    // The back-link goes first: a table still open elsewhere stays catalogued.
    if (m_fs->exists(*path)) {
        Result<std::shared_ptr<Table>> t = openAlone(*path, m_fs);
        if (!t) return t.status();
        // The link is cleared only when it names this container, so a table claimed by another
        // keeps its link.
        const bool ours = sameName(fileOf((*t)->backlink()), fileOf(m_path));
        // freeTable needs the table exclusively, so this handle must be closed before it is
        // called.
        t->reset();
        if (ours)
            if (Status s = freeTable(*path, m_fs); !s) return s;
    }
    for (const CatalogRow& r : *all) {
        // Passes over rows other than the table's own and its direct children, the fields and
        // tags. The list was read beforehand, so moving the cursor and deleting do not disturb the
        // loop.
        if (r.id != row->id && r.parent != row->id) continue;
        if (Status s = m_cursor->go(r.recno); !s) return s;
        if (Status s = m_cursor->deleteRecord(); !s) return s;
    }
    return m_cursor->flush();
}

// ---- validation and packing ---------------------------------------------------------------

Result<ValidationReport> Database::validate(const std::string& reportPath)
{
    // What is wrong with a table goes into the report as text, and the check moves on; an error is
    // returned when the catalogue cannot be read or the report cannot be written.
    ValidationReport report;
    Result<std::vector<CatalogRow>> all = rows();
    if (!all) return all.status();
    for (const CatalogRow& t : *all) {
        if (t.type != "Table" || t.parent != kDatabaseId) continue;
        Result<std::string> path = tablePath(t.name);
        if (!path) return path.status();
        const std::string where = "Tabela " + t.name + ": ";
        if (!m_fs->exists(*path)) {
            report.problems.push_back(where + "brak pliku " + fileOf(*path));
            continue;
        }
        Result<std::shared_ptr<Table>> opened = Table::open(*path, OpenOptions{false, true}, m_fs);
        if (!opened) {
            report.problems.push_back(where + "nie można otworzyć pliku " + fileOf(*path) + " (" +
                                      opened.status().message() + ")");
            continue;
        }
        Table& table = **opened;
        if (!sameName(fileOf(table.backlink()), fileOf(m_path)))
            report.problems.push_back(where + "plik wskazuje bazę \"" + table.backlink() + "\" zamiast \"" +
                                      backlink() + "\"");
        std::vector<std::string> onDisk;
        // The hidden null-flags field is left out, as it is when an existing table is added, or
        // the two lists would differ in length.
        for (const FieldDesc& f : table.fields())
            if (f.type != '0') onDisk.push_back(lower(f.name));
        const std::vector<std::string> listed = childrenOf(*all, t.id, "Field");
        // The counts are compared first, because the loop reads both lists at the same index.
        bool agree = onDisk.size() == listed.size();
        for (std::size_t i = 0; agree && i < listed.size(); ++i) agree = headerNameOf(listed[i], onDisk[i]);
        if (!agree) {
            auto joinNames = [](const std::vector<std::string>& names) {
                std::string out;
                for (const std::string& n : names) out += (out.empty() ? "" : ",") + n;
                return out;
            };
            report.problems.push_back(where + "pola w pliku (" + joinNames(onDisk) + ") różnią się od pól w bazie (" +
                                      joinNames(listed) + ")");
        }
        std::vector<std::string> tagRows = childrenOf(*all, t.id, "Index");
        // A table without catalogued tags is done here, even if it has an index file.
        if (tagRows.empty()) continue;
        const std::string cdx = structuralIndexPath(*path, m_fs);
        if (!m_fs->exists(cdx)) {
            report.problems.push_back(where + "brak pliku indeksowego " + fileOf(cdx));
            continue;
        }
        Result<std::unique_ptr<CdxIndex>> index = CdxIndex::open(cdx, table.fields(), true, false, m_fs);
        // Tried only when the fields agree, because the catalogued names are paired with the
        // header's by position.
        if (!index && agree) {
            // Key expressions of a table with long field names use the catalogued names.
            std::vector<FieldDesc> named = table.fields();
            // `i` runs over the file's fields and `k` over the catalogued names; a null-flags
            // field uses up no name, so the pairs after it still fit.
            for (std::size_t i = 0, k = 0; i < named.size() && k < listed.size(); ++i)
                if (named[i].type != '0') named[i].name = upper(listed[k++]);
            Result<std::unique_ptr<CdxIndex>> again = CdxIndex::open(cdx, named, true, false, m_fs);
            // If the second attempt fails too, the first error is the one reported.
            if (again) index = std::move(again);
        }
        if (!index) {
            report.problems.push_back(where + "plik indeksowy " + fileOf(cdx) + " jest niezgodny z tabelą (" +
                                      index.status().message() + ")");
            continue;
        }
        for (std::size_t i = 0; i < tagRows.size(); ++i) {
            // Tags are looked up in upper case, while the catalogue holds them in lower case.
            const int number = (*index)->tagNumber(upper(tagRows[i]));
            if (number == 0)
                report.problems.push_back(where + "brak indeksu " + tagRows[i]);
            else if (number != static_cast<int>(i) + 1)
                report.problems.push_back(where + "indeks " + tagRows[i] + " ma numer " + std::to_string(number) +
                                          " zamiast " + std::to_string(i + 1));
        }
    }

    if (!reportPath.empty()) {
        std::string text = "Kontrola bazy danych " + fileOf(m_path) + "\r\n";
        for (const std::string& p : report.problems) text += p + "\r\n";
        text += report.ok() ? "Nie znaleziono błędów.\r\n"
                            : "Znalezione błędy: " + std::to_string(report.problems.size()) + "\r\n";
        // A message can contain a name that the code page cannot hold; the report is then written
        // in UTF-8 rather than not at all.
        Result<std::string> bytes = encode(CodePage::Cp1250, text);
        const std::string& out = bytes ? *bytes : text;
        Result<std::shared_ptr<File>> f = m_fs->open(reportPath, OpenFlags{true, true, true});
        if (!f) return Status(Code::WriteFailed, "the report \"" + reportPath + "\" cannot be written: " + f.status().message());
        Status s = (*f)->write(0, out.data(), out.size());
        if (s) s = (*f)->flush();
        if (!s) return s;
    }
    return report;
}

Status Database::pack()
{
    // Packing drops deleted rows and renumbers those after them, which nobody else may be reading
    // meanwhile.
    if (!m_table->exclusive())
        return Status(Code::NotExclusive, "the container \"" + m_path + "\" must be opened exclusively");
    if (Status s = m_table->pack(); !s) return s;
    // The cursor's old record number may now belong to another row or to none, so it starts again
    // from the top.
    if (Status s = m_cursor->goTop(); !s) return s;
    return m_table->flush();
}

// ---- the open containers ------------------------------------------------------------------

std::string Databases::keyOf(const std::string& path) const
{
    const std::string given = withDbcExtension(path);
    // Different spellings of one file must give one key: the name is found whatever its case, made
    // absolute and cleared of "." and "..". Symbolic links are not followed.
    const std::string found = locate(*posixFileSystem(), folderOf(given), fileOf(given));
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(found, ec);
    // If the absolute path cannot be formed, the path as found serves as the key.
    if (ec) p = found;
    return p.lexically_normal().string();
}

// A container that is already open is returned as it is and made current; `exclusive` plays a part
// only when it is opened for the first time.
Result<Database*> Databases::open(const std::string& path, bool exclusive)
{
    const std::string key = keyOf(path);
    auto it = m_open.find(key);
    if (it != m_open.end()) {
        m_current = it->second.get();
        return m_current;
    }
    Result<std::unique_ptr<Database>> db = Database::open(path, exclusive);
    if (!db) return db.status();
    // Taken before the owner is moved into the map. The object itself does not move, so the
    // pointer holds until the container is closed.
    Database* raw = db->get();
    m_open.emplace(key, std::move(*db));
    m_current = raw;
    return raw;
}

// The pointer is lent, not given: the map owns the container, and close or closeAll ends it.
Database* Databases::find(const std::string& path) const
{
    auto it = m_open.find(keyOf(path));
    return it == m_open.end() ? nullptr : it->second.get();
}

Status Databases::setCurrent(const std::string& path)
{
    Database* db = find(path);
    // A path that is not open leaves the current container as it was.
    if (!db) return Status(Code::NoSuchAlias, "the container \"" + path + "\" is not open");
    m_current = db;
    return {};
}

void Databases::close(const std::string& path)
{
    auto it = m_open.find(keyOf(path));
    // Closing a container that is not open does nothing.
    if (it == m_open.end()) return;
    // Cleared before the erase, which destroys the object and would leave m_current pointing at
    // nothing. The destructor flushes what is still unwritten.
    if (m_current == it->second.get()) m_current = nullptr;
    m_open.erase(it);
}

void Databases::closeAll()
{
    // The current container is forgotten first, since clearing the map destroys every container in
    // it.
    m_current = nullptr;
    m_open.clear();
}

} // namespace zep::store
