/*
 * Connects the absence windows with the main window and with the calendar. The main window reaches
 * the windows through hooks installed once, while the row of month buttons shows, by lookups in
 * DAY, which months already have a calendar record. Opening a month goes through the kalend hook,
 * and the public variable glob_kal carries back the request to open it again.
 */
#include "personnel/ui/absence_windows.h"

#include "personnel/pub_access.h"
#include "personnel/table_walk.h"
#include "personnel/ui/dni_lim.h"
#include "personnel/ui/dni_new.h"
#include "personnel/ui/dni_wol.h"
#include "personnel/ui/later.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/table_access.h"

#include <QDate>
#include <QHBoxLayout>

namespace zep {

void installAbsenceTargets()
{
    MainZepTargets& t = mainZepTargets();
    // The work areas are looked up when the hook runs, not when it is installed.
    t.dni_wol = [] { dni_wol::run(workAreas()); };
    t.dni_new = [](int kod) { dni_new::run(workAreas(), kod); };
    t.dni_lim = [](int kod) { dni_lim::open(workAreas(), kod); };
}

MonthButtons::MonthButtons(QWidget* parent, QHBoxLayout* row, std::function<void(int month)> clicked)
{
    for (int m = 1; m <= 12; ++m) {
        auto* b = new QPushButton(mies(m), parent);
        b->setObjectName(QStringLiteral("bt_m%1").arg(m, 2, 10, QLatin1Char('0')));
        b->setAutoFillBackground(true);
        // Both values are captured by copy, because the button outlives the loop and this
        // constructor's arguments.
        QObject::connect(b, &QPushButton::clicked, parent, [clicked, m] { clicked(m); });
        row->addWidget(b);
        m_buttons[m - 1] = b;
    }
}

void MonthButtons::colour(store::Session& areas, int year, const QString& kind, int number)
{
    store::Cursor* day = areas.cursor("DAY");
    for (int m = 1; m <= 12; ++m) {
        // The year takes 4 places and the month 2, followed by the kind. Only kind "P" appends the
        // employee's code in 8 places, so `number` has no effect for "F".
        QString key = str(year, 4) + str(m, 2) + kind;
        if (kind == QLatin1String("P"))
            key += str(number, 8);
        // When DAY is not open, all twelve months count as missing and turn red.
        const bool there = day && personnel::seekOn(*day, 1, key, "dni_wol");
        m_buttons[m - 1]->setStyleSheet(there ? QStringLiteral("background-color: rgb(240,240,240);")
                                              : QStringLiteral("background-color: rgb(255,0,0);"));
        m_buttons[m - 1]->setProperty("calendarThere", there);
    }
}

void MonthButtons::setEnabled(bool on)
{
    for (QPushButton* b : m_buttons)
        b->setEnabled(on);
}

void openMonthCalendar(int year, int month, const QString& kind, int number)
{
    if (!mainZepTargets().kalend) {
        notThereYet(QStringLiteral("Kalendarz"));
        return;
    }
    do {
        // Cleared before each call, so a request left from the previous round cannot keep the loop
        // going.
        personnel::putPub(QStringLiteral("glob_kal"), 0.0);
        mainZepTargets().kalend(QDate(year, month, 1), 1, kind, number);
    } while (personnel::pubNumber(QStringLiteral("glob_kal")) != 0);
}

int activeYear()
{
    // The current calendar year is the fallback handed to pubNumber.
    return static_cast<int>(personnel::pubNumber(QStringLiteral("mm_rok"), QDate::currentDate().year()));
}

} // namespace zep
