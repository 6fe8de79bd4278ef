#pragma once

#include "personnel/fields.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"
#include "shell/declare.h"
#include "testsupport/data_folder.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace zep::personnel::testing
{

// A fresh data folder made current, with the calendar and employee tables opened shared in
// the program's work areas under `DAY` and `PRAC`, as the main window's start leaves them.
class CalendarTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid()) << folder.error().toStdString();
        savedCwd = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder.path()));
        pub().releaseAll();
        installErrHandle();
        errHooks() = ErrHooks();
        declare_open_control();
        declare_pickers();
        declare_schedule_hours();
        declare_identity();
        pub().declare(QStringLiteral("glob_open"), QStringLiteral("NOSELECT"));
        ASSERT_TRUE(open_dbc("ZEP", "FREE_DAY", "S", "DAY"));
        ASSERT_TRUE(open_dbc("ZEP", "PRAC", "S", "PRAC"));
    }
    void TearDown() override
    {
        (void)workAreas().closeAll();
        (void)workAreas().select(1);
        databases().closeAll();
        errHooks() = ErrHooks();
        removeErrHandle();
        pub().releaseAll();
        QDir::setCurrent(savedCwd);
    }

    store::Cursor& day() { return *workAreas().cursor("DAY"); }

    // Stands on the month record; false when it is missing.
    bool onMonth(int year, int month, const QString& kind, int person)
    {
        if (!day().setOrder(1))
            return false;
        auto found = day().seek(calendarKey(year, month, kind, person).toStdString());
        return found && *found;
    }

    // Kind, start and end of one day of the month record, as "R 08:00-16:00"; empty when the
    // month is missing.
    QString dayOf(int year, int month, int d, const QString& kind = QStringLiteral("F"),
                  int person = 0)
    {
        if (!onMonth(year, month, kind, person))
            return QString();
        const std::string n = QString::number(d).rightJustified(2, u'0').toStdString();
        return textOf(day(), "D_" + n) + u' ' + textOf(day(), "OD_" + n) + u'-' +
               textOf(day(), "DO_" + n);
    }

    zep::testing::DataFolder folder;
    QString savedCwd;
};

} // namespace zep::personnel::testing
