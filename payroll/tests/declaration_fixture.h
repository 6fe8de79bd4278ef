/*
 * Gives payroll tests a data folder that is ready for writing rows. The constructor opens the
 * tables and declares the settings, then the helpers store records through the session's cursors,
 * where code given the same session finds them. Open lists live in LST and LSS, closed ones in
 * A_LST and A_SKL. A list header and its rows are tied only by equal key values, so the caller has
 * to pass the same year, month and symbol or number to both.
 */
#pragma once

#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/pubvars.h"
#include "shell/declare.h"

#include <QDate>
#include <QString>

// A data folder with the tables that the declarations read, open under their aliases, and
// the settings families they use declared in a registry of the test's own.

namespace zep::payroll::testing {

using personnel::testing::addRecord;
using store::Value;

inline store::Date day(int y, int m, int d)
{
    return store::Date{y, m, d};
}

class DeclarationFolder : public personnel::testing::DataFolder {
public:
    DeclarationFolder()
    {
        // These are table names, while the helpers below ask for cursors by alias, so a table has
        // to be added here before its helper can be used.
        for (const char* table : {"PRAC", "LISTY_PL", "LISTY_SK", "ARCH_LST", "ARCH_SKL", "UM_ZLEC",
                                  "PRZERWY", "SKLADN", "FREE_DAY", "URZAD", "GMINY"})
            add(table);
        declare_plt(vars);
        // The date is fixed, so what the family derives from it does not depend on the day the
        // tests run.
        declare_p11(QDate(2026, 1, 1), vars);
        declare_p11_2(vars);
    }

    // Belongs to this folder object, so values set in one test do not reach another test that
    // builds its own folder.
    PublicVars vars;

    void person(int kod, const QString& surname, const QString& name, const QString& status = "AKT")
    {
        addRecord(*session().cursor("PRAC"), {{"KOD", kod},
                                              {"NAZWISKO", surname.toStdString()},
                                              {"IMIE", name.toStdString()},
                                              {"STATUS", status.toStdString()}});
    }
    // Sets a field of the person's record.
    void personField(int kod, const char* field, const Value& value)
    {
        store::Cursor& c = *session().cursor("PRAC");
        // The scan needs no index on KOD. It does not stop at a match, so an unknown `kod` changes
        // nothing without a report, and the shared cursor is left at the end of the table.
        for (c.goTop(); !c.eof(); c.skip()) {
            if (personnel::numberOf(c, "KOD") == kod) {
                // A failed assertion leaves only this helper; the calling test is marked as failed
                // but runs on.
                ASSERT_TRUE(c.replace(field, value));
            }
        }
    }

    // Status N makes the list count as open; a header with a blank status is left out of the
    // earnings card.
    void openList(int year, int month, const QString& symbol, const QString& status = "N")
    {
        addRecord(*session().cursor("LST"), {{"ROK", year},
                                             {"MIESIAC", month},
                                             {"SYMBOL", symbol.toStdString()},
                                             {"STATUS", status.toStdString()}});
    }
    void openRow(int year, int month, const QString& symbol, int kod, int component, double value)
    {
        addRecord(*session().cursor("LSS"), {{"ROK", year},
                                             {"MIESIAC", month},
                                             {"SYMBOL", symbol.toStdString()},
                                             {"KOD_P", kod},
                                             {"KOD_S", component},
                                             {"WARTOSC", value}});
    }
    // A closed list with its stamp; `number` is its registration number.
    void closedList(int year, int month, int number)
    {
        // The 28th exists in every month and the hour is constant, so two closed lists of one
        // month differ only in NUM_EWID.
        addRecord(*session().cursor("A_LST"), {{"ROK", year},
                                               {"MIESIAC", month},
                                               {"SYMBOL", "LP"},
                                               {"DATA", day(year, month, 28)},
                                               {"GODZ", "12:00:00"},
                                               {"NUM_EWID", number}});
    }
    // Repeats the symbol, date and hour of closedList, so closedRow(2026, 3, 5, ...) belongs to
    // closedList(2026, 3, 5).
    void closedRow(int year, int month, int number, int kod, int component, double value)
    {
        addRecord(*session().cursor("A_SKL"), {{"ROK", year},
                                               {"MIESIAC", month},
                                               {"SYMBOL", "LP"},
                                               {"DATA", day(year, month, 28)},
                                               {"GODZ", "12:00:00"},
                                               {"NUM_EWID", number},
                                               {"KOD_P", kod},
                                               {"KOD_S", component},
                                               {"WARTOSC", value}});
    }
    void component(int pozycja, const QString& zusCode)
    {
        addRecord(*session().cursor("SKL"), {{"POZYCJA", pozycja}, {"KOD_ZUS", zusCode.toStdString()}});
    }
    // Year and month are stored as given and not taken from `from`, so the caller keeps them in
    // step with the dates.
    void absence(int kod, int year, int month, store::Date from, store::Date to, const QString& code)
    {
        addRecord(*session().cursor("PRW"), {{"KOD", kod},
                                             {"ROK", year},
                                             {"MIESIAC", month},
                                             {"DATA_OD", from},
                                             {"DATA_DO", to},
                                             {"KOD_SWIAD", code.toStdString()}});
    }
    // A contract; an empty `listDate` stands on no contract payroll list.
    store::Cursor& contract(int kod, store::Date listDate, double gross)
    {
        // The session's own cursor is returned, so a caller can go on setting fields of the
        // contract; the reference follows each later move of that cursor.
        store::Cursor& c = *session().cursor("UMZ");
        addRecord(c, {{"KONTRAHENT", kod}, {"Z_DNIA", day(2026, 1, 2)}, {"DATA_LP", listDate},
                      {"WARTOSC", gross}});
        return c;
    }
};

} // namespace zep::payroll::testing
