/*
 * Draws months of days as coloured cells on one tall scrolling canvas and lets the user set the
 * working time of a day. Each cell reports its clicks with its own date: a double click closes the
 * calendar, a right click opens the schedule window for that day and closes the calendar
 * afterwards. The schedule window starts from a proposal, collects the controls into one Schedule,
 * and saves it only if the check finds nothing to refuse. After a save it sets the shared variable
 * glob_kal to 1. The last function hooks the calendar into the main window.
 */
#include "personnel/ui/kalend.h"

#include "personnel/ui/later.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/grid_routines.h"
#include "shared/lib/pubvars.h"
#include "shared/ui/caption_width.h"
#include "shared/ui/day_cells.h"
#include "shared/ui/masked_entry.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace zep
{

namespace
{

constexpr int kLeft = 10;
constexpr int kGap = 4;
// One day column is a cell plus the gap to the next, so column c (Monday is 0) starts at kLeft + c
// * kColumn. The canvas adds room on the right for the week numbers.
constexpr int kColumn = kalend::kCellWidth + kGap;
constexpr int kWeekColumn = 70;
constexpr int kCanvasWidth = kLeft + 7 * kColumn + kWeekColumn;

// Gives the fallback when the variable is missing or holds something other than text. A text that
// is present but empty is returned as it is.
QString pubText(const char* name, const QString& otherwise)
{
    const PubValue* v = pub().find(QLatin1String(name));
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v) : otherwise;
}

// Tries to set the variable first and declares it only when set reports failure, so callers need
// not know whether it exists yet.
void setPubNumber(const char* name, double value)
{
    if (!pub().set(QLatin1String(name), value))
        pub().declare(QLatin1String(name), value);
}

void fill(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A child widget does not paint its own background by default, so without this the palette
    // colour would not show.
    w->setAutoFillBackground(true);
}

QLabel* textAt(QWidget* parent, const QString& text, int x, int y, int pointSize,
               const QColor& colour)
{
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setPointSize(pointSize);
    label->setFont(f);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
    // The label is sized here so that callers can read its width at once and move it to align it
    // on the right, as the year and the day numbers are.
    label->adjustSize();
    label->move(x, y);
    // Clicks pass through the label to the cell under it; otherwise a click on the text would miss
    // the day.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

const char* const kWeekdayNames[7] = {"poniedziałek", "wtorek", "środa",    "czwartek",
                                      "piątek",       "sobota", "niedziela"};

} // namespace

// ---- shape_kal ----

shape_kal::shape_kal(const QDate& day, const QString& kind, bool bar, QWidget* parent)
    : QFrame(parent), m_day(day), m_kind(kind), m_bar(bar)
{
    setFrameShape(QFrame::Box);
    setObjectName(bar ? QStringLiteral("bar_kal") : QStringLiteral("shape_kal"));
}

void shape_kal::mousePressEvent(QMouseEvent* event)
{
    // Accepting the press stops it from travelling to the parent. A bar lies inside a day cell, so
    // an ignored press would reach the cell too and report the same day twice.
    event->accept();
    if (event->button() == Qt::RightButton)
        emit rightClicked(m_day);
}

void shape_kal::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click arrives here and not in mousePressEvent, so a fast right
    // double click reports rightClicked once only.
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit doubleClicked(m_day);
}

// ---- kalend ----

kalend::kalend(const QDate& start, int span, const QString& kind, int person, QWidget* parent)
    : ZepWindow(parent), m_kind(kind.left(1).toUpper()),
      m_person(m_kind == QLatin1String("F") ? 0 : person)
{
    // Only the first letter of the kind counts, in upper case, and kind "F" drops the person to 0.
    // m_person is worked out from m_kind, so m_kind has to be declared before it in the class.
    setObjectName(QStringLiteral("kalend"));
    setEscClose(EscClose::Always);
    setWindowTitle(personnel::calendarCaption(m_kind, m_person));
    // The way to open the schedule is held as a function, so it can be replaced. This one blocks
    // until the schedule window closes, which onRightClick relies on before it closes the
    // calendar.
    m_openSchedule = [this](const QDate& day, const QString& k, int p) {
        graf_dnia schedule(day, k, p, this);
        schedule.exec();
    };

    auto* canvas = new QWidget;
    canvas->setObjectName(QStringLiteral("canvas"));
    // y is the running top edge: each drawMonth call moves it below the month just drawn, so after
    // the loop it is the height of the whole canvas.
    int y = 10;
    for (const personnel::YearMonth& ym : personnel::calendarMonths(start, span))
        drawMonth(canvas, ym.year, ym.month, y);
    canvas->setFixedSize(kCanvasWidth, y);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setWidget(canvas);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* hint = new QLabel(QStringLiteral("prawy klawisz - definicja czasu pracy"), this);
    hint->setObjectName(QStringLiteral("lab_info"));
    auto* end = new QPushButton(QStringLiteral("Rezygnacja"), this);
    end->setObjectName(QStringLiteral("bt_end"));
    connect(end, &QPushButton::clicked, this, &kalend::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(hint);
    bottom->addStretch(1);
    bottom->addWidget(end);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(bottom);

    // As tall as the months need, within the screen; taller content scrolls.
    int maxHeight = 720;
    // Leaves 80 pixels of the available height free: with 728 available the limit becomes 648,
    // while a large screen keeps 720. Without a screen 720 stands.
    if (QScreen* screen = QApplication::primaryScreen())
        maxHeight = std::min(maxHeight, screen->availableGeometry().height() - 80);
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The width includes the vertical scroll bar, because the horizontal one is switched off and a
    // narrower window would cut off the week numbers.
    resize(kCanvasWidth + scrollBar + 30, std::min(y + 70, maxHeight));
}

// The search goes down through all levels, so the list holds the yellow hour bars as well as the
// day cells.
QList<shape_kal*> kalend::cells() const
{
    return findChildren<shape_kal*>();
}

// Draws one month from y downwards and leaves y where the next month starts. The headings take 66
// pixels, then each week takes one row.
void kalend::drawMonth(QWidget* canvas, int year, int month, int& y)
{
    const QColor grey(128, 128, 128);
    textAt(canvas, mies(month).trimmed(), kLeft, y, 20, grey);
    QLabel* yearLabel = textAt(canvas, QString::number(year), 0, y, 20, grey);
    yearLabel->move(kLeft + 7 * kColumn - kGap - yearLabel->width(), y);
    y += 44;
    for (int c = 0; c < 7; ++c)
        textAt(canvas, QString::fromUtf8(kWeekdayNames[c]), kLeft + c * kColumn + 4, y, 9,
               Qt::black);
    y += 22;

    const auto days = personnel::prepareCalendarMonth(year, month, m_kind, m_person);
    const QString barFrom = pubText("grf_od", QStringLiteral("06:00"));
    const QString barTo = pubText("grf_do", QStringLiteral("22:00"));
    const int count = dni_mies(year, month);
    int week = personnel::calendarWeek(QDate(year, month, 1));
    for (int d = 1; d <= count; ++d) {
        const QDate date(year, month, d);
        const int w = personnel::calendarWeek(date);
        // A new row starts whenever the week number changes. Testing for a difference, not for
        // growth, also covers a number that falls back at the turn of the year, such as 52 to 1.
        if (w != week) {
            week = w;
            y += kalend::kCellHeight + kGap;
            textAt(canvas, QString::number(week), kLeft + 7 * kColumn + 8, y + 8, 24,
                   QColor(200, 200, 200));
        }
        // When no month data came back, the days are still drawn, each from a default CalendarDay.
        // The list counts from 0, so day 1 is entry 0.
        personnel::CalendarDay day;
        if (days)
            day = (*days)[static_cast<std::size_t>(d - 1)];
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a Wednesday lands in column 2.
        const int x = kLeft + (date.dayOfWeek() - 1) * kColumn;

        auto* shadow = new QFrame(canvas);
        fill(shadow, QColor(160, 160, 160));
        shadow->setGeometry(x + 3, y + 3, kCellWidth, kCellHeight);

        auto* cell = new shape_kal(date, day.kind, false, canvas);
        cell->setGeometry(x, y, kCellWidth, kCellHeight);
        QString text;
        if (day.kind == QLatin1String("S")) {
            text = QStringLiteral("święto");
            fill(cell, QColor(255, 0, 0));
        } else if (day.kind == QLatin1String("W")) {
            text = QStringLiteral("dzień wolny");
            fill(cell, QColor(200, 200, 200));
        } else {
            text = day.from + QStringLiteral(" - ") + day.to;
            fill(cell, QColor(240, 240, 240));
        }
        connect(cell, &shape_kal::rightClicked, this, &kalend::onRightClick);
        connect(cell, &shape_kal::doubleClicked, this, &kalend::reject);
        QLabel* kindText = textAt(cell, text, 4, 3, 8, Qt::black);
        kindText->setObjectName(QStringLiteral("lab_kind"));
        QLabel* number = textAt(cell, QString::number(d), 0, 0, 18, Qt::black);
        number->move(kCellWidth - number->width() - 4, 1);

        if (m_kind != QLatin1String("F") && day.kind == QLatin1String("R")) {
            // No bar is drawn when hoursBar yields nothing. The bar is a child of the cell, so its
            // offset counts from the cell's left edge, and it fills the cell from a quarter of the
            // height to the bottom.
            if (auto bar = personnel::hoursBar(day.from, day.to, kCellWidth, barFrom, barTo)) {
                auto* b = new shape_kal(date, day.kind, true, cell);
                fill(b, QColor(255, 255, 0));
                const int top = kCellHeight / 4;
                b->setGeometry(bar->offset, top, bar->width, kCellHeight - top);
                // The bar keeps the clicks that fall on it, so it needs the same connections as
                // the cell; without them that part of the day would be dead.
                connect(b, &shape_kal::rightClicked, this, &kalend::onRightClick);
                connect(b, &shape_kal::doubleClicked, this, &kalend::reject);
            }
        }
        // Moves the shadow beneath everything drawn on the canvas so far, so it cannot cover a
        // cell or a heading.
        shadow->lower();
    }
    y += kalend::kCellHeight + kGap + 30;
}

void kalend::onRightClick(const QDate& day)
{
    // The calendar closes with accept however the schedule window ended, even when the user left
    // it without saving.
    if (m_openSchedule)
        m_openSchedule(day, m_kind, m_person);
    accept();
}

// ---- graf_dnia ----

graf_dnia::graf_dnia(const QDate& day, const QString& kind, int person, QWidget* parent)
    : ZepWindow(parent), m_day(day), m_kind(kind.left(1).toUpper()),
      m_person(m_kind == QLatin1String("F") ? 0 : person)
{
    setObjectName(QStringLiteral("graf_dnia"));
    // The title bar gets no close button, so the window is left with Esc or by saving. The flags
    // are set before the window is shown, since changing them later would hide it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setEscClose(EscClose::Always);
    setWindowTitle(personnel::scheduleCaption(m_kind, m_person));
    keepCaptionWhole(this);

    const personnel::Schedule proposal = personnel::proposeSchedule(day, m_kind, m_person);

    auto* layout = new QVBoxLayout(this);
    auto* dayLabel = new QLabel(day.toString(QStringLiteral("yyyy.MM.dd")) + QStringLiteral(" - ") +
                                    dzien(day).trimmed(),
                                this);
    dayLabel->setObjectName(QStringLiteral("lab_dzien"));
    QFont big = dayLabel->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    dayLabel->setFont(big);
    layout->addWidget(dayLabel);

    auto* kinds = new QGroupBox(this);
    kinds->setObjectName(QStringLiteral("op_rodzaj"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    m_choice = new QButtonGroup(this);
    const char* const captions[3] = {"święto", "dzień wolny", "dzień roboczy"};
    const char* const names[3] = {"op_swieto", "op_wolny", "op_roboczy"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(captions[i]), kinds);
        option->setObjectName(QLatin1String(names[i]));
        // The ids 1 to 3 have to match the values of DayChoice: the proposal is cast to an id just
        // below, and schedule() casts the checked id back. A choice outside that range would find
        // no button to check.
        m_choice->addButton(option, i + 1);
        kindsLayout->addWidget(option);
    }
    m_choice->button(static_cast<int>(proposal.choice))->setChecked(true);
    layout->addWidget(kinds);

    auto* hours = new QGridLayout;
    auto hourBox = [this](const char* name, const QString& value) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QLatin1String(name));
        // The mask is set before the text, so the proposed hour is fitted into it.
        box->setInputMask(QStringLiteral("99:99"));
        startAtFirstEmpty(box);
        box->setText(value);
        box->setMaximumWidth(80);
        return box;
    };
    m_from = hourBox("pole_od", proposal.from);
    m_to = hourBox("pole_do", proposal.to);
    hours->addWidget(new QLabel(QStringLiteral("Od godziny"), this), 0, 0);
    hours->addWidget(m_from, 0, 1);
    hours->addWidget(new QLabel(QStringLiteral("Do godziny"), this), 1, 0);
    hours->addWidget(m_to, 1, 1);
    hours->setColumnStretch(2, 1);
    layout->addLayout(hours);

    auto* run = new QHBoxLayout;
    run->addWidget(new QLabel(QStringLiteral("Zapisz grafik na kolejne:"), this));
    m_days = new QSpinBox(this);
    m_days->setObjectName(QStringLiteral("pole_ile"));
    // The spin box pulls a proposal outside the range to the nearest end: 0 becomes 1 and 120
    // becomes 99.
    m_days->setRange(1, 99);
    m_days->setValue(proposal.days);
    run->addWidget(m_days);
    run->addWidget(new QLabel(QStringLiteral("dni"), this));
    run->addStretch(1);
    layout->addLayout(run);

    layout->addWidget(new QLabel(QStringLiteral("Uwzględnij tylko:"), this));
    auto* weekdays = new QGridLayout;
    const char* const boxes[7] = {"poniedziałki", "wtorki", "środy",    "czwartki",
                                  "piątki",       "soboty", "niedziele"};
    for (int i = 0; i < 7; ++i) {
        auto* box = new QCheckBox(QString::fromUtf8(boxes[i]), this);
        box->setObjectName(QStringLiteral("ch_%1").arg(i + 1));
        box->setChecked(proposal.weekdays[static_cast<std::size_t>(i)]);
        // Four boxes go in the first row and three in the second: Saturday, index 5, lands in row
        // 1, column 1. Index 0 is Monday here, in m_weekdays and in the schedule's weekdays.
        weekdays->addWidget(box, i / 4, i % 4);
        m_weekdays[static_cast<std::size_t>(i)] = box;
    }
    layout->addLayout(weekdays);

    auto* save = new QPushButton(QStringLiteral("Zapisz"), this);
    save->setObjectName(QStringLiteral("bt_zapisz"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &graf_dnia::save);
}

personnel::Schedule graf_dnia::schedule() const
{
    personnel::Schedule s;
    // One option is checked from the start and the group is exclusive, so the user can change the
    // choice but not clear it, and checkedId gives a real id.
    s.choice = static_cast<personnel::DayChoice>(m_choice->checkedId());
    s.from = m_from->displayText(); // blanks as typed: an empty box reads "  :  "
    s.to = m_to->displayText();
    s.days = m_days->value();
    for (std::size_t i = 0; i < 7; ++i)
        s.weekdays[i] = m_weekdays[i]->isChecked();
    return s;
}

void graf_dnia::save()
{
    const personnel::Schedule s = schedule();
    const QString refusal = personnel::scheduleRefusal(s);
    // A refusal leaves the window open with the entries as typed, and nothing is written.
    if (!refusal.isEmpty()) {
        dialogs().message(refusal, QStringLiteral("Nic z tego..."), 48, 4000);
        return;
    }
    // The calendar is drawn again whatever was written: a day that failed has been told to
    // the user, and the days before it stand written.
    (void)personnel::saveSchedule(m_day, m_kind, m_person, s);
    // This is the one place here that sets glob_kal, so leaving with Esc or after a refusal does
    // not touch it.
    setPubNumber("glob_kal", 1);
    accept();
}

// ---- the main window's hook ----

void installCalendarTargets()
{
    // The calendar runs modally over the window active at that moment, and the call returns only
    // once it is closed.
    mainZepTargets().kalend = [](const QDate& first, int span, const QString& kind, int person) {
        kalend window(first, span, kind, person, QApplication::activeWindow());
        window.exec();
    };
    setDayToggle([](const QDate& day) { (void)toggleFirmDay(day); });
}

} // namespace zep
