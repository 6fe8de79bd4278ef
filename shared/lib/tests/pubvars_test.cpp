/*
 * Checks the registry of typed variables and the name patterns used to pick from it. A name has to
 * be declared before use and keeps the type of its first value. Writing against these rules
 * returns false, while reading against them throws, so a caller that ignores the result of set
 * loses the value silently.
 */
#include "shared/lib/pubvars.h"

#include <gtest/gtest.h>

using namespace zep;

TEST(PublicVars, UndeclaredNamesAndOtherTypesAreRefused)
{
    PublicVars v;
    v.declare("glob_open", QStringLiteral("NOSELECT"));
    EXPECT_EQ(v.text("GLOB_OPEN"), "NOSELECT");
    EXPECT_FALSE(v.set("has_status", QStringLiteral("A")));
    EXPECT_FALSE(v.set("glob_open", 1.0));
    EXPECT_THROW(v.number("glob_open"), PublicVars::UndeclaredVariable);
    EXPECT_THROW(v.text("has_status"), PublicVars::UndeclaredVariable);
    EXPECT_TRUE(v.set("glob_open", QStringLiteral("SELECT")));
    EXPECT_EQ(v.text("glob_open"), "SELECT");
}

// A star stands for a run of characters of any length, a question mark for exactly one, so slp_d?
// takes slp_d1 but not slp_d12. Case does not matter.
TEST(PublicVars, SkeletonMatching)
{
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"slp_*", "slp_d1", true},     {"slp_*", "SLP_D12", true},  {"slp_*", "std_dni", false},
        {"slp_d?", "slp_d1", true},    {"slp_d?", "slp_d12", false}, {"*", "x", true},
        {"*_adr*", "foa_adr1", true},  {"day_has*", "day_has_login", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(skeletonMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}
