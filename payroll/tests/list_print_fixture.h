#pragma once

#include "payroll/list_print.h"
#include "payroll/tests/calc_fixture.h"

#include <optional>

namespace zep::payroll::testing {

// An open list of March 2017 ("LP01") with five employees: Żak Łucja (ADM-001, hired on the
// 10th), Adamczyk Olga (PRD-002, term ending on the 20th), two Nowak Jan (ADM-001 and PRD-002,
// the whole month) and code 9 without a personal record. Components 10 "Płaca zasadnicza",
// 20 "Premia", 30 "Ukryty" (not printed) and 90 "Do wypłaty" (the payout, a result).
class ListPrintFolder : public CalcFolder {
protected:
    void SetUp() override
    {
        CalcFolder::SetUp();
        person(1, "Żak", "Łucja", "ADM-001", "PL61109010140000071219812874", store::Date{2017, 3, 10}, {});
        person(2, "Adamczyk", "Olga", "PRD-002", "", store::Date{2010, 1, 1}, store::Date{2017, 3, 20});
        person(3, "Nowak", "Jan", "ADM-001", "", store::Date{2000, 5, 1}, {});
        person(4, "Nowak", "Jan", "PRD-002", "", {}, {});
        skladnik(10, "Płaca zasadnicza", "Zasadn.", "T", "");
        skladnik(20, "Premia", "Premia", "T", "");
        skladnik(30, "Ukryty", "Ukryty", "", "");
        skladnik(90, "Do wypłaty", "Wypłata", "T", "T");
        row(1, 10, 100);
        row(1, 90, 100);
        row(2, 10, 50);
        row(2, 20, 10);
        row(2, 90, 60);
        row(3, 10, 200);
        row(3, 30, 5);
        row(3, 90, 200);
        row(4, 20, 7);
        row(4, 90, 7);
        row(9, 10, 1);
        row(9, 90, 1);
        list.open.year = 2017;
        list.open.month = 3;
        list.open.symbol = QStringLiteral("LP01");
        list.name = QStringLiteral("Lista za MARZEC 2017");
    }

    void person(int kod, const char* surname, const char* first, const char* dzial, const char* konto,
                std::optional<store::Date> hired, std::optional<store::Date> end)
    {
        store::Cursor& prac = cursor("PRAC");
        addRecord(prac, {{"KOD", kod}, {"NAZWISKO", text(surname)}, {"IMIE", text(first)},
                         {"DZIAL", text(dzial)}, {"KONTO", text(konto)}});
        if (hired) {
            ASSERT_TRUE(prac.replace("DATA_ZAT", *hired));
        }
        if (end) {
            ASSERT_TRUE(prac.replace("TERMIN_ZAT", *end));
        }
    }
    void skladnik(int kod, const char* opis, const char* nazwa, const char* wydruk, const char* wynik)
    {
        addRecord(cursor("SKL"), {{"POZYCJA", kod}, {"OPIS", text(opis)}, {"NAZWA", text(nazwa)},
                                  {"WYDRUK", text(wydruk)}, {"WYNIK", text(wynik)}});
    }
    void row(int kodP, int kodS, double value)
    {
        addRecord(cursor("LSS"), {{"ROK", 2017}, {"MIESIAC", 3}, {"SYMBOL", text("LP01")}, {"POZ_P", kodP},
                                  {"KOD_P", kodP}, {"POZ_S", kodS}, {"KOD_S", kodS}, {"WARTOSC", value}});
    }

    ShownList list;
};

} // namespace zep::payroll::testing
