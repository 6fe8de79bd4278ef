#pragma once

#include <string>
#include <string_view>
#include <vector>

// The index tags of the container's tables. Windows choose a table's order by the number of
// a tag within its table: its place among that table's tags in this list, 1 for the first.
// Number 0 is the natural record order.

namespace zep::schema {

struct TagDef {
    int listNo = 0;     // place in the list, 1 to 77, the order of creation
    std::string table;  // the table as the table list names it ("PRAC")
    int number = 0;     // the tag's number within its table
    std::string tag;    // tag name, lower case, unique across the container
    std::string key;    // key expression as the index file stores it
    int keyWidth = 0;   // characters of the key
    // Every tag of the container is a plain one: repeated keys allowed, ascending (a window
    // that wants a descending walk asks its cursor for it), no filter condition.
    bool unique = false;
    bool descending = false;
    std::string forExpression; // FOR condition; empty: none
};

inline constexpr int kTagCount = 77;

// The 77 tags in creation order.
const std::vector<TagDef>& inde_dbf_bis();

// The number of `tag` within `table` (1 for its first tag), whatever the letter case of
// either name; 0 when the table has no such tag.
int tagNumber(std::string_view table, std::string_view tag);

// The tags of `table` (any letter case) in the order of their numbers; empty for a table
// without tags.
std::vector<const TagDef*> tagsOf(std::string_view table);

// The tag of that name (any letter case); nullptr when the container has none.
const TagDef* findTag(std::string_view tag);

} // namespace zep::schema
