/*
 * Checks the variables and arrays that the start-up declares: the list of limits built from the
 * slp_d variables, the box numbers with the variables named after them, and the type and bounds
 * checks of PublicArrays. The tests use local objects except for declare_tab_skl(), which fills
 * the shared pubArrays().
 */
#include "shell/declare.h"

#include <gtest/gtest.h>

namespace zep {
namespace {

TEST(Declare, GlobLimListsTheLimitedDayTypes)
{
    struct Case {
        std::vector<std::pair<int, double>> set; // slp_dN = value
        const char* lim;
    };
    // Entries follow the number N, not the order of setting or the value: 12 = 1 and 1 = 40 give
    // "040|001|". A zero is left out, and values are padded to three digits.
    const Case cases[] = {
        {{}, ""},
        {{{3, 7}, {5, 12}}, "007|012|"},
        {{{12, 1}, {1, 40}}, "040|001|"},
        {{{2, 0}, {7, 5}}, "005|"},
    };
    for (const Case& c : cases) {
        PublicVars v;
        declare_slp(v);
        for (const auto& [n, value] : c.set)
            ASSERT_TRUE(v.set(QStringLiteral("slp_d%1").arg(n), value));
        EXPECT_EQ(build_glob_lim(v), QLatin1String(c.lim));
    }
}

TEST(Declare, TabSklHoldsTheBoxNumbersInOrder)
{
    declare_tab_skl();
    PublicArrays& a = pubArrays();
    ASSERT_EQ(a.rows(QStringLiteral("TAB_SKL")), 34);
    EXPECT_EQ(a.columns(QStringLiteral("tab_skl")), 1);
    // Rows count from 1, and names ignore case, as the two spellings of the array show.
    EXPECT_EQ(a.value(QStringLiteral("tab_skl"), 1), PubValue(34.0));
    EXPECT_EQ(a.value(QStringLiteral("tab_skl"), 3), PubValue(37.0));
    EXPECT_EQ(a.value(QStringLiteral("tab_skl"), 34), PubValue(78.0));

    PublicVars v;
    declare_p11_2(v);
    // Each "?" stands for one character, so 170 names are five for each of the 34 boxes.
    EXPECT_EQ(v.names(QStringLiteral("p??_?")).size(), 170);
    EXPECT_EQ(v.names(QStringLiteral("p??")).size(), 34);
    EXPECT_TRUE(v.declared(QStringLiteral("p78_5")));
    EXPECT_FALSE(v.declared(QStringLiteral("p36")));
}

TEST(PublicArrays, CellsKeepTheirTypeAndBounds)
{
    PublicArrays a;
    a.declare(QStringLiteral("vat_stopka"), 10, {QString(), 0.0, 0.0});
    EXPECT_TRUE(a.set(QStringLiteral("VAT_STOPKA"), 10, 1, QStringLiteral("23")));
    EXPECT_EQ(a.value(QStringLiteral("vat_stopka"), 10, 1), PubValue(QStringLiteral("23")));
    // A write to row 10 leaves the neighbouring row at its declared empty text.
    EXPECT_EQ(a.value(QStringLiteral("vat_stopka"), 9, 1), PubValue(QString()));

    // Refused in turn: text in a numeric column, a row past 10, a column past 3, and an undeclared
    // array. A refused set() returns false, while value() throws for a cell outside the bounds.
    EXPECT_FALSE(a.set(QStringLiteral("vat_stopka"), 1, 2, QStringLiteral("x")));
    EXPECT_FALSE(a.set(QStringLiteral("vat_stopka"), 11, 1, QStringLiteral("x")));
    EXPECT_FALSE(a.set(QStringLiteral("vat_stopka"), 1, 4, 0.0));
    EXPECT_FALSE(a.set(QStringLiteral("other"), 1, 1, 0.0));
    EXPECT_EQ(a.find(QStringLiteral("vat_stopka"), 0, 1), nullptr);
    EXPECT_THROW(a.value(QStringLiteral("vat_stopka"), 1, 4), PublicVars::UndeclaredVariable);
}

} // namespace
} // namespace zep
