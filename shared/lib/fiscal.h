#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The fiscal receipt handed to the suite's fiscal-printer communication program, and the
// checksum of the fiscal printer's command lines.
//
// Settings read from the public variables (the suite's sales programs supply them; a setting
// that is not declared counts as its default): `fisk_zbi`, `fisk_il_zb` (merging),
// `fisk_ks<code>`, `fisk_kszw`, `fisk_ksnp` (rate letters), `fisk_tpd` (protocol), `fisk_line`
// (description width, default 40), `fisk_prg` (folder of the communication program),
// `fisk_com`, `fisk_ip`, `fisk_port`, `glob_vat_a`, `has_folder`, `has_prac`, `has_imie`,
// `has_nazwisko`.

namespace zep {

// `text` without any `ch`, the other characters in their order.
QString del_znak(const QString& text, QChar ch);

// The bitwise exclusive or of two whole numbers.
std::int64_t numxor(std::int64_t a, std::int64_t b);

// Two upper-case hexadecimal digits for 0 to 255, two blanks outside that range.
QString btoh(std::int64_t byte);

// `line` with its checksum appended: 255 xor every code page 1250 byte of the line, as two
// hexadecimal digits ("abc" gives "abc9F").
QString cnv_fisk(const QString& line);

struct ReceiptLine {
    QString description;
    double quantity = 0;
    double unitAmount = 0;
    int vatCode = 0; // the rate in percent; -1 exempt, -2 not subject
};

struct FiscalReceipt {
    QString description;
    QString priceKind = QStringLiteral("N"); // "B": gross prices
    double advance = 0;
    QString paymentForm = QStringLiteral("6");
    QString note1; // always replaced by the description
    QString note2; // always replaced by the user's initials
};

// The lines merged one per VAT code, in the order of the code written in two characters
// (" 0" .. " 9", "-1", "-2", then two digits): each named by `description` (with "0-" in
// front for the rate 0) and "....", cut to 40 characters, quantity 1, the code's sum as the
// unit amount.
std::vector<ReceiptLine> groupByRate(const std::vector<ReceiptLine>& lines, const QString& description);
// Whether a receipt is printed one line per VAT code: always (`fisk_zbi` 1), above
// `fisk_il_zb` lines, with an advance, or with a negative unit amount.
bool groupsByRate(const std::vector<ReceiptLine>& lines, double advance);
// Takes a non-zero advance off the line values: off the first line at the main rate whose
// value exceeds it; when there is none, off the first line of any rate that does; failing
// that it is spread over the lines in order, so the customer never pays it twice. The
// indexes of the lines reduced.
std::vector<std::size_t> takeAdvance(std::vector<double>& values, const std::vector<int>& codes, int mainRate,
                                     double advance);

// The command text for the communication program, or why it cannot be built.
struct FiscalCommand {
    enum class Outcome { Send, NothingToPrint, Refused } outcome = Outcome::Send;
    QString text;
    QString error; // with Refused: the message for the user
};
FiscalCommand fiscalCommand(const std::vector<ReceiptLine>& lines, const FiscalReceipt& receipt);

// The whole receipt of `lines` (fisk_hd of the tools reads them from the public receipt
// table `tb_fisk`): builds the command text, writes it to the command file in the
// user's folder, runs the communication program (programRunner()) and reads its answer. True
// when the receipt was fiscalised or there was nothing to fiscalise; every refusal shows its
// message and gives false. The command file is erased whatever the answer.
bool fiscalise(const std::vector<ReceiptLine>& lines, const FiscalReceipt& receipt = {});

} // namespace zep
