#include "payroll/ui/report_print.h"

#include "payroll/ui/pit11_print.h"

#include <QDir>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPen>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <algorithm>
#include <map>
#include <utility>

namespace zep::payroll {

namespace {

// How far a text too wide for its cell is narrowed before the rest is cut.
constexpr double kNarrowest = 0.6;

} // namespace

bool printReport(QPrinter& printer, const Report& report, int* cut)
{
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(report.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QRectF a(0, 0, page.width(), page.height());
    double total = 0;
    for (const ReportColumn& c : report.columns)
        total += c.width;
    if (total <= 0)
        total = 1;

    QFont base = painter.font();
    base.setPointSizeF(report.pointSize);
    const double h = QFontMetricsF(base, painter.device()).height() * 1.4;
    const double pad = printer.resolution() / 8.0;
    if (cut)
        *cut = 0;
    QPen pen = painter.pen();
    pen.setWidthF(printer.resolution() / 150.0);
    painter.setPen(pen);
    int pageNo = 1;
    double y = 0;
    // A row of cells, each text on one line centred in the row's height; the texts are set by
    // their baseline, which spares the layout of a text in a rectangle for each cell.
    // The width of a text: of an amount (digits, blanks, commas, points, minus: no pair of them
    // is kerned) from the advances of its characters, measured once for each font.
    std::map<QString, std::map<char16_t, double>> advances;
    auto widthOf = [&](const QString& text, std::map<char16_t, double>& known, const QFontMetricsF& metrics) {
        double width = 0;
        for (QChar c : text) {
            if (!c.isDigit() && c != u' ' && c != u',' && c != u'.' && c != u'-')
                return metrics.horizontalAdvance(text);
            auto [at, fresh] = known.try_emplace(c.unicode());
            if (fresh)
                at->second = metrics.horizontalAdvance(c);
            width += at->second;
        }
        return width;
    };
    auto drawRow = [&](const QStringList& cells, const QFont& font, double height, bool frame) {
        painter.setFont(font);
        const QFontMetricsF metrics(font, painter.device());
        std::map<char16_t, double>& known = advances[font.key()];
        const double baseline = y + (height - metrics.height()) / 2 + metrics.ascent();
        double x = a.left();
        for (std::size_t i = 0; i < report.columns.size(); ++i) {
            const QRectF r(x, y, a.width() * report.columns[i].width / total, height);
            if (frame)
                painter.drawRect(r);
            const QString text = i < std::size_t(cells.size()) ? cells[qsizetype(i)] : QString();
            if (!text.isEmpty()) {
                const QRectF inner = r.adjusted(pad, 0, -pad, 0);
                const double width = widthOf(text, known, metrics);
                // A text wider than its cell takes the cell's padding and is drawn narrower,
                // down to kNarrowest of its width; what even that does not hold is cut at the
                // cell's edges.
                if (width <= inner.width()) {
                    const QPointF at(report.columns[i].right ? inner.right() - width : inner.left(), baseline);
                    painter.drawText(at, text);
                } else {
                    const double margin = printer.resolution() / 72.0;
                    const double room = r.width() - 2 * margin;
                    const double squeeze = std::clamp(room / width, kNarrowest, 1.0);
                    const double drawn = width * squeeze;
                    const double left = report.columns[i].right ? r.right() - margin - drawn : r.left() + margin;
                    painter.save();
                    painter.setClipRect(r.adjusted(margin, 0, -margin, 0), Qt::IntersectClip);
                    painter.translate(left, baseline);
                    painter.scale(squeeze, 1);
                    painter.drawText(QPointF(0, 0), text);
                    painter.restore();
                    if (cut && drawn > room)
                        ++*cut;
                }
            }
            x += r.width();
        }
        y += height;
    };
    auto header = [&] {
        QFont t = base;
        t.setBold(true);
        t.setPointSizeF(12);
        painter.setFont(t);
        const double th = QFontMetricsF(t, painter.device()).height() * 1.4;
        painter.drawText(QRectF(a.left(), a.top(), a.width(), th), Qt::AlignCenter, report.title);
        y = a.top() + th;
        painter.setFont(base);
        for (const QString& line : report.heading) {
            painter.drawText(QRectF(a.left(), y, a.width(), h), Qt::AlignCenter, line);
            y += h;
        }
        y += h * 0.5;
        QStringList caps;
        for (const ReportColumn& c : report.columns)
            caps << c.caption;
        QFont b = base;
        b.setBold(true);
        drawRow(caps, b, h, true);
        painter.setFont(base);
        painter.drawText(QRectF(a.left(), a.bottom() - h, a.width(), h), Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("strona %1").arg(pageNo));
    };
    // The lines' fonts and heights, made once for each weight and size.
    struct LineFont {
        QFont font;
        double height;
    };
    std::map<std::pair<bool, double>, LineFont> fonts;
    auto lineFont = [&](const ReportLine& line) -> const LineFont& {
        auto [at, fresh] = fonts.try_emplace({line.bold, line.pointSize});
        if (fresh) {
            at->second.font = base;
            at->second.font.setBold(line.bold);
            at->second.font.setPointSizeF(line.pointSize);
            at->second.height = std::max(h, QFontMetricsF(at->second.font, painter.device()).height() * 1.4);
        }
        return at->second;
    };
    header();
    for (const ReportLine& line : report.lines) {
        const LineFont& f = lineFont(line);
        if (y + f.height > a.bottom() - h * 1.5) {
            printer.newPage();
            ++pageNo;
            header();
        }
        drawRow(line.cells, f.font, f.height, false);
    }
    return painter.end();
}

PrintRoute& reportPrintRoute()
{
    static PrintRoute route = [](const std::function<void(QPrinter&)>& draw) {
        QPrinter printer(QPrinter::HighResolution);
        QPrintPreviewDialog preview(&printer);
        QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                         [&draw](QPrinter* p) { draw(*p); });
        preview.exec();
    };
    return route;
}

void printAlongRoute(const Report& report)
{
    const QString current = QDir::currentPath();
    reportPrintRoute()([&report](QPrinter& printer) { printReport(printer, report); });
    QDir::setCurrent(current);
}

QString reportAmount(double value)
{
    return pit11Amount(value);
}

} // namespace zep::payroll
