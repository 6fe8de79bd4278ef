/*
 * A right press on either calendar cell reads the date at the start of its comment, passes it to
 * the one toggle both cell classes share, then writes the date and a redraw request into boxes
 * found by object name. The toggle runs before the redraw box is set, so a redraw started by that
 * box finds the day already changed. Without a valid date, nothing happens.
 */
#include "shared/ui/day_cells.h"

#include <QMetaProperty>
#include <QMouseEvent>

namespace zep {

namespace {

DayToggle& dayToggle()
{
    static DayToggle toggle;
    return toggle;
}

QDate dateOfComment(const QString& comment)
{
    // "2024.03.05 note" gives 5 March 2024; a shorter or unparsable start gives an invalid date.
    return QDate::fromString(comment.left(10), QStringLiteral("yyyy.MM.dd"));
}

void setBox(QWidget* scope, const char* name, int value)
{
    if (!scope)
        return;
    QWidget* box = scope->findChild<QWidget*>(QLatin1String(name));
    if (!box)
        return;
    if (box->metaObject()->indexOfProperty("value") >= 0)
        box->setProperty("value", value);
    else
        box->setProperty("text", QString::number(value));
}

// The right click of either cell.
void rightClickDay(QWidget* cell, const QDate& day)
{
    if (!day.isValid())
        return;
    if (dayToggle())
        dayToggle()(day);
    // The year and month boxes are sought under the cell's direct parent, the redraw box in the
    // whole window.
    QWidget* container = cell->parentWidget();
    setBox(container, "pole_rok", day.year());
    setBox(container, "pole_mies", day.month());
    setBox(cell->window(), "pole_ref", 1);
}

} // namespace

void setDayToggle(DayToggle toggle)
{
    dayToggle() = std::move(toggle);
}

shape_day::shape_day(QWidget* parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::Box);
}

QDate shape_day::day() const
{
    return dateOfComment(m_comment);
}

void shape_day::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        rightClickDay(this, day());
    // Accepting every button keeps the press from passing on to the parent widget.
    event->accept();
}

lab_day::lab_day(QWidget* parent)
    : QLabel(parent)
{
}

QDate lab_day::day() const
{
    return dateOfComment(m_comment);
}

void lab_day::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        rightClickDay(this, day());
    event->accept();
}

} // namespace zep
