#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What a tag pass over the container has to do, worked out from the container's catalogue
// before the pass touches any table. The pass itself (wait windows, exclusive opens, the
// marker file) walks the plan item by item.

namespace zep::schema {

// The container's catalogue as the pass finds it: the tables it lists and, for each, the
// tags its index file holds in their order of creation (the order that numbers them).
struct CatalogueView {
    struct Table {
        std::string name;
        std::vector<std::string> tags;
    };
    std::vector<Table> tables;

    // Names are compared without regard to letter case.
    bool listsTable(std::string_view table) const;
    bool listsTag(std::string_view tag) const; // on any table: tag names are container-wide
    int tagCount(std::string_view table) const;
};

enum class TagStep {
    Build,    // create the tag
    Erase,    // delete the tag
    Present,  // create pass: the container lists the tag already
    Absent,   // erase pass: the container lists no tag of that name
    NoTable,  // the container does not list the table
    HeldBack, // create pass: built now, the tag would not get its own number (an earlier tag
              // of its table is missing, or the table holds tags in another order)
};

struct TagPlanItem {
    int listNo = 0;     // place in the tag list
    std::string table;  // as the table list names it
    std::string tag;
    std::string key;
    int number = 0;     // the tag's number within its table, from the list
    TagStep step = TagStep::Build;
};

// Every tag of the list in list order, marked Erase, Absent or NoTable.
std::vector<TagPlanItem> planErase(const CatalogueView& catalogue);

// Every tag of the list in list order, marked Build, Present, NoTable or HeldBack. A tag is
// built only when it will take the place its number names, the table's tags before it being
// present or built ahead of it in the same pass.
std::vector<TagPlanItem> planCreate(const CatalogueView& catalogue);

// The pass could not build `plan[failed]` (its table did not open). Its table then has one
// tag fewer than the plan counted on, so every later tag of that table planned for building
// is held back instead of taking a number that belongs to another tag.
void holdBackAfter(std::vector<TagPlanItem>& plan, std::size_t failed);

} // namespace zep::schema
