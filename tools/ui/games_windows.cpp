/*
 * Builds two windows that turn a pair of dates into pictures made of plain coloured widgets. Both
 * follow the same path: the constructor fills the date boxes, connects their change signals and
 * draws once, and each later change draws again from both boxes. The numbers come from uklad() and
 * affinity(); the code here only scales them to pixels. games1 deletes and rebuilds its shapes on
 * each drawing, while games2 keeps its three captions and bars and only changes their text and
 * width. The cycle tables at the top serve both windows.
 */
#include "tools/ui/games_windows.h"

#include "tools/games.h"

#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zep {
namespace {

constexpr int kDays = 50;
// The chosen day stands at position 20 of 50, so the chart runs from 19 days before it to 30 days
// after it.
constexpr int kChosen = 20;
constexpr int kStep = 20;
constexpr int kAxis = 160;
constexpr int kBarFull = 936;

// Names, codes and colours share one index with the dot names in games1 and the captions, bars and
// explanations in games2; a change of order must be made in all of them.
const char* const kCycleNames[3] = {"Cykl fizyczny", "Cykl psychiczny", "Cykl intelektualny"};
const char* const kCycleCodes[3] = {"F", "P", "I"};
const QColor kCycleColours[3] = {Qt::green, Qt::blue, Qt::red};

QDateEdit* dateBox(const QString& name, QWidget* parent)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setDisplayFormat(QStringLiteral("yyyy.MM.dd"));
    // Qt's own lower limit for a date box lies in 1752; this one admits earlier dates.
    box->setMinimumDate(QDate(100, 1, 1));
    box->setCalendarPopup(false);
    return box;
}

QWidget* shape(QWidget* parent, const QString& name, const QRect& rect, const QColor& colour, bool round)
{
    auto* s = new QFrame(parent);
    s->setObjectName(name);
    s->setGeometry(rect);
    s->setStyleSheet(QStringLiteral("background-color: %1; border: none;%2")
                         .arg(colour.name(), round ? QStringLiteral(" border-radius: 4px;") : QString()));
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case for redraws after a date change.
    s->show();
    return s;
}

QPushButton* backButton(QWidget* parent)
{
    auto* back = new QPushButton(QStringLiteral("Powrót do pracy"), parent);
    back->setObjectName(QStringLiteral("bt_end"));
    return back;
}

} // namespace

games1::games1(QWidget* parent) : comm_lib::maly_form(parent)
{
    setObjectName(QStringLiteral("games1"));
    setWindowTitle(QStringLiteral("Biorytmy"));
    m_birth = dateBox(QStringLiteral("pole_data"), this);
    m_day = dateBox(QStringLiteral("pole_dzien"), this);
    m_chart = new QWidget(this);
    m_chart->setObjectName(QStringLiteral("baza"));
    // The last day starts at x = 4 + 20 * 50 = 1004 and its dot ends at 1012, inside the width of
    // 1028. The axis at 160 has about equal room above and below in the height of 328.
    m_chart->setFixedSize(kStep * (kDays + 1) + 8, 2 * kAxis + 8);
    m_chart->setAutoFillBackground(true);

    auto* legend = new QHBoxLayout;
    for (int c = 0; c < 3; ++c) {
        auto* mark = new QFrame(this);
        mark->setFixedSize(14, 14);
        mark->setStyleSheet(QStringLiteral("background-color: %1;").arg(kCycleColours[c].name()));
        legend->addWidget(mark);
        legend->addWidget(new QLabel(QString::fromUtf8(kCycleNames[c]), this));
        legend->addSpacing(16);
    }
    legend->addStretch();
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Dla osoby urodzonej:"), this));
    dates->addWidget(m_birth);
    dates->addSpacing(20);
    dates->addWidget(new QLabel(QStringLiteral("Na dzień:"), this));
    dates->addWidget(m_day);
    dates->addStretch();
    QPushButton* back = backButton(this);
    dates->addWidget(back);
    connect(back, &QPushButton::clicked, this, [this] { closeNow(); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(legend);
    layout->addLayout(dates);
    layout->addWidget(m_chart);

    const QDate today = QDate::currentDate();
    // The dates are set before the signals are connected, so filling the boxes does not draw; the
    // call at the end makes the first drawing.
    m_birth->setDate(today);
    m_day->setDate(today);
    const auto redraw = [this] { draw_bio(m_birth->date(), m_day->date()); };
    connect(m_birth, &QDateEdit::dateChanged, this, redraw);
    connect(m_day, &QDateEdit::dateChanged, this, redraw);
    draw_bio(today, today);
}

void games1::draw_bio(const QDate& birth, const QDate& day)
{
    // The check comes before the deletion, so a refused pair of dates leaves the previous chart on
    // the screen.
    if (!bioDatesValid(birth, day))
        return;
    for (QWidget* w : lista_obj)
        delete w;
    // Emptying the list keeps the next drawing from deleting the same shapes twice. Shapes still
    // present when the window ends are deleted with m_chart, their parent.
    lista_obj.clear();
    const int left = 4;
    const int width = m_chart->width() - 8;
    const int axis = kAxis;
    lista_obj.push_back(shape(m_chart, QStringLiteral("lin"), QRect(left, axis, width, 2), Qt::black, false));
    const char* const names[3] = {"obf", "obp", "obi"};
    for (int i = 1; i <= kDays; ++i) {
        const QDate d = day.addDays(i - kChosen);
        const int x = left + kStep * i;
        const QString n = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        for (int c = 0; c < 3; ++c) {
            // Screen y grows downwards, so a positive result puts the dot below the axis: 12.6
            // rounds to 13 and gives top 173. Shapes made later lie on top, so where dots of one
            // day overlap, the last cycle in the tables covers the others.
            const int top = axis + static_cast<int>(std::lround(uklad(birth, d, QString::fromLatin1(kCycleCodes[c]))));
            lista_obj.push_back(shape(m_chart, QString::fromLatin1(names[c]) + n, QRect(x, top, 8, 8), kCycleColours[c], true));
        }
        const bool chosen = i == kChosen;
        // The chosen day gets a thick tick at x = 404 from y = 130, 60 pixels high; the other days
        // get thin ones of 10 pixels.
        const QRect tick = chosen ? QRect(x, axis - 30, 3, 60) : QRect(x, axis - 5, 1, 10);
        lista_obj.push_back(shape(m_chart, QStringLiteral("obd") + n, tick, Qt::black, false));
    }
}

games2::games2(QWidget* parent) : comm_lib::maly_form(parent)
{
    setObjectName(QStringLiteral("games2"));
    setWindowTitle(QStringLiteral("Powinowactwa"));
    m_first = dateBox(QStringLiteral("pole_data1"), this);
    m_second = dateBox(QStringLiteral("pole_data2"), this);
    auto* dates = new QHBoxLayout;
    dates->addWidget(new QLabel(QStringLiteral("Osoba pierwsza:"), this));
    dates->addWidget(m_first);
    dates->addSpacing(20);
    dates->addWidget(new QLabel(QStringLiteral("Osoba druga:"), this));
    dates->addWidget(m_second);
    dates->addStretch();

    const char* const captionNames[3] = {"lab_fiz", "lab_psy", "lab_int"};
    const char* const barNames[3] = {"sh_fiz", "sh_psy", "sh_int"};
    const char* const explanations[3] = {
        "Zgodność cykli fizycznych jest przydatna zwłaszcza... u osób płci przeciwnej (chyba, że z tej opcji "
        "korzystają tzw. \"mniejszości seksualne\")",
        "Zgodność cykli psychicznych oznacza potencjalną możliwość dobrego rozumienia siebie nawzajem",
        "Zgodność cykli intelektualnych to szansa na współpracę tam gdzie właśnie intelekt ma znaczenie (czyli dla "
        "osób płci przeciwnej ważniejsze jest jednak to zielone u góry)",
    };
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    for (int c = 0; c < 3; ++c) {
        m_captions[c] = new QLabel(this);
        m_captions[c]->setObjectName(QString::fromLatin1(captionNames[c]));
        m_bars[c] = new QFrame(this);
        m_bars[c]->setObjectName(QString::fromLatin1(barNames[c]));
        m_bars[c]->setFixedHeight(18);
        m_bars[c]->setStyleSheet(QStringLiteral("background-color: %1;").arg(kCycleColours[c].name()));
        auto* barRow = new QHBoxLayout;
        barRow->addWidget(m_bars[c]);
        // The stretch takes the rest of the row and keeps the bar at the left edge.
        barRow->addStretch();
        auto* text = new QLabel(QString::fromUtf8(explanations[c]), this);
        text->setWordWrap(true);
        layout->addWidget(m_captions[c]);
        layout->addLayout(barRow);
        layout->addWidget(text);
        layout->addSpacing(8);
    }
    QPushButton* back = backButton(this);
    connect(back, &QPushButton::clicked, this, [this] { closeNow(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(back);
    layout->addLayout(buttons);
    // Leaves room for a bar of 100 % plus the margins.
    setMinimumWidth(kBarFull + 40);

    const QDate today = QDate::currentDate();
    m_first->setDate(today.addDays(-10));
    m_second->setDate(today.addDays(-20));
    // Today is read anew on each change, so a window left open past midnight uses the new day. A
    // future date in either box leaves the old result standing, because draw_pow() itself does not
    // test the dates.
    const auto recompute = [this] {
        const QDate now = QDate::currentDate();
        if (m_first->date() <= now && m_second->date() <= now)
            draw_pow(m_first->date(), m_second->date());
    };
    connect(m_first, &QDateEdit::dateChanged, this, recompute);
    connect(m_second, &QDateEdit::dateChanged, this, recompute);
    draw_pow(m_first->date(), m_second->date());
}

void games2::draw_pow(const QDate& birth1, const QDate& birth2)
{
    for (int c = 0; c < 3; ++c) {
        const double percent = affinity(birth1, birth2, QString::fromLatin1(kCycleCodes[c]));
        const auto whole = static_cast<int>(std::lround(percent));
        m_captions[c]->setText(QString::fromUtf8(kCycleNames[c]) + QStringLiteral(" - ")
                               + QStringLiteral("%1").arg(whole, 3) + QStringLiteral(" %"));
        // Caption and bar are rounded separately from the same value: 62.5 shows as 63 % but gives
        // a bar of 585 pixels, not 590. A negative value gives a bar of width 0.
        m_bars[c]->setFixedWidth(std::max(0, static_cast<int>(std::lround(percent * kBarFull / 100.0))));
    }
}

// exec() returns only when the window is closed, so the window can live on the stack.
void game1()
{
    games1 w;
    w.exec();
}

void game2()
{
    games2 w;
    w.exec();
}

} // namespace zep
