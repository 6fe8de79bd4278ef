#pragma once

#include "personnel/calendar.h"
#include "shared/ui/zep_window.h"

#include <QDate>
#include <QFrame>
#include <QString>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace zep
{

// A day of a drawn calendar, and the hours bar over a personal working day: a plain
// rectangle carrying its date (yyyy.mm.dd). A right click and a double click are handed to
// the calendar; a left click does nothing.
class shape_kal : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(QString day READ dayText)
    Q_PROPERTY(QString kind READ kind)
    Q_PROPERTY(bool bar READ isBar)
public:
    shape_kal(const QDate& day, const QString& kind, bool bar, QWidget* parent);

    QDate date() const { return m_day; }
    QString dayText() const { return m_day.toString(QStringLiteral("yyyy.MM.dd")); }
    // The day's kind ("S", "W", "R"; the bar repeats its day's).
    QString kind() const { return m_kind; }
    bool isBar() const { return m_bar; }

signals:
    void rightClicked(const QDate& day);
    void doubleClicked(const QDate& day);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QDate m_day;
    QString m_kind;
    bool m_bar;
};

// The calendar window: the whole months that the span from `start` touches, of the firm
// calendar (kind "F", person 0) or of one employee's (kind "P"), drawn once when the window is
// made, each shown month made first when missing. A right click on a day opens the day
// schedule for that day and then closes the calendar; its caller opens it again while
// `glob_kal` comes back as 1. A double click, Esc and "Rezygnacja" close it.
class kalend final : public ZepWindow
{
    Q_OBJECT
public:
    kalend(const QDate& start, int span, const QString& kind, int person,
           QWidget* parent = nullptr);

    QString pole_typ() const { return m_kind; }
    int pole_kto() const { return m_person; }

    // What a right click opens (the day schedule, modal, by default): the day, the calendar's
    // kind and person.
    using ScheduleOpener = std::function<void(const QDate& day, const QString& kind, int person)>;
    void setScheduleOpener(ScheduleOpener opener) { m_openSchedule = std::move(opener); }

    // The drawn cells (bars included), in drawing order.
    QList<shape_kal*> cells() const;

    static constexpr int kCellWidth = 120;
    static constexpr int kCellHeight = 64;

private:
    void drawMonth(QWidget* canvas, int year, int month, int& y);
    void onRightClick(const QDate& day);

    QString m_kind;
    int m_person;
    ScheduleOpener m_openSchedule;
};

// The day schedule: one day kind and, for working days, one start and end hour given to a run
// of days from `day` on, on the ticked weekdays, in the calendar of `kind` and `person`.
// "Zapisz" writes and sets `glob_kal` to 1; Esc closes without writing. No close box.
class graf_dnia final : public ZepWindow
{
    Q_OBJECT
public:
    graf_dnia(const QDate& day, const QString& kind, int person, QWidget* parent = nullptr);

    // The schedule as the controls hold it.
    personnel::Schedule schedule() const;

private:
    void save();

    QDate m_day;
    QString m_kind;
    int m_person;
    QButtonGroup* m_choice = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QSpinBox* m_days = nullptr;
    std::array<QCheckBox*, 7> m_weekdays{};
};

// Sets the main window's calendar hook and the day toggle of the firm calendar's day cells.
void installCalendarTargets();

} // namespace zep
