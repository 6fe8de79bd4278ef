/*
 * Turns a prepared Pit11Form, or a set of person rows, into pages on a QPrinter. The print
 * functions open a painter through begin(), lay out against area(), and return what painter.end()
 * reports, or false if the painter does not open. A form page goes through drawPage, which walks
 * kPlaces, gets the printed number from formNumber and hands each row to a Page that moves down as
 * it draws. The painter's font is shared state: row heights are measured from it, so font changes
 * and measurements must keep their order. The persons list does without Page and does its own page
 * breaks.
 */
#include "payroll/ui/pit11_print.h"

#include "shared/lib/conv.h"
#include "shared/lib/rounding.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace zep::payroll {

namespace {

// Where a box of the form stands: its section on the form and what it holds.
struct BoxPlace {
    // Key of the box in Pit11Form::boxes and for pit11BoxNumbers. The number on paper can differ,
    // since formNumber looks it up by version.
    int box;
    // Letter matched against the first column of kSections. Entries of one section must stand
    // together, because drawPage opens a heading at each change.
    const char* section;
    const char* what;
};

// The boxes in the order of the form: incomes by source with their costs, income and tax
// advances, then the contributions.
constexpr BoxPlace kPlaces[] = {
    {34, "E", "Wynagrodzenia i inne przychody ze stosunku pracy - przychód"},
    {35, "E", "Wynagrodzenia i inne przychody ze stosunku pracy - koszty uzyskania przychodu"},
    {37, "E", "Wynagrodzenia i inne przychody ze stosunku pracy - zaliczka na podatek"},
    {38, "E", "Wynagrodzenia otrzymywane z zagranicy - przychód"},
    {39, "E", "Wynagrodzenia otrzymywane z zagranicy - koszty uzyskania przychodu"},
    {40, "E", "Wynagrodzenia otrzymywane z zagranicy - dochód"},
    {42, "E", "Emerytury - renty krajowe - przychód"},
    {43, "E", "Emerytury - renty krajowe - zaliczka na podatek"},
    {45, "E", "Emerytury - renty zagraniczne - przychód"},
    {46, "E", "Emerytury - renty zagraniczne - zaliczka na podatek"},
    {48, "E", "Należności z tytułu członkostwa w spółdzielni - przychód"},
    {49, "E", "Należności z tytułu członkostwa w spółdzielni - koszty uzyskania przychodu"},
    {51, "E", "Należności z tytułu członkostwa w spółdzielni - zaliczka na podatek"},
    {52, "E", "Działalność wykonywana osobiście - przychód"},
    {53, "E", "Działalność wykonywana osobiście - koszty uzyskania przychodu"},
    {55, "E", "Działalność wykonywana osobiście - zaliczka na podatek"},
    {56, "E", "Świadczenia z funduszy emerytalnych - przychód"},
    {57, "E", "Świadczenia z funduszy emerytalnych - koszty uzyskania przychodu"},
    {59, "E", "Świadczenia z funduszy emerytalnych - zaliczka na podatek"},
    {60, "E", "Świadczenia pieniężne z ubezpieczeń - przychód"},
    {61, "E", "Świadczenia pieniężne z ubezpieczeń - zaliczka na podatek"},
    {63, "E", "Należności z umów aktywizacyjnych - przychód"},
    {64, "E", "Należności z umów aktywizacyjnych - koszty uzyskania przychodu"},
    {65, "E", "Należności z umów aktywizacyjnych - zaliczka na podatek"},
    {67, "E", "Inne źródła - przychód"},
    {68, "E", "Prawa autorskie i inne prawa - przychód"},
    {69, "E", "Prawa autorskie i inne prawa - koszty uzyskania przychodu"},
    {71, "E", "Prawa autorskie i inne prawa - zaliczka na podatek"},
    {72, "F", "Przychody zwolnione od podatku"},
    {74, "G", "Składki na ubezpieczenia społeczne - pobrane przez płatnika"},
    {75, "G", "Składki na ubezpieczenia społeczne, w tym z umów cywilnoprawnych"},
    {76, "G", "Składka na ubezpieczenie zdrowotne podlegająca odliczeniu"},
    {77, "G", "Składka na ubezpieczenie zdrowotne - pobrana"},
    {78, "G", "Dochody zwolnione od podatku"},
};

// Section letter and its heading. A letter used in kPlaces but absent here would have its boxes
// drawn without a heading.
const char* kSections[][2] = {
    {"E", "E. DOCHODY PODATNIKA"},
    {"F", "F. PRZYCHODY ZWOLNIONE OD PODATKU"},
    {"G", "G. SKŁADKI I DOCHODY ZWOLNIONE"},
};

// Indexed by the form's koszt minus one, so the order must follow the codes 1 to 4.
const char* kCosts[] = {"1 - jeden stosunek pracy", "2 - więcej niż jeden stosunek pracy",
                        "3 - jeden stosunek pracy poza miejscem zamieszkania",
                        "4 - więcej niż jeden stosunek pracy poza miejscem zamieszkania"};

// The printed number of a box in the given form version. A version other than 15 or 17 takes the
// v14 number; 0 tells drawPage to leave the box out.
int formNumber(int box, int version)
{
    const Pit11BoxNumbers n = pit11BoxNumbers(box);
    return version == 15 ? n.v15 : version == 17 ? n.v17 : n.v14;
}

// Top-down layout of one page: the drawing methods place their row at m_y and move it down by the
// row's height, except footer. Nothing here checks for the end of the page, so the caller decides
// how much goes on it.
class Page {
public:
    Page(QPainter& p, const QRectF& area) : m_p(p), m_area(area), m_y(area.top()) {}

    // Whatever font came before, this leaves 9 points, not bold. drawPage calls it first, which
    // sets the text size for the rest of the page.
    void title(const QString& text, double size)
    {
        QFont f = m_p.font();
        f.setPointSizeF(size);
        f.setBold(true);
        m_p.setFont(f);
        line(text, Qt::AlignHCenter);
        f.setBold(false);
        f.setPointSizeF(9);
        m_p.setFont(f);
    }
    void heading(const QString& text)
    {
        m_y += gap();
        QFont f = m_p.font();
        f.setBold(true);
        m_p.setFont(f);
        // Measured after the font turns bold, so the band fits the heading's own text. The fill
        // comes before the text, or it would cover it.
        const QRectF r(m_area.left(), m_y, m_area.width(), height());
        m_p.fillRect(r, QColor(225, 225, 225));
        m_p.drawText(r.adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        m_y += height();
        f.setBold(false);
        m_p.setFont(f);
    }
    void line(const QString& text, Qt::Alignment align = Qt::AlignLeft)
    {
        const QRectF r(m_area.left(), m_y, m_area.width(), height());
        m_p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignVCenter | align, text);
        m_y += height();
    }
    // A field: a caption in small print and its value in a framed box.
    void field(const QString& caption, const QString& value)
    {
        // The frame takes its height from the normal font, so it must be computed before the
        // caption shrinks it.
        const QRectF r(m_area.left(), m_y, m_area.width(), height() * 1.6);
        m_p.drawRect(r);
        QFont f = m_p.font();
        // Needs a font sized in points, as title() leaves it; pointSizeF gives -1 for one sized in
        // pixels.
        const double normal = f.pointSizeF();
        f.setPointSizeF(normal * 0.75);
        m_p.setFont(f);
        m_p.drawText(r.adjusted(4, 1, -4, 0), Qt::AlignTop | Qt::AlignLeft, caption);
        f.setPointSizeF(normal);
        m_p.setFont(f);
        m_p.drawText(r.adjusted(8, 0, -4, -1), Qt::AlignBottom | Qt::AlignLeft, value);
        m_y += r.height();
    }
    // A box of the form: its text, its number and its amount.
    void box(const QString& what, int number, const QString& amount)
    {
        const double h = height() * 1.3;
        const QRectF r(m_area.left(), m_y, m_area.width(), h);
        // The amount takes 22% of the width: of 1000 units, 780 go to the text and 220 to the
        // amount.
        const double amountWidth = m_area.width() * 0.22;
        const QRectF text(r.left(), r.top(), r.width() - amountWidth, h);
        const QRectF value(r.right() - amountWidth, r.top(), amountWidth, h);
        m_p.drawRect(text);
        m_p.drawRect(value);
        m_p.drawText(text.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, what);
        QFont f = m_p.font();
        const double normal = f.pointSizeF();
        f.setPointSizeF(normal * 0.75);
        m_p.setFont(f);
        m_p.drawText(value.adjusted(3, 1, 0, 0), Qt::AlignTop | Qt::AlignLeft, QString::number(number) + QLatin1Char('.'));
        f.setPointSizeF(normal);
        m_p.setFont(f);
        m_p.drawText(value.adjusted(0, 0, -6, 0), Qt::AlignVCenter | Qt::AlignRight, amount + QStringLiteral(" zł"));
        m_y += h;
    }
    // Placed from the bottom edge of the area, independent of m_y, so it can be drawn at any point
    // after the title.
    void footer(const QString& text)
    {
        const QRectF r(m_area.left(), m_area.bottom() - height(), m_area.width(), height());
        m_p.drawText(r, Qt::AlignVCenter | Qt::AlignRight, text);
    }

private:
    // Row height for the current font. Passing the device gives the metrics in the printer's
    // resolution instead of the screen's.
    double height() const { return QFontMetricsF(m_p.font(), m_p.device()).height() * 1.25; }
    double gap() const { return height() * 0.4; }

    QPainter& m_p;
    QRectF m_area;
    double m_y;
};

// Trims the parts and drops blank ones, so no doubled separators appear: "x ", "  " and "y" give
// "x y".
QString joinNonEmpty(const QStringList& parts, const QString& sep = QStringLiteral(" "))
{
    QStringList kept;
    for (const QString& s : parts)
        if (!s.trimmed().isEmpty())
            kept << s.trimmed();
    return kept.join(sep);
}

// Draws one of the two pages. The first holds sections A to D and the boxes below 60, the second
// the remaining boxes and section H.
void drawPage(QPainter& painter, const QRectF& area, const Pit11Form& form, bool second)
{
    Page page(painter, area);
    const int version = form.layout.version;
    page.title(QStringLiteral("PIT-11 (%1)").arg(version), 14);
    page.title(QStringLiteral("INFORMACJA O DOCHODACH ORAZ O POBRANYCH ZALICZKACH NA PODATEK DOCHODOWY"), 9);
    page.line(QStringLiteral("za rok %1    okres od %2 do %3").arg(form.year).arg(dtoc(form.period.from), dtoc(form.period.to)),
              Qt::AlignHCenter);
    if (!second) {
        page.heading(QStringLiteral("A. MIEJSCE I CEL SKŁADANIA INFORMACJI"));
        page.field(QStringLiteral("Urząd skarbowy, do którego adresowana jest informacja"), form.pr_urz.trimmed());
        page.heading(QStringLiteral("B. DANE IDENTYFIKACYJNE PŁATNIKA"));
        page.field(QStringLiteral("Identyfikator podatkowy NIP płatnika"), form.p_nip);
        page.field(QStringLiteral("Nazwa pełna / nazwisko, pierwsze imię"),
                   joinNonEmpty({form.p_nazwa, form.p_nazwisko, form.p_imie}));
        page.field(QStringLiteral("Adres siedziby / zamieszkania"),
                   joinNonEmpty({form.p_kraj, form.p_wojew, form.p_powiat, form.p_gmina}, QStringLiteral(", ")) +
                       QStringLiteral("; ") +
                       joinNonEmpty({form.p_ulica, form.p_dom + (form.p_lok.isEmpty() ? QString() : QLatin1Char('/') + form.p_lok),
                                     form.p_kodp, form.p_miasto, form.p_poczta}));
        page.heading(QStringLiteral("C. DANE IDENTYFIKACYJNE I ADRES ZAMIESZKANIA PODATNIKA"));
        page.field(QStringLiteral("Identyfikator podatkowy NIP / numer PESEL"), joinNonEmpty({form.nip, form.pesel}, QStringLiteral(" / ")));
        page.field(QStringLiteral("Nazwisko, pierwsze imię, data urodzenia"),
                   joinNonEmpty({form.nazwisko, form.imie, form.dataUr}, QStringLiteral(", ")));
        page.field(QStringLiteral("Adres zamieszkania"),
                   joinNonEmpty({form.kodPoczt, form.miasto, form.adres,
                                 form.adresD + (form.adresM.isEmpty() ? QString() : QLatin1Char('/') + form.adresM)}));
        page.field(QStringLiteral("Gmina"), QString(form.pr_gm).replace(u'_', u' '));
        page.heading(QStringLiteral("D. KOSZTY UZYSKANIA PRZYCHODU"));
        // The clamp keeps the index inside kCosts: a koszt of 0 prints the first text, 9 the
        // fourth.
        page.line(QString::fromUtf8(kCosts[std::clamp(form.koszt, 1, 4) - 1]));
    }
    // Starts empty on each page, so section E gets its heading again on the second, there marked
    // as continued.
    const char* section = "";
    for (const BoxPlace& place : kPlaces) {
        // The split goes by the key, not the printed number, so a box stays on the same page in
        // every version.
        const bool onSecond = place.box >= 60;
        if (onSecond != second)
            continue;
        const int number = formNumber(place.box, version);
        // Skipped before the heading is considered, so a section with no box in this version gets
        // no heading either.
        if (number == 0)
            continue;
        if (QLatin1String(section) != QLatin1String(place.section)) {
            section = place.section;
            for (const auto& s : kSections)
                if (QLatin1String(s[0]) == QLatin1String(section))
                    page.heading(QString::fromUtf8(s[1]) + (second && section[0] == 'E' ? QStringLiteral(" (cd.)") : QString()));
        }
        // A box without an entry in the form is still printed, as 0,00.
        const auto it = form.boxes.find(place.box);
        page.box(QString::fromUtf8(place.what), number, pit11Amount(it == form.boxes.end() ? 0.0 : it->second));
    }
    if (second) {
        page.heading(QStringLiteral("H. INFORMACJA O PRZEKAZANIU PIT-R"));
        page.line(form.pitr == 1 ? QStringLiteral("1 - TAK") : QStringLiteral("2 - NIE"));
    }
    page.footer(QStringLiteral("PIT-11 (%1)   %2 / 2").arg(version).arg(second ? 2 : 1));
}

bool begin(QPainter& painter, QPrinter& printer)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    return painter.begin(&printer);
}

// The printable area moved to start at 0,0, because a QPrinter outside full-page mode already puts
// the painter's origin at the corner of that area. Left untranslated, the margins would count
// twice.
QRectF area(QPrinter& printer)
{
    return printer.pageLayout().paintRectPixels(printer.resolution()).translated(
        -printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
}

} // namespace

QString pit11Amount(double value)
{
    QString text = decimalText(value, 2);
    // The sign is set aside while grouping. With it, -100 would count as four characters and come
    // out as "- 100".
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString whole = text.left(point);
    // Works from the right, so earlier insertions do not shift later positions: "1234567" gets a
    // space at 4, then at 1, giving "1 234 567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u' ');
    return (negative ? QStringLiteral("-") : QString()) + whole + QLatin1Char(',') + text.mid(point + 1);
}

bool printPit11(QPrinter& printer, const Pit11Form& form)
{
    QPainter painter;
    if (!begin(painter, printer))
        return false;
    drawPage(painter, area(printer), form, false);
    printer.newPage();
    drawPage(painter, area(printer), form, true);
    return painter.end();
}

bool printPit11Page(QPrinter& printer, const Pit11Form& form, bool second)
{
    QPainter painter;
    if (!begin(painter, printer))
        return false;
    // The footer follows `second`, so the second page printed alone still reads 2 / 2.
    drawPage(painter, area(printer), form, second);
    return painter.end();
}

bool printPit11List(QPrinter& printer, int year, const std::vector<Pit11ListRow>& rows)
{
    QPainter painter;
    if (!begin(painter, printer))
        return false;
    const QRectF a = area(printer);
    QFont f = painter.font();
    f.setPointSizeF(9);
    painter.setFont(f);
    const double h = QFontMetricsF(f, painter.device()).height() * 1.4;
    int page = 1;
    double y = 0;
    // Draws the title, column captions and page number, and leaves y at the first row. It reads
    // `page` by reference, so the counter must be raised before the call.
    auto header = [&] {
        QFont t = f;
        t.setBold(true);
        t.setPointSizeF(12);
        painter.setFont(t);
        painter.drawText(QRectF(a.left(), a.top(), a.width(), h * 1.5), Qt::AlignCenter,
                         QStringLiteral("Lista osób do informacji PIT-11 za rok %1").arg(year));
        painter.setFont(f);
        y = a.top() + h * 2;
        // Shares of the width, adding up to 1. The rows below repeat them and must match, or cells
        // and captions would not line up.
        const double cols[] = {0.06, 0.34, 0.44, 0.16};
        const char* caps[] = {"Lp.", "Imię i nazwisko", "Adres", "NIP"};
        double x = a.left();
        for (int i = 0; i < 4; ++i) {
            const QRectF r(x, y, a.width() * cols[i], h);
            painter.drawRect(r);
            painter.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf8(caps[i]));
            x += r.width();
        }
        y += h;
        painter.drawText(QRectF(a.left(), a.bottom() - h, a.width(), h), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("strona %1").arg(page));
    };
    header();
    int n = 0;
    for (const Pit11ListRow& row : rows) {
        // Keeps rows clear of the page number, which takes the last h of the page. With h 10 and a
        // bottom of 1000, a row may end at 985 at the latest, while the number starts at 990.
        if (y + h > a.bottom() - h * 1.5) {
            printer.newPage();
            ++page;
            header();
        }
        const double cols[] = {0.06, 0.34, 0.44, 0.16};
        // The ordinal runs on across pages, as n is not reset by header().
        const QString texts[] = {QString::number(++n) + QLatin1Char('.'), row.name, row.address, row.nip};
        double x = a.left();
        for (int i = 0; i < 4; ++i) {
            const QRectF r(x, y, a.width() * cols[i], h);
            painter.drawRect(r);
            painter.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, texts[i]);
            x += r.width();
        }
        y += h;
    }
    return painter.end();
}

} // namespace zep::payroll
