/*
 * Turns receipt lines into one tagged command text, hands it to an external fiscal-printer program
 * through a file and reads the answer from that same file. fiscalise drives the sequence and
 * fiscalCommand builds the text: lines are merged per VAT code where needed, priced with VAT,
 * reduced by the advance and written out in grosze. Nothing touches the disk until the command has
 * been built, so a refused rate or an empty receipt ends early. Settings come from the public
 * variables at each call, and no state is kept between calls. The checksum helpers stand apart
 * from this path.
 */
#include "shared/lib/fiscal.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/program_runner.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <map>

namespace zep {

QString del_znak(const QString& text, QChar ch)
{
    QString out = text;
    out.remove(ch);
    return out;
}

std::int64_t numxor(std::int64_t a, std::int64_t b)
{
    return a ^ b;
}

QString btoh(std::int64_t byte)
{
    if (byte < 0 || byte > 255)
        return QStringLiteral("  ");
    // The number formatter gives lower-case digits padded with a zero, so 10 becomes "0a" and then
    // "0A".
    return QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
}

QString cnv_fisk(const QString& line)
{
    std::int64_t sum = 255;
    // The cast keeps bytes above 127 positive. A sign-extended byte would make the sum negative,
    // and btoh would then give two blanks. For "abc" the sum runs 255, 158, 252, 159, which is 9F.
    for (const char b : cp1250Bytes(line))
        sum = numxor(sum, static_cast<unsigned char>(b));
    return line + btoh(sum);
}

namespace {

const QString kTitle = QStringLiteral("Nic z tego...");

// The setting that holds the printer's letter for a VAT code: the two negative codes have names of
// their own, and any other code is appended to the prefix, so 23 reads `fisk_ks23`.
QString rateLetter(int code)
{
    if (code == -1)
        return textOr(QStringLiteral("fisk_kszw"));
    if (code == -2)
        return textOr(QStringLiteral("fisk_ksnp"));
    return textOr(QStringLiteral("fisk_ks") + QString::number(code));
}

} // namespace

std::vector<ReceiptLine> groupByRate(const std::vector<ReceiptLine>& lines, const QString& description)
{
    // The map's key order is the order of the result. Keys are compared as text, where a blank
    // sorts before a minus and a minus before digits, so codes 23, -1 and 8 come out as 8, -1, 23.
    std::map<QString, ReceiptLine> byKey;
    for (const ReceiptLine& l : lines) {
        const QString key = str(l.vatCode, 2);
        auto [it, fresh] = byKey.try_emplace(key);
        if (fresh) {
            it->second.vatCode = l.vatCode;
            it->second.quantity = 1;
            // The cut comes after the dots are added, so a long description loses them first.
            it->second.description =
                ((l.vatCode == 0 ? QStringLiteral("0-") : QString()) + description + QStringLiteral("....")).left(40);
        }
        // The quantity is folded into the amount, which is why the merged line has quantity 1.
        // Rounding after each addition keeps binary fractions from building up: 2 x 10.50 and 1 x
        // 3.00 give 21.00, then 24.00.
        it->second.unitAmount = roundDecimal(it->second.unitAmount + l.quantity * l.unitAmount, 2);
    }
    std::vector<ReceiptLine> merged;
    for (auto& [key, line] : byKey)
        merged.push_back(line);
    return merged;
}

// The line limit is exclusive: with the default, 150 lines still print singly and 151 are merged.
// Merging on a negative amount sets it off against the other lines of its code.
bool groupsByRate(const std::vector<ReceiptLine>& lines, double advance)
{
    const bool anyNegative =
        std::any_of(lines.begin(), lines.end(), [](const ReceiptLine& l) { return l.unitAmount < 0; });
    return numberOr(QStringLiteral("fisk_zbi")) == 1
        || static_cast<double>(lines.size()) > numberOr(QStringLiteral("fisk_il_zb"), 150) || advance != 0
        || anyNegative;
}

// `codes` must run parallel to `values`, which is changed in place. The caller uses the returned
// indexes to mark the reduced lines.
std::vector<std::size_t> takeAdvance(std::vector<double>& values, const std::vector<int>& codes, int mainRate,
                                     double advance)
{
    std::vector<std::size_t> reduced;
    if (advance == 0)
        return reduced;
    // The size of the list stands for "no line chosen yet", so the second search runs only when
    // the first found nothing. Both ask for a value strictly above the advance, so a chosen line
    // never drops to zero.
    std::size_t pick = values.size();
    for (std::size_t i = 0; i < values.size() && pick == values.size(); ++i)
        if (codes[i] == mainRate && values[i] > advance)
            pick = i;
    for (std::size_t i = 0; i < values.size() && pick == values.size(); ++i)
        if (values[i] > advance)
            pick = i;
    if (pick < values.size()) {
        values[pick] = roundDecimal(values[pick] - advance, 2);
        reduced.push_back(pick);
        return reduced;
    }
    double left = advance;
    // With values 100 and 50 and an advance of 120, the first line drops to 0, 20 is left, and the
    // second drops to 30; both indexes are returned. Zero and negative values are passed over
    // unchanged.
    for (std::size_t i = 0; i < values.size() && left > 0; ++i) {
        const double take = std::min(left, values[i]);
        if (take <= 0)
            continue;
        values[i] = roundDecimal(values[i] - take, 2);
        left = roundDecimal(left - take, 2);
        reduced.push_back(i);
    }
    return reduced;
}

namespace {

QString quantityText(double q)
{
    return decimalText(q, 1);
}

} // namespace

FiscalCommand fiscalCommand(const std::vector<ReceiptLine>& input, const FiscalReceipt& receipt)
{
    FiscalCommand cmd;
    // This description is a command in itself: it goes out as the whole text, and the receipt
    // lines are ignored.
    if (receipt.description == QStringLiteral("3LINIE")) {
        cmd.text = QStringLiteral("3LINIE");
        return cmd;
    }
    const double advance = receipt.advance;
    const bool merge = groupsByRate(input, advance);
    std::vector<ReceiptLine> lines = merge ? groupByRate(input, receipt.description) : input;

    double total = 0;
    for (const ReceiptLine& l : lines)
        total += l.quantity * l.unitAmount;
    total = roundDecimal(total, 2);
    // A total equal to the advance also leaves nothing to print, while a zero total without an
    // advance still goes on to be sent.
    if ((advance != 0 && total <= advance) || total < 0) {
        cmd.outcome = FiscalCommand::Outcome::NothingToPrint;
        return cmd;
    }

    const bool digitRates = textOr(QStringLiteral("fisk_tpd")).trimmed() == QStringLiteral("P");
    const int width = static_cast<int>(numberOr(QStringLiteral("fisk_line"), 40));
    const int mainRate = static_cast<int>(numberOr(QStringLiteral("glob_vat_a"), 23));

    struct Priced {
        QString letter;
        double gross = 0;
        QString description;
    };
    std::vector<Priced> priced;
    for (const ReceiptLine& l : lines) {
        const QString letter = rateLetter(l.vatCode).trimmed().toUpper();
        // One code without a single letter from A to G refuses the whole receipt, so no partial
        // command text is ever returned.
        if (letter.size() != 1 || letter[0] < u'A' || letter[0] > u'G') {
            cmd.outcome = FiscalCommand::Outcome::Refused;
            cmd.error = QStringLiteral("Niedopuszczalny kod stawki: (") + letter + QStringLiteral(")");
            return cmd;
        }
        Priced p;
        // Under protocol "P" the rate goes out as a digit, A as 0 through G as 6.
        p.letter = digitRates ? QString::number(letter[0].unicode() - u'A') : letter;
        const double net = l.quantity * l.unitAmount;
        // Gross prices and codes of zero or below get no VAT on top. Otherwise a net 100.00 at
        // code 23 becomes 123.00.
        p.gross = receipt.priceKind == QStringLiteral("B") || l.vatCode <= 0
            ? roundDecimal(net, 2)
            : roundDecimal(net * (100.0 + l.vatCode) / 100.0, 2);
        p.description = l.description;
        priced.push_back(p);
    }

    std::vector<double> values;
    std::vector<int> codes;
    // `priced` was filled in the order of `lines`, so one index serves both lists and the values
    // handed to takeAdvance.
    for (std::size_t i = 0; i < priced.size(); ++i) {
        values.push_back(priced[i].gross);
        codes.push_back(lines[i].vatCode);
    }
    for (const std::size_t i : takeAdvance(values, codes, mainRate, advance)) {
        priced[i].gross = values[i];
        QString d = priced[i].description.leftJustified(40, u' ');
        // Padding to 40 first guarantees that positions 32 to 39 exist; the eight-character mark
        // takes them over, whatever text stood there.
        d.replace(32, 8, QStringLiteral("-zalicz."));
        priced[i].description = d;
    }

    QString text;
    for (std::size_t i = 0; i < priced.size(); ++i) {
        QString d = priced[i].description;
        // The at sign opens every tag of the command text, so one left in a description would be
        // read as the start of a field.
        d.remove(u'@');
        d.remove(u'"');
        d = cnv_pl(d.trimmed(), QStringLiteral("W"), QStringLiteral("N"));
        if (lines[i].quantity != 1)
            d += QStringLiteral(" x") + quantityText(lines[i].quantity);
        // The quantity is already part of the text here, so both share the width. The padding is
        // trimmed off again below; only the cut has a lasting effect.
        d = d.leftJustified(width, u' ', true);
        // Rounding rather than truncating matters: 1.15 * 100 is slightly below 115 in binary and
        // would lose a grosz.
        const auto grosze = static_cast<long long>(std::llround(priced[i].gross * 100));
        text += QStringLiteral("@BEG@OPS") + d.trimmed() + QStringLiteral("@BRT") + QString::number(grosze)
            + QStringLiteral("@VAT") + priced[i].letter + QStringLiteral("@END");
    }
    text += QStringLiteral("@BEG@FRM") + receipt.paymentForm + QStringLiteral("@END");
    if (!receipt.note1.isEmpty())
        text += QStringLiteral("@BEG@UW1") + receipt.note1 + QStringLiteral("@END");
    if (!receipt.note2.isEmpty())
        text += QStringLiteral("@BEG@UW2") + receipt.note2 + QStringLiteral("@END");
    cmd.text = text;
    return cmd;
}

bool fiscalise(const std::vector<ReceiptLine>& lines, const FiscalReceipt& given)
{
    FiscalReceipt receipt = given;
    receipt.note1 = receipt.description;
    receipt.note2 = textOr(QStringLiteral("has_imie")).trimmed().left(1) + QStringLiteral(".")
        + textOr(QStringLiteral("has_nazwisko")).trimmed().left(1);

    const FiscalCommand cmd = fiscalCommand(lines, receipt);
    // Counts as success for the caller and shows no message.
    if (cmd.outcome == FiscalCommand::Outcome::NothingToPrint)
        return true;
    if (cmd.outcome == FiscalCommand::Outcome::Refused) {
        dialogs().message(cmd.error, kTitle, 0, 4000);
        return false;
    }

    const QString programFolder = localPath(textOr(QStringLiteral("fisk_prg")));
    const QString program = findFile(programFolder, QStringLiteral("fisk_wox.exe"));
    if (program.isEmpty() || !QFileInfo(program).isFile()) {
        dialogs().message(QStringLiteral("Brak programu komunikacyjnego FISK_WOX - fiskalizacja niemożliwa..."),
                          kTitle, 0, 4000);
        return false;
    }

    const QString userFolder = textOr(QStringLiteral("has_folder"));
    const QString prac = textOr(QStringLiteral("has_prac")).trimmed();
    const int seconds = QTime(0, 0).secsTo(QTime::currentTime());
    // The name joins the user's number with the last four digits of the seconds since midnight:
    // user 12 at 10:00:00 (36000 seconds) gives PAR_0000126000.FSK.
    const QString name = QStringLiteral("PAR_") + strzero(val(prac.right(4)), 6) + str(seconds, 10).right(4).trimmed()
        + QStringLiteral(".FSK");
    const QString commandFile = QDir(localPath(userFolder)).filePath(name);
    qint64 written = -1;
    {
        // The inner block closes the file, and so flushes it, before the other program opens it.
        QFile f(commandFile);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            written = f.write(cp1250Bytes(cmd.text));
    }
    // Six bytes is the length of "3LINIE", the shortest text a command can have. The initial -1
    // covers a file that would not open.
    if (written < 6 || !QFileInfo::exists(commandFile)) {
        QFile::remove(commandFile);
        dialogs().message(QStringLiteral("Brak dostępu do foldera: ") + userFolder
                              + QStringLiteral(" - fiskalizacja niemożliwa..."),
                          kTitle, 0, 4000);
        return false;
    }

    // The arguments as the communication program expects them, each one its own argument.
    QStringList args{textOr(QStringLiteral("fisk_tpd"))};
    // A non-zero port number selects the serial connection, and zero the network address and port.
    // The command file comes last either way.
    const double com = numberOr(QStringLiteral("fisk_com"));
    if (com != 0)
        args << QStringLiteral("COM") << QString::number(com, 'f', 0);
    else
        args << textOr(QStringLiteral("fisk_ip")) << textOr(QStringLiteral("fisk_port"));
    args << commandFile;
    // The result is judged by the file alone, which is read straight afterwards, so the run must
    // have finished by the time this returns.
    programRunner().run(program, args);

    QString answer;
    {
        QFile f(commandFile);
        if (f.open(QIODevice::ReadOnly))
            answer = cp1250Text(f.readAll());
    }
    QFile::remove(commandFile);
    // An untouched file still begins with the command text and an unreadable one gives an empty
    // answer, so both count as failure.
    if (!answer.startsWith(QStringLiteral("GOTOWE"))) {
        dialogs().message(QStringLiteral("Fiskalizacja nie powiodła się...\n") + answer, QStringLiteral("Hm..."), 0,
                          4000);
        return false;
    }
    return true;
}

} // namespace zep
