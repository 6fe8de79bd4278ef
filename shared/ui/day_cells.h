#pragma once

#include <QDate>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <functional>

namespace zep {

// The day cells of a drawn firm calendar: a shape (`shape_day`) and a label (`lab_day`),
// each carrying its date as yyyy.mm.dd text at the start of its `Comment`.
//
// A left click does nothing. A right click on a cell whose `Comment` begins with a date runs
// the day toggle (below) for that date, then sets the year and month boxes `pole_rok` and
// `pole_mies` of the cell's container to the date's year and month and the window's redraw
// box `pole_ref` to 1, which makes the calendar draw itself again. A box is set through its
// `value` property when it has one (spin boxes), otherwise through its `text`.

// What a right click does to the calendar: make sure the firm month record of the date
// exists, created as a missing firm month always is, and give the day the kind
// `toggledDayKind` (timefun.h) names, its hours unchanged. The code that owns the calendar
// table installs it once; with none installed a right click only moves the boxes.
using DayToggle = std::function<void(const QDate& day)>;
void setDayToggle(DayToggle toggle);

class shape_day : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Comment READ comment WRITE setComment)
public:
    explicit shape_day(QWidget* parent = nullptr);

    QString comment() const { return m_comment; }
    void setComment(const QString& comment) { m_comment = comment; }
    // The date at the start of the comment; a null date when it holds none.
    QDate day() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_comment;
};

class lab_day : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Comment READ comment WRITE setComment)
public:
    explicit lab_day(QWidget* parent = nullptr);

    QString comment() const { return m_comment; }
    void setComment(const QString& comment) { m_comment = comment; }
    QDate day() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString m_comment;
};

} // namespace zep
