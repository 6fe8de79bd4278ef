#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/schema/tables.h"
#include "shared/schema/tag_plan.h"
#include "shared/schema/tags.h"

using namespace zep::schema;

namespace {

// A container listing every table of the list, with no tag at all.
CatalogueView bareContainer()
{
    CatalogueView c;
    for (const TableDef& t : tables())
        c.tables.push_back({t.name, {}});
    return c;
}

// A container after a complete create pass: every table holds its tags in list order.
CatalogueView fullContainer()
{
    CatalogueView c = bareContainer();
    for (const TagDef& t : inde_dbf_bis())
        for (auto& table : c.tables)
            if (table.name == t.table)
                table.tags.push_back(t.tag);
    return c;
}

CatalogueView::Table& tableIn(CatalogueView& c, const std::string& name)
{
    for (auto& t : c.tables)
        if (t.name == name)
            return t;
    throw std::runtime_error("no table " + name);
}

std::vector<TagStep> stepsOf(const std::vector<TagPlanItem>& plan, const std::string& table)
{
    std::vector<TagStep> steps;
    for (const TagPlanItem& item : plan)
        if (item.table == table)
            steps.push_back(item.step);
    return steps;
}

std::size_t indexOf(const std::vector<TagPlanItem>& plan, const std::string& tag)
{
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (plan[i].tag == tag)
            return i;
    throw std::runtime_error("no tag " + tag);
}

std::size_t count(const std::vector<TagPlanItem>& plan, TagStep step)
{
    return static_cast<std::size_t>(std::count_if(
        plan.begin(), plan.end(), [&](const TagPlanItem& i) { return i.step == step; }));
}

constexpr TagStep B = TagStep::Build;
constexpr TagStep P = TagStep::Present;
constexpr TagStep H = TagStep::HeldBack;

} // namespace

TEST(TagPlan, CreateOnAnEmptyContainerBuildsTheListInOrder)
{
    const auto plan = planCreate(bareContainer());
    const auto& list = inde_dbf_bis();
    ASSERT_EQ(plan.size(), list.size());
    for (std::size_t i = 0; i < plan.size(); ++i) {
        EXPECT_EQ(plan[i].step, TagStep::Build) << plan[i].tag;
        EXPECT_EQ(plan[i].listNo, list[i].listNo);
        EXPECT_EQ(plan[i].table, list[i].table);
        EXPECT_EQ(plan[i].tag, list[i].tag);
        EXPECT_EQ(plan[i].key, list[i].key);
        EXPECT_EQ(plan[i].number, list[i].number);
    }
}

TEST(TagPlan, ASecondCreatePassBuildsNothing)
{
    const auto plan = planCreate(fullContainer());
    EXPECT_EQ(count(plan, TagStep::Present), plan.size());
}

TEST(TagPlan, CreateFromWhatTheTableAlreadyHolds)
{
    struct Case {
        const char* name;
        std::vector<std::string> pracHolds; // PRAC's tags in the index file, in order
        std::vector<TagStep> pracSteps;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, {B, B, B, B, B, B}},
        {"first two", {"prac1", "prac2"}, {P, P, B, B, B, B}},
        {"all but the last", {"prac1", "prac2", "prac3", "prac4", "prac5"}, {P, P, P, P, P, B}},
        // The first tag went and the second stayed: the first built now would be number 2.
        {"second only", {"prac2"}, {H, P, H, H, H, H}},
        {"gap", {"prac1", "prac3"}, {P, H, P, H, H, H}},
        // A tag the list does not know still takes a place: order 1 stays wrong, the tags
        // after it get their own numbers.
        {"foreign tag first", {"obcy"}, {H, B, B, B, B, B}},
        {"names in other letter case", {"PRAC1", "Prac2"}, {P, P, B, B, B, B}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CatalogueView cat = bareContainer();
        tableIn(cat, "PRAC").tags = c.pracHolds;
        const auto plan = planCreate(cat);
        EXPECT_EQ(stepsOf(plan, "PRAC"), c.pracSteps);
        EXPECT_EQ(stepsOf(plan, "DZIALY"), (std::vector<TagStep>{B, B}));
    }
}

TEST(TagPlan, TablesTheContainerDoesNotListAreLeftOut)
{
    CatalogueView cat = bareContainer();
    std::erase_if(cat.tables, [](const auto& t) { return t.name == "UM_ZLEC"; });
    const auto plan = planCreate(cat);
    EXPECT_EQ(stepsOf(plan, "UM_ZLEC"), std::vector<TagStep>(5, TagStep::NoTable));
    EXPECT_EQ(count(plan, TagStep::Build), 72u);
}

TEST(TagPlan, ATableThatDidNotOpenKeepsTheNumbersOfItsLaterTags)
{
    auto plan = planCreate(bareContainer());
    holdBackAfter(plan, indexOf(plan, "prac2"));
    // prac2 itself was attempted; the later PRAC tags would each take the number before
    // their own, so they wait for the next verification.
    EXPECT_EQ(stepsOf(plan, "PRAC"), (std::vector<TagStep>{B, B, H, H, H, H}));
    EXPECT_EQ(stepsOf(plan, "URZAD"), (std::vector<TagStep>{B, B}));
    EXPECT_EQ(count(plan, TagStep::HeldBack), 4u);

    holdBackAfter(plan, indexOf(plan, "um_zl5")); // the last tag of its table
    holdBackAfter(plan, plan.size());              // out of range: nothing
    EXPECT_EQ(count(plan, TagStep::HeldBack), 4u);
}

TEST(TagPlan, EraseTouchesOnlyTagsTheContainerLists)
{
    CatalogueView cat = fullContainer();
    tableIn(cat, "PRAC").tags = {"prac1", "PRAC3"};
    std::erase_if(cat.tables, [](const auto& t) { return t.name == "LIMITY"; });
    const auto plan = planErase(cat);
    using S = TagStep;
    EXPECT_EQ(stepsOf(plan, "PRAC"),
              (std::vector<TagStep>{S::Erase, S::Absent, S::Erase, S::Absent, S::Absent,
                                    S::Absent}));
    EXPECT_EQ(stepsOf(plan, "LIMITY"), std::vector<TagStep>{S::NoTable});
    EXPECT_EQ(count(plan, S::Erase), 77u - 6u - 1u + 2u);

    EXPECT_EQ(count(planErase(bareContainer()), S::Absent), 77u);
}
