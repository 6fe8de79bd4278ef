#include "shared/schema/tables.h"
#include "shell/passwords.h"

#include <gtest/gtest.h>

namespace zep
{
namespace
{

TEST(Passwords, TheHashedFormFitsThePasswordFieldAndCarriesItsMark)
{
    const QString stored = hashPassword(QStringLiteral("  tajne  "));
    ASSERT_FALSE(stored.isEmpty());
    const schema::FieldDef* field = schema::findTable("KODY")->field("PASWORD");
    ASSERT_NE(field, nullptr);
    EXPECT_LE(stored.size(), field->width);
    EXPECT_TRUE(isHashedPassword(stored));
    EXPECT_FALSE(isPlainPassword(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("TAJNE")));
    // The salt is random: the same password never gives the same text twice.
    EXPECT_NE(stored, hashPassword(QStringLiteral("tajne")));
}

TEST(Passwords, ComparisonIgnoresLetterCaseAndSurroundingBlanks)
{
    // The field is fixed width: stored values come back padded with blanks.
    const QString hashed = hashPassword(QStringLiteral("Żółw1")).leftJustified(128);
    const struct {
        const char* typed;
        QString stored;
        bool match;
    } cases[] = {
        {"żółw1", hashed, true},
        {" ŻÓŁW1 ", hashed, true},
        {"zolw1", hashed, false},
        {"", hashed, false},
        {"abc", QStringLiteral("ABC       "), true}, // plain value of older data
        {" Abc", QStringLiteral("abc"), true},
        {"abd", QStringLiteral("ABC"), false},
        {"", QStringLiteral("          "), false}, // no password yet matches nothing
        {"x", QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decr_pas(QString::fromUtf8(c.typed), c.stored), c.match)
            << c.typed << " / " << c.stored.toStdString();
}

TEST(Passwords, PlainAndEmptyValuesAreToldApart)
{
    EXPECT_TRUE(isPlainPassword(QStringLiteral("ALA   ")));
    EXPECT_FALSE(isPlainPassword(QStringLiteral("    ")));
    EXPECT_FALSE(isHashedPassword(QStringLiteral("ALA")));
}

} // namespace
} // namespace zep
