/*
 * Turns the receipt lines in the public array `tb_fisk` into command sequences for a fiscal
 * printer and delivers them. `fisk_fak` reads the public `lp_fisk` as either a line count or a
 * special request, builds the whole sequence in `Commands`, and passes it to `deliver`, which
 * either gathers the lines for later or sends one job to the current `FiscalDevice`. `fisk_hd`
 * reads the same array but leaves the work to `fiscalise`. The caller must therefore fill
 * `tb_fisk` and `lp_fisk` first, and may find both rewritten when `fisk_fak` has grouped the
 * lines.
 */
#include "tools/fiscal_printer.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/fiscal.h"
#include "shared/lib/line_printer.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shell/declare.h"
#include "tools/text_functions.h"

#include <QDate>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <vector>

namespace zep {
namespace {

const QString kDc2(QChar(18));
const QString kEsc(QChar(27));

// Pipes the job into the system's `lp` command; the `raw` option asks for the bytes to be passed
// on without filtering. The call blocks, up to 10 seconds for the start and 60 for the end.
class SpoolerDevice final : public FiscalDevice {
public:
    bool send(const QString& printer, const QByteArray& data) override
    {
        QProcess lp;
        lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), printer, QStringLiteral("-o"), QStringLiteral("raw")});
        if (!lp.waitForStarted(10000))
            return false;
        lp.write(data);
        // `lp` reads its standard input to the end, so without closing the channel it would wait
        // for more data and the call would time out.
        lp.closeWriteChannel();
        return lp.waitForFinished(60000) && lp.exitStatus() == QProcess::NormalExit && lp.exitCode() == 0;
    }
};

// Not owned; null means the spooler.
FiscalDevice* g_device = nullptr;

// The command lines of one run.
class Commands {
public:
    void add(const QString& text, bool dc2 = false)
    {
        // Each command is framed as ESC P, text, ESC \, with DC2 in front on request: `add("0#r",
        // true)` gives DC2 ESC P 0#r ESC \.
        m_lines << (dc2 ? kDc2 : QString()) + kEsc + u'P' + cnv_fisk(text) + kEsc + u'\\';
    }
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};

QString amount(double v)
{
    return decimalText(v, 2);
}

QString plainAsc(const QString& text)
{
    return only_asc(cnv_pl(text, QStringLiteral("W"), QStringLiteral("N")).trimmed());
}

// A rate in the list reads the setting with its number, so 8 reads `fisk_ks8`, for either kind.
// The codes -1 and -2 share one letter for the "M" kind and have their own otherwise.
QString letterFor(int rate, bool mKind)
{
    static const int named[] = {19, 12, 9, 8, 7, 6, 5, 4, 3, 2, 0};
    for (int n : named)
        if (rate == n)
            return textOr(QStringLiteral("fisk_ks%1").arg(n));
    if (rate == -1 || rate == -2)
        return mKind ? textOr(QStringLiteral("fisk_ksm0"))
                     : textOr(rate == -1 ? QStringLiteral("fisk_kszw") : QStringLiteral("fisk_ksnp"));
    // Every rate not handled above ends here, 22 and 23 alike. The setting follows today's date,
    // not the rate passed or a date of the receipt.
    const bool before2011 = QDate::currentDate() < QDate(2011, 1, 1);
    if (mKind)
        return textOr(before2011 ? QStringLiteral("fisk_ksm22") : QStringLiteral("fisk_ksm23"));
    return textOr(before2011 ? QStringLiteral("fisk_ks22") : QStringLiteral("fisk_ks23"));
}

// Rows count from 1: description, quantity, unit amount, VAT code. `count` is capped at the rows
// the array has, and a missing cell or one of another type reads as 0 or an empty text.
std::vector<ReceiptLine> receiptLines(int count)
{
    std::vector<ReceiptLine> lines;
    PublicArrays& a = pubArrays();
    for (int r = 1; r <= std::min(count, a.rows(QStringLiteral("tb_fisk"))); ++r) {
        const auto cell = [&](int col) { return a.find(QStringLiteral("tb_fisk"), r, col); };
        const auto num = [&](int col) {
            const PubValue* p = cell(col);
            const double* d = p ? std::get_if<double>(p) : nullptr;
            return d ? *d : 0.0;
        };
        const PubValue* t = cell(1);
        const QString* text = t ? std::get_if<QString>(t) : nullptr;
        lines.push_back({text ? *text : QString(), num(2), num(3), static_cast<int>(num(4))});
    }
    return lines;
}

// Rows past the new ones are not cleared; `lp_fisk` tells readers where the lines end.
void storeLines(const std::vector<ReceiptLine>& lines)
{
    PublicArrays& a = pubArrays();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        a.set(QStringLiteral("tb_fisk"), r, 1, lines[i].description);
        a.set(QStringLiteral("tb_fisk"), r, 2, lines[i].quantity);
        a.set(QStringLiteral("tb_fisk"), r, 3, lines[i].unitAmount);
        a.set(QStringLiteral("tb_fisk"), r, 4, static_cast<double>(lines[i].vatCode));
    }
    pub().set(QStringLiteral("lp_fisk"), static_cast<double>(lines.size()));
}

// Sends the lines: gathered in `glob_line` while `fisk_ek` is true, else one raw job.
bool deliver(const QStringList& lines, const QString& printer)
{
    // The variable must exist and hold a logical value before it is read as one; anything else
    // means sending at once.
    const bool gather = pub().find(QStringLiteral("fisk_ek")) && std::holds_alternative<bool>(*pub().find(QStringLiteral("fisk_ek")))
        && pub().logical(QStringLiteral("fisk_ek"));
    if (gather) {
        for (const QString& l : lines)
            ldr(l);
        return true;
    }
    QByteArray job;
    // Each line is taken to code page 1250 bytes before the conversion of Polish letters and ends
    // with CR LF. All lines go out as one job, so jobs from elsewhere cannot fall between them.
    for (const QString& l : lines)
        job += cnv_pl(cp1250Bytes(l), QStringLiteral("W"), QStringLiteral("N")) + "\r\n";
    return fiscalDevice().send(printer, job);
}

} // namespace

FiscalDevice& fiscalDevice()
{
    static SpoolerDevice spooler;
    return g_device ? *g_device : spooler;
}

// The caller keeps ownership: the device must stay alive until it is replaced, and null brings the
// spooler back.
void setFiscalDevice(FiscalDevice* device)
{
    g_device = device;
}

// False when printing is switched off, no printer is named, a rate has no letter or the delivery
// fails. True does not prove that something was printed: a request with nothing to send is also a
// success.
bool fisk_fak(const QString& description, const QString& priceKind, double advance)
{
    const QString printer = textOr(QStringLiteral("fisk_d_name")).trimmed();
    if (!textOr(QStringLiteral("fisk_opc")).startsWith(u'T') || printer.isEmpty())
        return false;
    if (pub().declared(QStringLiteral("pd_tppl")))
        pub().set(QStringLiteral("pd_tppl"), QStringLiteral("N"));
    const int request = static_cast<int>(numberOr(QStringLiteral("lp_fisk")));
    Commands cmd;

    if (request == -1) {
        cmd.add(QStringLiteral("0#r"), true);
        return deliver(cmd.lines(), printer);
    }
    if (request == -2) {
        // Expects a date at each end of the description: "2024.05.01-2024.05.31" gives
        // "24;05;01;24;05;31#o".
        const auto part = [](const QString& d) { return d.mid(2, 2) + u';' + d.mid(5, 2) + u';' + d.mid(8, 2); };
        cmd.add(part(description.left(10)) + u';' + part(description.right(10)) + QStringLiteral("#o"), true);
        return deliver(cmd.lines(), printer);
    }
    if (request <= 0)
        return true;

    std::vector<ReceiptLine> lines = receiptLines(request);
    // The grouped lines replace those in `tb_fisk` even when the total then stops the receipt.
    // With an advance of 100.00 and a total of 100.00 nothing is left to print, and that counts as
    // success.
    if (groupsByRate(lines, advance)) {
        lines = groupByRate(lines, description.leftJustified(40, u' ', true));
        storeLines(lines);
        double total = 0;
        for (const ReceiptLine& l : lines)
            total += l.unitAmount;
        total = roundDecimal(total, 2);
        if ((advance != 0 && total <= advance) || total < 0)
            return true;
    }

    const bool gross = priceKind != QStringLiteral("N") && priceKind != QStringLiteral("M");
    const bool mKind = priceKind == QStringLiteral("M");
    const QString descLine = plainAsc(description);
    // Commands only collect in `cmd` until the final `deliver`, so leaving early for a missing
    // letter sends nothing.
    cmd.add(QStringLiteral("0$e"), true);
    cmd.add(QStringLiteral("0;3$h ") + u'\r' + descLine.leftJustified(40, u' ', true) + u'\r' + u' ' + u'\r');

    std::vector<double> values;
    std::vector<int> codes;
    std::vector<QString> letters;
    for (const ReceiptLine& l : lines) {
        double value = roundDecimal(l.quantity * l.unitAmount, 2);
        // Net prices get their tax here, rounded separately: 2 x 10.05 is 20.10, 23% of it is
        // 4.623, rounded to 4.62, giving 24.72. Codes of 0 and below add nothing.
        if (!gross && l.vatCode > 0)
            value = roundDecimal(value + roundDecimal(value * l.vatCode / 100.0, 2), 2);
        values.push_back(value);
        codes.push_back(l.vatCode);
        const QString letter = letterFor(l.vatCode, mKind).trimmed();
        if (letter.isEmpty()) {
            dialogs().message(QStringLiteral("Niedopuszczalny kod stawki: (") + letter + QStringLiteral(")"),
                              QStringLiteral("Nic z tego..."), 0, 4000);
            return false;
        }
        letters.push_back(letter);
    }
    std::vector<bool> advanced(lines.size(), false);
    for (const std::size_t i : takeAdvance(values, codes, static_cast<int>(numberOr(QStringLiteral("glob_vat_a"), 23)),
                                           advance))
        advanced[i] = true;

    double total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QString name = plainAsc(lines[i].description).trimmed().leftJustified(40, u' ', true);
        // The last 8 of the 40 characters hold the quantity, or the advance mark, which is also 8
        // long; a longer name loses its end.
        name.replace(32, 8, advanced[i] ? QStringLiteral("-zalicz.") : str(lines[i].quantity, 8, 2));
        // Line numbers have two digits; lines beyond 99 count on from 00.
        const QString number = strzero(static_cast<double>((i + 1) % 100), 2);
        // The quantity is sent as 1.0 with the line's value in both amounts; the real quantity
        // shows only in the name.
        cmd.add(number + QStringLiteral("$l") + name + u'\r' + QStringLiteral("x1.0").leftJustified(16, u' ') + u'\r'
                + letters[i] + u'/' + amount(values[i]) + u'/' + amount(values[i]) + u'/');
        total += values[i];
    }
    // Summed from the same values the lines carry, so the closing total agrees with them; rounding
    // removes what binary fractions leave behind.
    total = roundDecimal(total, 2);
    const QString first = textOr(QStringLiteral("has_imie")).trimmed().left(1);
    const QString last = textOr(QStringLiteral("has_nazwisko")).trimmed().left(1);
    // Three characters in every case: "J.K" for two names, "..." when both are empty.
    const QString initials = plainAsc((first + u'.' + last).leftJustified(3, u'.', true));
    if (total > 0)
        cmd.add(QStringLiteral("1;0;3$e") + initials + u'\r' + descLine + u'\r' + QString(40, u' ') + u'\r'
                + QString(40, u' ') + u'\r' + QStringLiteral("0/") + amount(total) + u'/');
    else
        cmd.add(QStringLiteral("0$e"));
    cmd.add(QStringLiteral("3$d"), true);
    return deliver(cmd.lines(), printer);
}

bool fisk_hd(const FiscalReceipt& receipt)
{
    const double count = numberOr(QStringLiteral("lp_fisk"));
    // The cap comes before the cast, because converting a huge or non-finite double to int is
    // undefined. Negative counts give 0 here, unlike in `fisk_fak`, where -1 and -2 are requests.
    const int lines = std::isfinite(count) && count > 0 ? static_cast<int>(std::min(count, 1e6)) : 0;
    // This one description is let through even without lines.
    if (lines == 0 && receipt.description != QStringLiteral("3LINIE"))
        return true; // no receipt: nothing to fiscalise
    return fiscalise(receiptLines(lines), receipt);
}

} // namespace zep
