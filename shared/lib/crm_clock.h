#pragma once

#include <QDateTime>
#include <QString>

#include <vector>

class QTimer;

// Routines of the suite's task (CRM) windows and of its time clock of entries and exits. The
// time-clock table is open as `LOB` (fields USER, TIME_REJ, DIR "I"/"O"; tag 1 by the date,
// tag 2 by the user and the date as yyyy.mm.dd).

namespace zep {

// Appends a record to `target` and copies the task fields of `source`'s current record into
// it, with the source's record number in REKORD and `glob_tcrm` in TYP_CRM; selects `source`
// again. False when either alias is not open or the append fails.
bool czyt_crm(const QString& source, const QString& target);

// The time clock window's first three timers: 250 ms, 20 s and 100 s for "ON"; stopped
// otherwise.
void ref_tim(const QString& mode, QTimer* first, QTimer* second, QTimer* third);

struct ClockRow {
    QString person; // first name and surname from KODY
    QString entry;  // hh:mm:ss of an entry, else empty
    QString exit;   // hh:mm:ss of an exit, else empty
};
// Today's registrations, in the order of tag 1 (`tb_time`; its size is `lp_time`).
std::vector<ClockRow> ref_ob(const QDate& today = QDate::currentDate());

// Registers an entry ("I") or exit ("O") of `has_user`. Empty text when it was registered (or
// nobody is logged in), else the refusal for the window's information box.
QString rej_ob(const QString& direction, const QDateTime& now = QDateTime::currentDateTime());

} // namespace zep
