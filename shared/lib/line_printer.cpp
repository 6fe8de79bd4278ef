/*
 * Prints reports line by line to a text file, the system printer or a printer port, with control
 * sequences for the configured printer language. A run starts with sprawdz_druk, which loads the
 * controls and picks the target; ldr, dr_liczba and firm_nagl then add content, and stop_druk
 * delivers it and clears the state. All of them share one output and one set of controls for the
 * whole program, so only one run can be open at a time. Text for the file and the system printer
 * is gathered until the end, while a port gets each line as it is ended.
 */
#include "shared/lib/line_printer.h"

#include "shared/lib/conv.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <memory>

namespace zep {
namespace {

const QString kEsc = QString(QChar(27));

// `lineStarted` tells an empty line that was printed from no line at all, which the current line's
// length cannot show. The port is owned here, so resetting the structure also closes it.
struct Output {
    enum class Target { None, ReportFile, SystemPrinter, Port } target = Target::None;
    QByteArray text;        // everything ended so far (report file, system printer)
    QByteArray currentLine; // the line not yet ended
    bool lineStarted = false;
    std::unique_ptr<QFile> port;
};

Output& output()
{
    static Output out;
    return out;
}

PrinterControls& controls()
{
    static PrinterControls c;
    return c;
}

QString reportPath()
{
    return QDir::current().filePath(QStringLiteral("RAPORT.TXT"));
}

// Without a target the bytes are gathered too, and stop_druk then drops them.
void emitBytes(const QByteArray& bytes)
{
    Output& out = output();
    if (out.target == Output::Target::Port && out.port)
        out.port->write(bytes);
    else
        out.text += bytes;
}

void endCurrentLine()
{
    Output& out = output();
    emitBytes(out.currentLine + "\r\n");
    out.currentLine.clear();
}

} // namespace

// An unknown language yields controls with nothing set. "P" and "H" share the PCL sequences, but
// only "P" gets scaling and landscape; "E" gets the ESC/P ones.
PrinterControls printerControlsFor(const QString& language, const QString& symbolSet)
{
    PrinterControls c;
    const QString lang = language.trimmed().toUpper();
    if (lang == QStringLiteral("P") || lang == QStringLiteral("H")) {
        const bool scaling = lang == QStringLiteral("P");
        if (scaling) {
            c.scl1 = kEsc + QStringLiteral("&k6W");
            c.scl0 = kEsc + QStringLiteral("&k5W");
            c.land1 = kEsc + QStringLiteral("&l1O");
            c.land0 = kEsc + QStringLiteral("&l0O");
        }
        c.nlq1 = kEsc + QStringLiteral("(s2Q");
        c.nlq0 = kEsc + QStringLiteral("(s0Q");
        c.n1 = kEsc + QStringLiteral("(s3B");
        c.n0 = kEsc + QStringLiteral("(s0B");
        c.und1 = kEsc + QStringLiteral("&d1D");
        c.und0 = kEsc + QStringLiteral("&d@");
        // The lambda reads `c` by reference, so `scl0` has to be set before the first call. Each
        // pitch therefore begins by switching scaling off, and for "H" that part adds nothing.
        const auto pitch = [&](const QString& p) {
            return c.scl0 + kEsc + QStringLiteral("&k5W") + kEsc + QStringLiteral("(") + symbolSet + kEsc
                + QStringLiteral("(s0p") + p + QStringLiteral("h12v0b3T");
        };
        c.p5 = pitch(QStringLiteral("06"));
        c.p10 = pitch(QStringLiteral("10"));
        c.p12 = pitch(QStringLiteral("12"));
        c.p15 = pitch(QStringLiteral("16.67"));
        c.p20 = pitch(QStringLiteral("20"));
        c.wysuw = QString(QChar(12));
    } else if (lang == QStringLiteral("E")) {
        const QString dc2(QChar(18));
        const QString si(QChar(15));
        c.nlq1 = kEsc + QStringLiteral("x1") + kEsc + QStringLiteral("E");
        c.nlq0 = kEsc + QStringLiteral("x0") + kEsc + QStringLiteral("F");
        c.n1 = kEsc + QStringLiteral("E") + kEsc + QStringLiteral("G");
        c.n0 = kEsc + QStringLiteral("F") + kEsc + QStringLiteral("H");
        c.und1 = kEsc + QStringLiteral("-1");
        c.und0 = kEsc + QStringLiteral("-0");
        // The other pitches are built on this one, so it must come before them. It first cancels
        // condensed and double-width print, so that a pitch does not inherit the previous one's
        // mode.
        c.p10 = dc2 + kEsc + QStringLiteral("P") + kEsc + QStringLiteral("W0");
        // Ten characters per inch at double width gives five.
        c.p5 = dc2 + kEsc + QStringLiteral("P") + kEsc + QStringLiteral("W1");
        c.p12 = c.p10 + kEsc + QStringLiteral("M");
        c.p15 = c.p10 + si;
        // Condensed print on top of twelve characters per inch gives about twenty.
        c.p20 = c.p10 + kEsc + QStringLiteral("M") + si;
        c.wysuw = QString(QChar(12));
    }
    return c;
}

const PrinterControls& printerControls()
{
    return controls();
}

LinePrinterHooks& linePrinterHooks()
{
    static LinePrinterHooks hooks;
    return hooks;
}

// Call this before printing: the controls are read afresh, and whatever an unfinished run had
// gathered is discarded. The parameter is not used. False means the chosen target cannot be
// printed to.
bool sprawdz_druk(const QString&)
{
    controls() = printerControlsFor(textOr(QStringLiteral("pri_prt")), textOr(QStringLiteral("PRI_PAG")));
    Output& out = output();
    out = Output{};
    const QString where = textOr(QStringLiteral("pri_prn"), QStringLiteral("W")).trimmed().toUpper();
    if (where == QStringLiteral("0")) {
        out.target = Output::Target::ReportFile;
        return true;
    }
    if (where == QStringLiteral("W")) {
        out.target = Output::Target::SystemPrinter;
        // The target stays selected even without a print hook; only the result tells the caller
        // that nothing can print.
        return static_cast<bool>(linePrinterHooks().printText);
    }
    bool ok = false;
    const int port = where.toInt(&ok);
    if (!ok || port < 1)
        return false;
    // Ports are numbered from 1 in the setting and from 0 by the system, so "1" opens /dev/lp0.
    out.port = std::make_unique<QFile>(QStringLiteral("/dev/lp%1").arg(port - 1));
    if (!out.port->open(QIODevice::WriteOnly)) {
        out.port.reset();
        return false;
    }
    out.target = Output::Target::Port;
    return true;
}

// Delivery takes place here for the file and the system printer, so a run that never reaches this
// call leaves no output there.
void stop_druk()
{
    Output& out = output();
    // For the report file the last line is always still open at this point, and an empty one
    // counts as well.
    if (out.lineStarted || !out.currentLine.isEmpty())
        endCurrentLine();
    switch (out.target) {
    case Output::Target::ReportFile: {
        // The new report replaces the old one only on commit, so a failed write leaves the
        // previous file in place, and the viewer is opened only after success.
        QSaveFile f(reportPath());
        if (f.open(QIODevice::WriteOnly)) {
            f.write(out.text);
            if (f.commit() && linePrinterHooks().showTextFile)
                linePrinterHooks().showTextFile(reportPath());
        }
        break;
    }
    case Output::Target::SystemPrinter:
        if (linePrinterHooks().printText && !out.text.isEmpty())
            linePrinterHooks().printText(out.text);
        break;
    case Output::Target::Port:
        if (out.port)
            out.port->flush();
        break;
    case Output::Target::None:
        break;
    }
    // Closes the port and makes the next run start empty. The controls stay as they are until the
    // next sprawdz_druk.
    out = Output{};
}

// When `fisk_ek` is declared and true, the line is appended to the public variable `glob_line` and
// no target receives it.
void ldr(const QString& line)
{
    const QString page = textOr(QStringLiteral("pd_tppl"), QStringLiteral("L"));
    const QByteArray bytes = cnv_pl(cp1250Bytes(line), QStringLiteral("W"), page);
    if (pub().declared(QStringLiteral("fisk_ek")) && pub().logical(QStringLiteral("fisk_ek"))) {
        pub().set(QStringLiteral("glob_line"),
                  textOr(QStringLiteral("glob_line")) + cp1250Text(bytes) + QStringLiteral("\r\n"));
        return;
    }
    Output& out = output();
    if (out.target == Output::Target::ReportFile) {
        // The report file takes each line as a new line: it stays the current line, so a
        // number printed after it lands on it.
        if (out.lineStarted)
            endCurrentLine();
        out.currentLine = bytes;
        out.lineStarted = true;
        return;
    }
    // Anything already waiting, such as a number or the closing controls of firm_nagl, goes out in
    // front of this line.
    out.currentLine += bytes;
    endCurrentLine();
}

// Right-aligns the number so that its last character stands at `column`, counted from 0. Positions
// are bytes of the current line, so control sequences in it count too.
void dr_liczba(double number, const QString& picture, int column)
{
    const QByteArray text = cp1250Bytes(transform(number, picture).trimmed());
    Output& out = output();
    // For "12.50" and column 20 the start is 16. A shorter line is padded with blanks up to there;
    // a longer one loses everything from there on. A number too wide for the column gives a
    // negative start and is simply appended.
    const qsizetype start = column - text.size() + 1;
    if (out.currentLine.size() < start)
        out.currentLine += QByteArray(start - out.currentLine.size(), ' ');
    else if (start >= 0)
        out.currentLine.truncate(start);
    out.currentLine += text;
}

// Prints the company heading and adds to the caller's line counter `ll`. The closing controls join
// the current line: in the report file they end the heading's last line, elsewhere they lead the
// next one.
void firm_nagl(int& ll)
{
    const PrinterControls& c = controls();
    const auto t = [](const char* name) { return textOr(QString::fromLatin1(name)); };
    // The bureau form needs both the switch and at least one address line that is not blank. The
    // `adf_` texts then head the page, and the `line_adr` texts name the bureau below.
    const bool office = t("line_biuro").trimmed() == QStringLiteral("1")
        && !(t("line_adr1") + t("line_adr2") + t("line_adr3")).trimmed().isEmpty();
    if (!office) {
        ldr(c.nlq1 + c.p5 + t("line_adr1") + c.p10);
        ldr(t("line_adr2"));
        ldr(t("line_adr3"));
        ll += 3;
    } else {
        ldr(c.nlq1 + c.p5 + t("adf_1") + c.p10);
        ldr(t("adf_2"));
        ldr(t("adf_3") + c.nlq0);
        ldr(c.p15 + QStringLiteral("Sporządzono w biurze rachunkowym:") + c.p10);
        ldr(c.n1 + c.p12 + t("line_adr1").trimmed() + QStringLiteral(" ") + t("line_adr2").trimmed()
            + QStringLiteral(" ") + t("line_adr3").trimmed() + c.n0);
        ll += 6;
    }
    // The closing controls go out without a line of their own.
    output().currentLine += cp1250Bytes(c.nlq0 + c.n0 + c.p10);
}

} // namespace zep
