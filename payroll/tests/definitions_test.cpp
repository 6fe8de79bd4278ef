/*
 * Checks how payroll definitions are edited and stored: components, cells of the algorithm table,
 * templates with their items, and the standing values of employees. Each test writes its starting
 * records, calls the function under test on the same shared cursors and reads the stored fields
 * back. Steps inside a test build on the records and cursor position left by the earlier ones, so
 * their order matters. Questions to the user are answered from the queue in `shown`, which also
 * keeps the messages for checking.
 */
#include "payroll/definitions.h"
#include "payroll/tests/calc_fixture.h"

namespace zep::payroll {
namespace {

using testing::addRecord;
using testing::text;

class Definitions : public testing::CalcFolder {
protected:
    // Reads the record on which the shared cursor stands at that moment and does not trim: an
    // empty KOD comes back as six blanks.
    std::string field(const char* alias, const char* name) { return cursor(alias).get(name)->text(); }
    double num(const char* alias, const char* name) { return cursor(alias).get(name)->number(); }
};

TEST_F(Definitions, AComponentIsSavedByItsKindAndReadBack)
{
    component(12, "S", "A", 0, 1500);
    store::Cursor& skl = cursor("SKL");
    ASSERT_TRUE(skl.goTop());

    struct Case {
        ComponentKind kind;
        const char* typAlg;
        const char* rodzaj;
        const char* storedTyp;
        int nrAlg;
        double kwota;
    };
    // All cases save into the same record. The computed ones store algorithm 12 first, so the zero
    // expected afterwards shows that a save clears the number and does not just leave it alone.
    const Case cases[] = {
        {ComponentKind::Computed, "P", "O", "P", 12, 0},
        {ComponentKind::Computed, "", "O", "A", 12, 0}, // neither option chosen: by algorithm
        {ComponentKind::Individual, "A", "D", " ", 0, 0},
        {ComponentKind::Fixed, "A", "S", " ", 0, 1234.56},
    };
    for (const Case& c : cases) {
        ComponentPanel p = readComponent(skl);
        p.kind = c.kind;
        p.typAlg = QString::fromLatin1(c.typAlg);
        // The panel carries both an algorithm and an amount in each case; the save has to drop
        // whichever does not belong to the kind.
        p.nrAlg = 12;
        p.kwota = 1234.56;
        p.nazwa = QStringLiteral("wynagrodzenie");
        p.wynik = true;
        // `wynik` is set in each case but `wydruk` only in the fixed one, and WYNIK is expected to
        // be T only where both are set.
        p.wydruk = c.kind == ComponentKind::Fixed;
        p.zerowany = true;
        p.konto = QStringLiteral("230-0001-000001");
        p.strona = QStringLiteral("ma");
        ASSERT_EQ(saveComponent(skl, p), SaveResult::Saved);
        EXPECT_EQ(field("SKL", "RODZAJ"), c.rodzaj);
        EXPECT_EQ(field("SKL", "TYP_ALG"), c.storedTyp);
        EXPECT_EQ(num("SKL", "NR_ALG"), c.nrAlg);
        EXPECT_DOUBLE_EQ(num("SKL", "KWOTA"), c.kwota);
        EXPECT_EQ(field("SKL", "NAZWA"), "WYNAGRODZ"); // nine characters kept
        EXPECT_EQ(field("SKL", "WYNIK"), c.kind == ComponentKind::Fixed ? "T" : " ");
        EXPECT_EQ(field("SKL", "ZEROWANY"), "T");
        // Text typed in small letters is stored in capitals, here and in NAZWA.
        EXPECT_EQ(field("SKL", "STRONA"), "MA");
        const ComponentPanel back = readComponent(skl);
        EXPECT_EQ(back.kind, c.kind);
        EXPECT_EQ(back.konto, QStringLiteral("230-0001-000001"));
    }

    // The record moved to another component meanwhile: nothing is written.
    component(13, "S");
    ASSERT_TRUE(skl.goTop());
    ComponentPanel p = readComponent(skl);
    // The panel was read from the first record and the cursor now stands on the last. With two
    // components these differ, so the save has to notice that the panel belongs to another record.
    ASSERT_TRUE(skl.goBottom());
    p.kod = QStringLiteral("XX");
    EXPECT_EQ(saveComponent(skl, p), SaveResult::Moved);
    // This is the record XX would have landed in; six blanks mean that its KOD is untouched.
    EXPECT_EQ(field("SKL", "KOD"), "      ");
}

TEST_F(Definitions, AFaultyFormulaIsStoredOnlyWhenConfirmed)
{
    algorithm(1, "@P001@");
    store::Cursor& alg = cursor("ALG");
    const std::uint32_t recno = alg.recno();

    // The answers are used in order: No rejects the first faulty formula, Yes accepts the same
    // formula on the second try.
    shown.answers = {Answer::No, Answer::Yes};
    EXPECT_FALSE(writeSetCell(alg, recno, QStringLiteral("ALGORYTM"), QStringLiteral("@P001@*(2")));
    ASSERT_EQ(shown.messages().size(), 1);
    // Columns count from 1: in @P001@*(2 the unclosed parenthesis is the eighth character.
    EXPECT_TRUE(shown.messages()[0].startsWith(QStringLiteral("Błąd w formule: Brak nawiasu zamykającego (kolumna 8)")));
    EXPECT_EQ(shown.shown[0].type, 4 + 48) << "Yes, which keeps what was typed, is the default";
    EXPECT_EQ(QString::fromStdString(field("ALG", "ALGORYTM")).trimmed(), QStringLiteral("@P001@"));
    EXPECT_TRUE(writeSetCell(alg, recno, QStringLiteral("ALGORYTM"), QStringLiteral("@P001@*(2")));
    EXPECT_EQ(QString::fromStdString(field("ALG", "ALGORYTM")).trimmed(), QStringLiteral("@P001@*(2"));

    EXPECT_TRUE(writeSetCell(alg, recno, QStringLiteral("ALGORYTM"), QStringLiteral("ROUND(@P001@*0.09,2)")));
    // The typed text has a decimal comma, which must be read as 12.5.
    EXPECT_TRUE(writeSetCell(alg, recno, QStringLiteral("WARTOSC"), QStringLiteral("12,5")));
    EXPECT_DOUBLE_EQ(num("ALG", "WARTOSC"), 12.5);
    EXPECT_TRUE(writeSetCell(alg, recno, QStringLiteral("KOD"), QStringLiteral("7")));
    EXPECT_EQ(num("ALG", "KOD"), 7);
    // Still two messages, so the correct formula and both numbers were written without a question.
    EXPECT_EQ(shown.messages().size(), 2);
}

TEST_F(Definitions, TemplatesAreAddedFilledAndDeletedWithTheirItems)
{
    store::Cursor& headers = cursor("SZ_S");
    store::Cursor& items = cursor("SZ_SL");
    addRecord(headers, {{"SYMBOL", text("")}, {"NAZWA", text("PORZUCONY")}});
    addRecord(items, {{"SYMBOL", text("PODS")}, {"KOD", 3}, {"POZYCJA", 1}}); // imported, position 1

    tidyHeaders(headers);
    EXPECT_TRUE(headers.eof()); // the header with the empty symbol is gone
    // The symbol is stored in capitals, which is why PODS is refused as a duplicate on the next
    // line. A blank symbol is refused too, while an empty name is accepted.
    EXPECT_TRUE(addTemplate(headers, QStringLiteral("pods"), QStringLiteral("podstawowy")));
    EXPECT_FALSE(addTemplate(headers, QStringLiteral("PODS"), QStringLiteral("drugi")));
    EXPECT_FALSE(addTemplate(headers, QStringLiteral("  "), QStringLiteral("pusty")));
    EXPECT_TRUE(addTemplate(headers, QStringLiteral("INNY"), QString()));

    // Duplicates are looked for within one template only: 12 is refused the second time in PODS
    // but accepted in INNY below. Component number 0 is passed over.
    EXPECT_EQ(addTemplateItem(items, QStringLiteral("PODS"), 12), AddItem::Added);
    EXPECT_EQ(addTemplateItem(items, QStringLiteral("PODS"), 12), AddItem::Duplicate);
    EXPECT_EQ(addTemplateItem(items, QStringLiteral("PODS"), 0), AddItem::Ignored);
    EXPECT_EQ(addTemplateItem(items, QStringLiteral("PODS"), 5), AddItem::Added);
    EXPECT_EQ(addTemplateItem(items, QStringLiteral("INNY"), 12), AddItem::Added);

    std::vector<TemplateItem> list = templateItems(items, QStringLiteral("PODS"));
    ASSERT_EQ(list.size(), 3u);
    // Items added here have position 0 and come before the imported ones, by number.
    EXPECT_EQ(list[0].kod, 5);
    EXPECT_EQ(list[1].kod, 12);
    EXPECT_EQ(list[2].kod, 3);
    // The count is handed over by the caller, so it is stored after the items have been listed.
    storeItemCount(headers, QStringLiteral("PODS"), int(list.size()));
    EXPECT_EQ(num("SZ_S", "ILOSC"), 3);

    // The record number picks component 12 of PODS alone; the 12 in INNY has to survive, as the
    // last check shows.
    ASSERT_TRUE(removeTemplateItem(items, list[1].recno));
    EXPECT_EQ(templateItems(items, QStringLiteral("PODS")).size(), 2u);

    (void)headers.seek("PODS");
    // The template to delete is the one on which the header cursor stands, hence the seek just
    // before.
    ASSERT_TRUE(deleteTemplate(headers, items));
    // Taking the same symbol again shows that it is free, and any item left from the deleted
    // template would reappear under the new header in the next check.
    EXPECT_TRUE(addTemplate(headers, QStringLiteral("PODS"), QStringLiteral("nowy")));
    EXPECT_TRUE(templateItems(items, QStringLiteral("PODS")).empty());
    EXPECT_EQ(templateItems(items, QStringLiteral("INNY")).size(), 1u);
}

TEST_F(Definitions, IndividualValuesAreTheEmployeesStandingValues)
{
    component(5, "D");
    component(7, "S");
    component(9, "D");
    // Of these four only 9 and 5 are individual: 7 is of kind S and 11 has no record in SKL.
    // Position 0 puts 9 before 5.
    for (int kod : {9, 5, 7, 11})
        addRecord(cursor("SZ_SL"), {{"SYMBOL", text("SK")}, {"KOD", kod}, {"POZYCJA", kod == 9 ? 0 : 1}});
    // Employee 3 gets no record in PRAC and must still be listed, with an empty name, so that the
    // values stay aligned with the template.
    for (int kod : {1, 2, 3})
        addRecord(cursor("SZ_PL"), {{"SYMBOL", text("PR")}, {"KOD", kod}});
    addRecord(cursor("PRAC"), {{"KOD", 1}, {"IMIE", text("Anna")}, {"NAZWISKO", text("Żak")}});
    addRecord(cursor("PRAC"), {{"KOD", 2}, {"IMIE", text("Jan")}, {"NAZWISKO", text("Nowak")}});
    standing(2, 5, 40);

    const auto components = individualComponents(cursor("SZ_SL"), cursor("SKL"), QStringLiteral("SK"));
    ASSERT_EQ(components.size(), 2u);
    EXPECT_EQ(components[0].pozycja, 9); // the template's order
    EXPECT_EQ(components[1].pozycja, 5);
    const auto employees = templateEmployees(cursor("SZ_PL"), cursor("PRAC"), QStringLiteral("PR"));
    ASSERT_EQ(employees.size(), 3u);
    EXPECT_EQ(employees[0].nazwisko, QStringLiteral("Żak"));
    EXPECT_TRUE(employees[2].nazwisko.isEmpty()); // not in PRAC

    // The result runs parallel to `employees`: values[1] belongs to employee 2. Someone without a
    // standing value for the component gets 0.
    std::vector<double> values = individualValues(cursor("PSKL"), employees, 5);
    EXPECT_EQ(values, (std::vector<double>{0, 40, 0}));
    // A third decimal place is given on purpose: the amount is stored rounded to two places, as
    // 250.01.
    values[0] = 250.005;
    ASSERT_TRUE(storeIndividualValues(cursor("PSKL"), employees, 5, values));
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 1, "WARTOSC", "SKLADNIK", 5), 250.01);
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 2, "WARTOSC", "SKLADNIK", 5), 40);
    EXPECT_DOUBLE_EQ(value("PSKL", "KOD", 3, "WARTOSC", "SKLADNIK", 5), 0);
    store::Cursor& pskl = cursor("PSKL");
    int rows = 0;
    for ((void)pskl.goTop(); !pskl.eof(); (void)pskl.skip()) {
        ++rows;
        // The row of employee 2 was written by the fixture, so RODZAJ is checked only in the rows
        // that storing the values created.
        if (pskl.get("KOD")->number() != 2) {
            EXPECT_EQ(pskl.get("RODZAJ")->text(), "S");
        }
    }
    // One row was there and two were added: the value of employee 2 is updated in place, and the
    // zero of employee 3 gets a row as well.
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(individualValues(cursor("PSKL"), employees, 5), (std::vector<double>{250.01, 40, 0}));
}

} // namespace
} // namespace zep::payroll
