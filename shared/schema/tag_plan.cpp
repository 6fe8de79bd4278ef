/*
 * Works out from the tag list and a snapshot of the catalogue what a tag pass has to do, without
 * touching a table. planErase and planCreate walk inde_dbf_bis() in order and give one item per
 * tag, skipped ones included. planCreate also counts tags per table as it goes, so a table's tags
 * must be listed in ascending number to be built in one pass. When a build fails, its index goes
 * to holdBackAfter, which corrects the rest of the plan.
 */
#include "shared/schema/tag_plan.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "shared/schema/names.h"
#include "shared/schema/tags.h"

namespace zep::schema {

namespace {

using Internal::sameLetters;

// Gives the map in planCreate one key per table, whatever the letter case, in line with
// sameLetters.
std::string upper(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

TagPlanItem itemFor(const TagDef& t, TagStep step)
{
    TagPlanItem item;
    item.listNo = t.listNo;
    item.table = t.table;
    item.tag = t.tag;
    item.key = t.key;
    item.number = t.number;
    item.step = step;
    return item;
}

} // namespace

bool CatalogueView::listsTable(std::string_view table) const
{
    return std::any_of(tables.begin(), tables.end(),
                       [&](const Table& t) { return sameLetters(t.name, table); });
}

bool CatalogueView::listsTag(std::string_view tag) const
{
    for (const Table& t : tables)
        for (const std::string& name : t.tags)
            if (sameLetters(name, tag))
                return true;
    return false;
}

// The result 0 also stands for an unlisted table, so planCreate asks listsTable first.
int CatalogueView::tagCount(std::string_view table) const
{
    for (const Table& t : tables)
        if (sameLetters(t.name, table))
            return static_cast<int>(t.tags.size());
    return 0;
}

std::vector<TagPlanItem> planErase(const CatalogueView& catalogue)
{
    std::vector<TagPlanItem> plan;
    for (const TagDef& t : inde_dbf_bis()) {
        TagStep step = TagStep::Erase;
        if (!catalogue.listsTable(t.table))
            step = TagStep::NoTable;
        else if (!catalogue.listsTag(t.tag))
            step = TagStep::Absent;
        plan.push_back(itemFor(t, step));
    }
    return plan;
}

std::vector<TagPlanItem> planCreate(const CatalogueView& catalogue)
{
    // A new tag goes after the tags its table already holds, so its number is one more than
    // their count; a tag whose number is another would shift the orders windows choose.
    std::map<std::string, int> held;
    std::vector<TagPlanItem> plan;
    for (const TagDef& t : inde_dbf_bis()) {
        TagStep step = TagStep::Build;
        if (!catalogue.listsTable(t.table)) {
            step = TagStep::NoTable;
        } else if (catalogue.listsTag(t.tag)) {
            step = TagStep::Present;
        } else {
            // The catalogue is asked once per table; afterwards the count includes tags planned in
            // this pass. With two tags held, number 3 is built and raises the count to 3; number 5
            // is then held back and leaves it there.
            auto [it, fresh] = held.try_emplace(upper(t.table), 0);
            if (fresh)
                it->second = catalogue.tagCount(t.table);
            if (it->second + 1 == t.number)
                ++it->second;
            else
                step = TagStep::HeldBack;
        }
        plan.push_back(itemFor(t, step));
    }
    return plan;
}

void holdBackAfter(std::vector<TagPlanItem>& plan, std::size_t failed)
{
    // An index past the end leaves the plan unchanged.
    if (failed >= plan.size())
        return;
    const std::string table = plan[failed].table;
    // Starts after the failed item, whose own step stays Build.
    for (std::size_t i = failed + 1; i < plan.size(); ++i)
        if (plan[i].step == TagStep::Build && sameLetters(plan[i].table, table))
            plan[i].step = TagStep::HeldBack;
}

} // namespace zep::schema
