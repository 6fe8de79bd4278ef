#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/store/cdx_index.h"
#include "shared/store/cursor.h"
#include "shared/store/field.h"
#include "shared/store/file.h"
#include "shared/store/status.h"
#include "shared/store/table.h"

// The database container: a FoxPro table (NAME.DBC, memo NAME.DCT, compound index NAME.DCX)
// whose rows catalogue the container's tables, their fields and their index tags. Each table
// of a container carries the container's file name in its header (the back-link), so that
// other xBase programs open it as part of the container.
//
// Catalogue rows: OBJECTID, PARENTID, OBJECTTYPE ("Database", "Table", "Field", "Index"),
// OBJECTNAME (lower case), PROPERTY (binary memo of property entries). A table row's parent is
// the database row (1); field and index rows have their table's row as parent. Removing an
// object marks its rows deleted; pack() drops them.

namespace zep::store {

// One row of the catalogue as read.
struct CatalogRow {
    std::int32_t id = 0;
    std::int32_t parent = 0;
    std::string type; // trimmed: "Database", "Table", "Field", "Index", "Relation" ...
    std::string name; // trimmed, as stored (lower case when written here)
    std::uint32_t recno = 0;
};

// Where a tag of the container lives: its table and its number within that table's tags
// (1 for the first tag created on the table).
struct TagRef {
    std::string table; // as catalogued (lower case)
    std::string tag;
    int number = 0;
};

// The outcome of Database::validate: one line per disagreement between the catalogue and
// the files; empty when they agree.
struct ValidationReport {
    std::vector<std::string> problems;
    bool ok() const { return problems.empty(); }
};

// One property entry of a PROPERTY memo: [u32 length][u16 1][u8 id][value].
struct DbcProperty {
    std::uint8_t id = 0;
    std::string value;
};
constexpr std::uint8_t kPropPath = 1;       // table file, relative to the container, NUL-ended
constexpr std::uint8_t kPropSubtype = 2;    // one byte, 1 for a table
constexpr std::uint8_t kPropCandidate = 17; // one byte: 1 primary or candidate tag, 0 regular
constexpr std::uint8_t kPropVersion = 24;   // database row: u32 version of the catalogue
std::string encodeProperties(const std::vector<DbcProperty>& props);
// Entries until the data ends (or an entry length that does not fit: the rest is ignored).
std::vector<DbcProperty> decodeProperties(std::string_view data);

// The FoxPro tag FOR condition of the catalogue's own tags.
inline constexpr const char* kNotDeleted = ".NOT.DELETED()";

class Database {
public:
    // Creates an empty container at `path` ("dir/ZEP" or "dir/ZEP.DBC"): the .DBC, .DCT and
    // .DCX, with the database rows. Existing container file without `overwrite`:
    // Code::FileExists; a failing disk: Code::WriteFailed (what was written is removed).
    static Status create(const std::string& path, bool overwrite = false,
                         std::shared_ptr<FileSystem> fs = posixFileSystem());
    // Opens a container, finding its three files whatever the case of their names. Missing
    // .DBC: Code::FileNotFound; missing or damaged .DCT: Code::MemoCorrupt; missing .DCX:
    // Code::IndexMissing; a .DBC without the container flag: Code::NotATable. Held
    // exclusively elsewhere: Code::FileAccessDenied (Table::open).
    static Result<std::unique_ptr<Database>> open(const std::string& path, bool exclusive = false,
                                                  std::shared_ptr<FileSystem> fs = posixFileSystem());

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& path() const { return m_path; }     // the .DBC file as found
    const std::string& folder() const { return m_folder; } // its folder ("" for the current one)
    std::string name() const;                              // file name without extension
    bool exclusive() const { return m_table->exclusive(); }
    // The back-link that the container's tables carry (the .DBC file name in lower case).
    std::string backlink() const;

    // Catalogue, read afresh from the file (another workstation may have changed it).
    // Deleted rows are left out; rows come in OBJECTID order.
    Result<std::vector<CatalogRow>> rows();
    Result<std::vector<std::string>> tables();
    bool hasTable(std::string_view table);
    // Field and tag names of a catalogued table, in catalogue order. Unknown table:
    // Code::FileNotFound naming it.
    Result<std::vector<std::string>> fields(std::string_view table);
    Result<std::vector<std::string>> tags(std::string_view table);
    // The table's file as the catalogue names it, joined to the container's folder and found
    // whatever the case of its name (the joined name when there is no such file).
    Result<std::string> tablePath(std::string_view table);
    // The tag of that name anywhere in the container (names ignore case); none: nullopt.
    Result<std::optional<TagRef>> findTag(std::string_view tag);

    // Creates the table file NAME.DBF in the container's folder with the back-link, its
    // compound index NAME.CDX with `tags` in order (none: no index file), and catalogues the
    // table, its fields and tags. A name already catalogued, or a tag name already used in
    // the container: Code::InvalidArgument; an existing file without `overwrite`:
    // Code::FileExists; field errors as Table::create says. On failure nothing stays: the
    // files written are removed and catalogue rows written are marked deleted.
    Status addTable(const std::string& table, const std::vector<FieldDesc>& fields,
                    const std::vector<IndexTagDef>& tags = {}, bool overwrite = false);
    // Catalogues an existing table file of the container's folder (`file` relative to it,
    // e.g. "KODY.DBF"), with its fields and the tags of its structural index, and writes the
    // back-link into it. Already catalogued, or the file claims another container:
    // Code::InvalidArgument; the file open elsewhere: as Table::open says for exclusive use.
    Status addExisting(const std::string& file);
    // Builds a tag in a catalogued table's compound index (created when missing) from the
    // table's records and catalogues it; it becomes the table's last tag. Needs the table
    // file free for exclusive use. Tag name used anywhere in the container:
    // Code::InvalidArgument; key errors as CdxIndex::addTag says.
    Status addTag(std::string_view table, const IndexTagDef& tag);
    // Erases a catalogued tag from its table's index and from the catalogue. Unknown tag:
    // Code::IndexTagNotFound.
    Status removeTag(std::string_view tag);
    // Removes a table from the catalogue with its field and tag rows; the file stays as a
    // free table (back-link cleared). A missing file is not an error. Unknown table:
    // Code::FileNotFound; the file open elsewhere: as Table::open says for exclusive use.
    Status removeTable(std::string_view table);

    // Compares the catalogue with the files: each table file exists, its back-link names
    // this container, its fields are the catalogued ones in order, and each catalogued tag is
    // in its index file. The report is also written to `reportPath` (code page 1250, CRLF;
    // empty path: not written); a report file that cannot be written: Code::WriteFailed.
    Result<ValidationReport> validate(const std::string& reportPath = {});
    // Drops the deleted rows and rebuilds the catalogue's index. Needs the container opened
    // exclusively (else Code::NotExclusive).
    Status pack();
    Status flush();

private:
    Database() = default;
    Result<std::int32_t> nextId();
    Result<std::uint32_t> appendRow(std::int32_t id, std::int32_t parent, const std::string& type,
                                    const std::string& name, const std::string& property);
    Result<std::optional<CatalogRow>> findTable(std::string_view table);
    Status catalogueTable(const std::string& table, const std::string& file,
                          const std::vector<FieldDesc>& fields, const std::vector<std::string>& tags,
                          std::vector<std::uint32_t>& written);
    void undo(const std::vector<std::uint32_t>& written);

    std::shared_ptr<FileSystem> m_fs;
    std::string m_path;
    std::string m_folder;
    std::shared_ptr<Table> m_table;
    std::unique_ptr<Cursor> m_cursor;
};

// Writes `link` as the back-link of a FoxPro table (empty: a free table). The table must be
// free for exclusive use (else as Table::open says); a dBase III table: Code::Unsupported.
Status setBacklink(const std::string& tablePath, const std::string& link,
                   std::shared_ptr<FileSystem> fs = posixFileSystem());
// Frees a table that claims a container: clears its back-link. A free table is left as it is.
Status freeTable(const std::string& tablePath, std::shared_ptr<FileSystem> fs = posixFileSystem());

// The containers the program has open, keyed by their .DBC file; one of them is current.
class Databases {
public:
    // Opens a container, or gives the one already open from that file (in the mode it was
    // opened in: close it first to change the mode); it becomes current. Errors as
    // Database::open says.
    Result<Database*> open(const std::string& path, bool exclusive = false);
    // The open container of that file; nullptr when it is not open.
    Database* find(const std::string& path) const;
    Database* current() const { return m_current; }
    // Unknown container: Code::NoSuchAlias.
    Status setCurrent(const std::string& path);
    // Closing the current container leaves none current.
    void close(const std::string& path);
    void closeAll();
    std::size_t size() const { return m_open.size(); }

private:
    std::string keyOf(const std::string& path) const;
    std::map<std::string, std::unique_ptr<Database>> m_open;
    Database* m_current = nullptr;
};

} // namespace zep::store
