#pragma once

#include "personnel/fields.h"
#include "personnel/tests/fixture.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shell/declare.h"

#include <QDate>

#include <gtest/gtest.h>

namespace zep::personnel::testing {

inline store::Date on(int y, int m, int d)
{
    return toStoreDate(QDate(y, m, d));
}

// Day types: 1 "Urlop wypoczynkowy" (benefit code "ZAS") counts working days, 2 "Nic" counts
// none, 3 "Zwolnienie" every day.
inline void declareDayTypes()
{
    declare_typ_day();
    PublicVars& v = pub();
    v.set(QStringLiteral("d_kt001"), QStringLiteral("Urlop wypoczynkowy"));
    v.set(QStringLiteral("d_ks001"), QStringLiteral("ZAS"));
    v.set(QStringLiteral("d_tc001"), QStringLiteral("R"));
    v.set(QStringLiteral("d_kt002"), QStringLiteral("Nic"));
    v.set(QStringLiteral("d_kt003"), QStringLiteral("Zwolnienie"));
    v.set(QStringLiteral("d_ta003"), QStringLiteral("S"));
    v.set(QStringLiteral("d_tb003"), QStringLiteral("W"));
    v.set(QStringLiteral("d_tc003"), QStringLiteral("R"));
}

// Makes every day of the month record that `day` stands on a working day.
inline void everyDayWorking(store::Cursor& day)
{
    for (int d = 1; d <= 31; ++d)
        ASSERT_TRUE(day.replace("D_" + strzero(d, 2).toStdString(), "R"));
}

// A data folder with the tables of absences open, the day types above and the firm calendar
// of December 2016 to March 2017 in the default pattern (2016: December 22 working days;
// 2017: January 22, February 20, March 23); messages go to a scripted port.
struct AbsenceData {
    DataFolder data;
    store::Cursor& prac = data.add("PRAC");
    store::Cursor& day = data.add("FREE_DAY");
    store::Cursor& udn = data.add("UKL_DNI");
    store::Cursor& prw = data.add("PRZERWY");
    store::Cursor& lim = data.add("LIMITY");
    ScopedScriptedDialogs dialogs;

    AbsenceData()
    {
        declareDayTypes();
        declare_lists();
        EXPECT_TRUE(dod_kal_m(data.session(), 2016, 12, QStringLiteral("F"), 0));
        for (int m = 1; m <= 3; ++m)
            EXPECT_TRUE(dod_kal_m(data.session(), 2017, m, QStringLiteral("F"), 0));
    }
    store::Session& session() { return data.session(); }
    void employee(int kod, const char* surname, const char* name, QDate hired = {}, QDate dismissed = {})
    {
        addRecord(prac, {{"KOD", kod}, {"NAZWISKO", surname}, {"IMIE", name},
                         {"DATA_ZAT", toStoreDate(hired)}, {"DATA_ZWOL", toStoreDate(dismissed)}});
    }
};

} // namespace zep::personnel::testing
