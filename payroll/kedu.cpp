/*
 * Writes one month's ZUS declaration set into a single .KDU file, one CRLF-ended ISO 8859-2 line
 * at a time. kedu_run collects the month's context, picks the documents and drives a KeduWriter
 * through header, body and footer of each one. The two share a KeduContext: the passes over
 * persons add to its totals, and the settlement document is computed from them, so it has to come
 * last. Failed writes are counted, while values too wide and letters outside the code page are
 * thrown; either way kedu_run drops the temporary file.
 */
#include "payroll/kedu.h"

#include "payroll/declaration_tables.h"
#include "personnel/fields.h"
#include "shared/lib/calendar_month.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/rounding.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <set>

namespace zep::payroll {

using personnel::dateOf;
using personnel::numberOf;
using personnel::textOf;
using personnel::trimmedOf;

namespace {

const QString kNicZTego = QStringLiteral("Nic z tego...");
constexpr int kFourSeconds = 4000;

QString blanks(int n)
{
    return QString(n, u' ');
}

// text w: cut to w characters or padded with blanks, counted on the text as the person sees
// it; the file is XML, so "&", "<" and ">" are then written as entities.
QString text(const QString& value, int width)
{
    QString shown = value.left(width).leftJustified(width, u' ');
    // The ampersand has to go first: replaced after the other two, it would escape a second time
    // the ampersands that their entities bring in. A&B in a field of 5 is written with 9
    // characters, two of them padding.
    return shown.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// Day and month without the year, so 5 March is 0503. A missing date still fills its four
// characters.
QString day(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("ddMM")) : blanks(4);
}

bool inMonth(const QDate& date, int year, int month)
{
    return date.isValid() && date.year() == year && date.month() == month;
}

// Rounds up: 5 persons at 4 to a page give (5 + 3) / 4 = 2, and no persons give 0 pages. perPage
// must not be 0.
int pages(int persons, int perPage)
{
    return (persons + perPage - 1) / perPage;
}

} // namespace

// The field's label and the person travel as separate members because kedu_run builds its message
// from them; the fixed runtime_error text is not used there. An empty who leaves the person out of
// the message.
KeduOverflow::KeduOverflow(const QString& f, const QString& w)
    : std::runtime_error("value too wide for its field"), field(f), who(w)
{
}

KeduUnencodable::KeduUnencodable(QChar l, const QString& w)
    : std::runtime_error("a letter the file's code page cannot hold"), letter(l), who(w)
{
}

// Takes a snapshot of the plt_ variables, so a later change in them does not reach a writer built
// from it. Numbers are cut to int, except the rate plt_skw, which keeps its fraction. A component
// setting of 0 counts as not set: upd_tabs and personSum pass over it.
KeduSettings KeduSettings::fromVars(const PublicVars& v)
{
    auto n = [&v](const char* name) { return static_cast<int>(v.number(QString::fromLatin1(name))); };
    auto t = [&v](const char* name) { return v.text(QString::fromLatin1(name)); };
    KeduSettings s;
    s.er = n("plt_er");
    s.cw = n("plt_cw");
    s.uz = n("plt_uz");
    s.keu = n("plt_keu");
    s.kru = n("plt_kru");
    s.kuc = n("plt_kuc");
    s.kuz = n("plt_kuz");
    s.kep = n("plt_kep");
    s.krp = n("plt_krp");
    s.kuw = n("plt_kuw");
    s.kob = n("plt_kob");
    s.iro = n("plt_iro");
    s.kro = n("plt_kro");
    s.kwy = n("plt_kwy");
    s.ipi = n("plt_ipi");
    s.kpi = n("plt_kpi");
    s.dni = n("plt_dni");
    s.cho = n("plt_cho");
    s.wlc = n("plt_wlc");
    s.fpr = n("plt_fpr");
    s.fgs = n("plt_fgs");
    s.skw = v.number(QStringLiteral("plt_skw"));
    s.zpc = n("plt_zpc");
    s.ilrn = n("plt_ilrn");
    s.nip = t("plt_nip");
    s.regon = t("plt_regon");
    s.pesel = t("plt_pesel");
    s.dow = t("plt_dow");
    s.skrot = t("plt_skrot");
    s.wnaz = t("plt_wnaz");
    s.wim = t("plt_wim");
    s.rodz = t("plt_rodz");
    s.ur = v.date(QStringLiteral("plt_ur"));
    return s;
}

// Spaces and case are ignored, so a small z selects the closed lists. Blank or unknown text
// selects both kinds and is not an error.
KeduLists keduListsFromLetter(const QString& letter)
{
    if (letter.trimmed().toUpper() == QLatin1String("Z"))
        return KeduLists::Closed;
    if (letter.trimmed().toUpper() == QLatin1String("O"))
        return KeduLists::Open;
    return KeduLists::All;
}

// Encodes a line and adds its line end, or gives nothing when a character has no place in the code
// page. ASCII passes unchanged; for the rest the index in kUpper is the distance from 0xA0, so
// 0x0104, at index 1, becomes byte 0xA1. The control characters 0x80 to 0x9F are not in the table
// and are refused too.
std::optional<QByteArray> keduLineBytes(const QString& line)
{
    // The upper half of ISO 8859-2, from 0xA0 on.
    static constexpr char16_t kUpper[96] = {
        0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,
        0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,
        0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,
        0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,
        0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
        0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
        0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
        0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
        0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
        0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
        0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
        0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
    };
    QByteArray bytes;
    bytes.reserve(line.size() + 2);
    for (QChar ch : line) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            bytes.append(static_cast<char>(u));
            continue;
        }
        const char16_t* at = std::find(std::begin(kUpper), std::end(kUpper), u);
        if (at == std::end(kUpper))
            return std::nullopt;
        bytes.append(static_cast<char>(0xA0 + (at - std::begin(kUpper))));
    }
    bytes.append("\r\n");
    return bytes;
}

namespace {

// Finds the letter to name in the message once a whole line has failed, by encoding its characters
// one at a time.
QChar notInIso8859_2(const QString& text)
{
    for (QChar ch : text)
        if (!keduLineBytes(QString(ch)))
            return ch;
    return QChar();
}

} // namespace

// ---- The writer ----

KeduWriter::KeduWriter(store::Session& session, const KeduSettings& settings, KeduContext& context,
                       KeduLineOut out)
    : m_session(session), m_s(settings), m_c(context), m_out(std::move(out)),
      m_t(std::make_unique<DeclarationTables>(session))
{
}

// Defined here, where DeclarationTables is a complete type, because the unique_ptr member needs
// that to delete it.
KeduWriter::~KeduWriter() = default;

// Writes one line and counts it. A letter that cannot be encoded throws before the line is counted
// or written. A short write does not throw: it is counted, shown to the user and returned as
// false. The document bodies ignore that result, because kedu_run looks at failedLines() once the
// last footer is written.
bool KeduWriter::zap_line(const QString& line)
{
    const std::optional<QByteArray> encoded = keduLineBytes(line);
    if (!encoded)
        throw KeduUnencodable(notInIso8859_2(line), m_who);
    const QByteArray& bytes = *encoded;
    ++m_lines;
    if (m_out(bytes) == bytes.size())
        return true;
    ++m_failed;
    // Lines are numbered from 1, so 0 can stand for no failure yet and the first failed number is
    // kept.
    if (m_firstFailed == 0)
        m_firstFailed = m_lines;
    dialogs().message(QStringLiteral("Błąd zapisu... (error - linia)"), kNicZTego, 0, kFourSeconds);
    return false;
}

// Used for headers and footers: a failed line also spoils the block, so nagl_plik or stop_plik
// returns false and kedu_run can stop there and name the block. Nothing here sets the flag back,
// so one failure is enough.
bool KeduWriter::pisz_line(const QString& line)
{
    const bool ok = zap_line(line);
    if (!ok)
        m_blockOk = false;
    return ok;
}

// Zloty become whole grosze padded with zeros: 1234.56 in width 8 gives 00123456. The field label
// is used only when the number does not fit.
QString KeduWriter::amount(double zloty, int width, const char* field) const
{
    // Rounded again after the multiplication, since binary fractions do not scale exactly: 1.15 *
    // 100.0 comes out just below 115 and must not lose a grosz.
    const double grosze = roundDecimal(roundDecimal(zloty, 2) * 100.0, 0);
    const QString out = strzero(grosze, width);
    // Asterisks mark a number that does not fit its width; throwing keeps them out of the
    // declaration.
    if (out.contains(u'*'))
        throw KeduOverflow(QString::fromLatin1(field), m_who);
    return out;
}

// The same padding and width check without scaling, so 7 in width 3 gives 007. Callers that need
// two decimals multiply by 100 first.
QString KeduWriter::count(double value, int width, const char* field) const
{
    const QString out = strzero(roundDecimal(value, 0), width);
    if (out.contains(u'*'))
        throw KeduOverflow(QString::fromLatin1(field), m_who);
    return out;
}

// Adds to the person's table and the run's table together, so the settlement document needs no
// second pass over lists and contracts. Numbers outside 1..998 are dropped silently: callers may
// pass an unset setting of 0, and component 999 stays out of both tables.
void KeduWriter::upd_tabs(int component, double value)
{
    if (component < 1 || component > 998)
        return;
    m_tab_skp[component] += value;
    m_c.tab_kdu[component] += value;
}

// An unset setting gives 0.0, so its field is written as zeros and callers need no test of their
// own.
double KeduWriter::personSum(int setting) const
{
    return setting > 0 && setting < 1000 ? m_tab_skp[setting] : 0.0;
}

// Covers the persons handled so far, so it is complete only after lista_RNA or lista_RCA has
// finished.
double KeduWriter::runTotal(int setting) const
{
    return setting > 0 && setting < 1000 ? m_c.tab_kdu[setting] : 0.0;
}

// Opens the whole file when dok is empty or MAIN, otherwise one document: its wrapper, a blank
// header line, the identifying block and the payer's data. stop_plik with the same dok writes the
// matching end tags. After a failed line the remaining ones are still tried, and the result is
// false.
bool KeduWriter::nagl_plik(const QString& dok)
{
    m_blockOk = true;
    if (dok.isEmpty() || dok == QLatin1String("MAIN")) {
        for (const char* line : {"<!DOCTYPE KEDU PUBLIC '-//ZUS//DTD KEDU 1.0//PL'[",
                                 "<!ENTITY wersja '001.000' >",
                                 "<!ENTITY strona.kodowa 'ISO 8859-2'>", "]>", "<KEDU>",
                                 "<naglowek.KEDU>"})
            pisz_line(QString::fromLatin1(line));
        pisz_line(blanks(139));
        pisz_line(QStringLiteral("</naglowek.KEDU>"));
        return m_blockOk;
    }
    const QString name = QStringLiteral("ZUS") + dok;
    pisz_line(QLatin1Char('<') + name + QStringLiteral(".DP>"));
    pisz_line(QStringLiteral("<naglowek.DP>"));
    pisz_line(blanks(245));
    pisz_line(QStringLiteral("</naglowek.DP>"));
    pisz_line(QLatin1Char('<') + name + QLatin1Char('>'));
    // The three reports on persons share one block; they differ in its tag, in the text after the
    // identifier and in the width of the two zero fields.
    auto ident = [this](const QString& tag, const QString& first, int zeros) {
        pisz_line(QLatin1Char('<') + tag + QLatin1Char('>'));
        pisz_line(m_c.num);
        pisz_line(first);
        pisz_line(QString(zeros, u'0'));
        pisz_line(QString(zeros, u'0'));
        pisz_line(QStringLiteral("</") + tag + QLatin1Char('>'));
    };
    if (dok == QLatin1String("RNA")) {
        ident(QStringLiteral("DORNA"), QStringLiteral("00001"), 10);
    } else if (dok == QLatin1String("RCA")) {
        ident(QStringLiteral("DORCA"), QStringLiteral("00001"), 9);
    } else if (dok == QLatin1String("RSA")) {
        ident(QStringLiteral("DORSA"), QStringLiteral("001"), 8);
    } else {
        // What is left is DRA, the one other document that kedu_run asks for.
        pisz_line(QStringLiteral("<DADRA>"));
        pisz_line(QStringLiteral("3"));
        pisz_line(m_c.num);
        pisz_line(blanks(8));
        pisz_line(blanks(6));
        pisz_line(blanks(12));
        pisz_line(QStringLiteral("</DADRA>"));
    }
    opis_platnika();
    return m_blockOk;
}

// Written in each document after its identifying block. With rodz equal to 1, the values of wnaz,
// wim and ur give way to blanks of widths 31, 22 and 8, so the number of lines does not depend on
// the kind of payer.
void KeduWriter::opis_platnika()
{
    const bool firm = m_s.rodz.trimmed() == QLatin1String("1");
    pisz_line(QStringLiteral("<DIPL>"));
    pisz_line(text(cnv_nip(m_s.nip), 10));
    pisz_line(text(m_s.regon, 14));
    pisz_line(text(m_s.pesel, 11));
    // One character tells whether dow is filled. The blank is written and not left out, so the
    // next line keeps its place.
    pisz_line(m_s.dow.trimmed().isEmpty() ? QStringLiteral(" ") : QStringLiteral("1"));
    pisz_line(text(m_s.dow, 9));
    pisz_line(text(m_s.skrot, 31));
    pisz_line(firm ? blanks(31) : text(m_s.wnaz, 31));
    pisz_line(firm ? blanks(22) : text(m_s.wim, 22));
    pisz_line(firm ? blanks(8) : dat8pl(m_s.ur));
    pisz_line(QString(16, u'0'));
    pisz_line(QString(16, u'0'));
    pisz_line(QStringLiteral("00"));
    pisz_line(QStringLiteral("</DIPL>"));
}

// Ends what nagl_plik began for the same dok. For DRA it also writes the page counts of the other
// reports, which come from sum_prac and sum_chorych, so the passes over persons must be over by
// then.
bool KeduWriter::stop_plik(const QString& dok)
{
    m_blockOk = true;
    if (dok.isEmpty() || dok == QLatin1String("MAIN")) {
        pisz_line(QStringLiteral("<stopka.KEDU>"));
        pisz_line(QStringLiteral("</stopka.KEDU>"));
        pisz_line(QStringLiteral("</KEDU>"));
        return m_blockOk;
    }
    const QString name = QStringLiteral("ZUS") + dok;
    m_who.clear();
    if (dok == QLatin1String("DRA")) {
        // Only the report of persons that was chosen gets pages: 9 persons make 5 pages of RNA at
        // two to a page, or 3 pages of RCA at four.
        const int rna = m_c.many_prac ? 0 : pages(m_c.sum_prac, 2);
        const int rca = m_c.many_prac ? pages(m_c.sum_prac, 4) : 0;
        const int rsa = pages(m_c.sum_chorych, 8);
        // Formatted before the OPLS tag is written, so a count too wide throws before the block is
        // begun.
        const QString lines[] = {count(rca, 5, "OPLS ZUSRCA"), count(rna, 5, "OPLS ZUSRNA"),
                                 count(rsa, 5, "OPLS ZUSRSA"), count(rna + rca + rsa, 5, "OPLS")};
        pisz_line(QStringLiteral("<OPLS>"));
        pisz_line(lines[0]);
        pisz_line(lines[1]);
        pisz_line(QStringLiteral("00000"));
        pisz_line(lines[2]);
        pisz_line(QStringLiteral("00000"));
        pisz_line(lines[3]);
        pisz_line(m_c.num);
        pisz_line(dat8pl(m_c.dat_rap));
        pisz_line(QStringLiteral("</OPLS>"));
    } else {
        pisz_line(QStringLiteral("<OPLR>"));
        pisz_line(dat8pl(m_c.dat_rap));
        pisz_line(QStringLiteral("</OPLR>"));
    }
    pisz_line(QStringLiteral("</") + name + QLatin1Char('>'));
    pisz_line(QStringLiteral("<stopka.DP>"));
    pisz_line(QStringLiteral("</stopka.DP>"));
    pisz_line(QStringLiteral("</") + name + QStringLiteral(".DP>"));
    return m_blockOk;
}

// ---- Who is declared ----

void KeduWriter::monthRows(int kod, const std::function<void(int, double)>& row)
{
    // KeduLists::All is neither Closed nor Open, so both tests hold and the two sources are read
    // one after the other.
    const bool open = m_c.lists != KeduLists::Closed;
    const bool closed = m_c.lists != KeduLists::Open;
    if (open)
        m_t->openListRows(m_c.rr, m_c.mm, kod, row);
    if (closed)
        m_t->closedListRows(m_c.rr, m_c.mm, kod, row);
}

// Gives the person's list rows, read anew unless lista_persons has turned keeping on and the rows
// held are this person's. That way the test in do_ZUS_RNA and the sums in personElement share one
// reading. The reference is to a member that a call for another person refills, so it must not be
// held from one person to the next.
const std::vector<std::pair<int, double>>& KeduWriter::personRows(int kod)
{
    if (!m_keepRows || m_rowsOf != kod) {
        m_rows.clear();
        monthRows(kod, [this](int component, double value) { m_rows.emplace_back(component, value); });
        m_rowsOf = kod;
    }
    return m_rows;
}

// DATA_LP decides the month of a contract, here as in personElement, so a person admitted by this
// test has that same contract summed later.
bool KeduWriter::hasMonthContract(int kod)
{
    bool any = false;
    m_t->contracts(kod, [&](store::Cursor& umz) {
        if (inMonth(dateOf(umz, "DATA_LP"), m_c.rr, m_c.mm))
            any = true;
    });
    return any;
}

// One list row is enough, even with a value of zero. Contracts are read only when the lists gave
// nothing.
bool KeduWriter::do_ZUS_RNA(int kod)
{
    return !personRows(kod).empty() || hasMonthContract(kod);
}

// With the cho setting at 0 there is no sick pay to report, whatever the absences say. Otherwise
// one absence of the month with a non-blank KOD_SWIAD is enough.
bool KeduWriter::do_ZUS_RSA(int kod)
{
    if (m_s.cho == 0)
        return false;
    bool any = false;
    m_t->absences(kod, m_c.rr, m_c.mm, [&any](store::Cursor& prw) {
        if (!trimmedOf(prw, "KOD_SWIAD").isEmpty())
            any = true;
    });
    return any;
}

// Asked before the RSA header is written, since otherwise a month without benefits would get a
// document with no entries. Returning false from the callback ends the walk at the first person
// found.
bool KeduWriter::czy_RSA()
{
    bool any = false;
    m_t->persons([&](store::Cursor& prac) {
        if (do_ZUS_RSA(static_cast<int>(numberOf(prac, "KOD"))))
            any = true;
        return !any;
    });
    return any;
}

// ---- Reports of persons ----

void KeduWriter::lista_RNA()
{
    lista_persons(false);
}

void KeduWriter::lista_RCA()
{
    lista_persons(true);
}

// One walk serves both reports; rca only changes the element written. onPerson is called also for
// persons with nothing to declare, so progress follows the table and not the output.
void KeduWriter::lista_persons(bool rca)
{
    m_keepRows = true;
    m_t->persons([&](store::Cursor& prac) {
        if (onPerson)
            onPerson();
        if (do_ZUS_RNA(static_cast<int>(numberOf(prac, "KOD"))))
            personElement(prac, rca);
        return true;
    });
    m_keepRows = false;
    m_rows.clear();
    m_who.clear();
}

// Sums one person's month from lists and contracts into m_tab_skp, formats the element, raises the
// run's totals and only then writes. A person must first have passed do_ZUS_RNA, as the element is
// written even when its sums are zero.
void KeduWriter::personElement(store::Cursor& prac, bool rca)
{
    const int kod = static_cast<int>(numberOf(prac, "KOD"));
    const QString tag = rca ? QStringLiteral("DDORCA") : QStringLiteral("DDORNA");
    // Set before the first value is formatted, so that an overflow or a letter that cannot be
    // encoded names this person.
    m_who = QString::number(kod) + QLatin1Char(' ') + trimmedOf(prac, "NAZWISKO") + QLatin1Char(' ') +
            trimmedOf(prac, "IMIE");
    // ETAT_1 and ETAT_2 are numerator and denominator: 1 and 2 are written as 001002 and later add
    // 0.5 to sum_etat.
    const double etat1 = val(textOf(prac, "ETAT_1"));
    const double etat2 = val(textOf(prac, "ETAT_2"));
    const QString etat = count(etat1, 3, "ETAT") + count(etat2, 3, "ETAT");

    // The person's month sums; an owner's list accident contributions leave both tables.
    m_tab_skp.fill(0.0);
    bool wlasc = false;
    double skl_wyp = 0;
    // A positive value under the wlc setting marks an owner, whichever row it stands in. The
    // accident contributions are gathered in skl_wyp for everybody, because the mark may come
    // after them.
    for (const auto& [component, value] : personRows(kod)) {
        if (m_s.wlc > 0 && component == m_s.wlc && value > 0)
            wlasc = true;
        if (value != 0) {
            upd_tabs(component, value);
            if (m_s.kuw > 0 && component == m_s.kuw)
                skl_wyp += value;
        }
    }
    // For an owner with 50.00 from the lists, both tables go back by 50.00 and skl_wyp_wlc gains
    // it, while the person's own accident field still shows 50.00, taken from skl_wyp. Accident
    // contributions from contracts, added below, are not touched.
    if (wlasc && m_s.kuw != 0) {
        upd_tabs(m_s.kuw, -skl_wyp);
        m_c.skl_wyp_wlc += skl_wyp;
    }
    // Contracts go under the same settings as the list rows, so the code below sees one sum for
    // each component and need not know where it came from.
    m_t->contracts(kod, [&](store::Cursor& umz) {
        if (!inMonth(dateOf(umz, "DATA_LP"), m_c.rr, m_c.mm))
            return;
        const double wartosc = numberOf(umz, "WARTOSC");
        const double eme = numberOf(umz, "UB_EME");
        const double ren = numberOf(umz, "UB_REN");
        const double cho = numberOf(umz, "UB_CHO");
        // One component that holds both bases takes the contract's amount once.
        upd_tabs(m_s.er, wartosc);
        if (m_s.cw != m_s.er)
            upd_tabs(m_s.cw, wartosc);
        upd_tabs(m_s.keu, eme);
        upd_tabs(m_s.kep, numberOf(umz, "UB_EME2"));
        upd_tabs(m_s.kru, ren);
        upd_tabs(m_s.krp, numberOf(umz, "UB_REN2"));
        upd_tabs(m_s.kuc, cho);
        // The health base is what remains after the person's own contributions: 1000.00 less
        // 97.60, 15.00 and 24.50 gives 862.90.
        upd_tabs(m_s.uz, wartosc - (eme + ren + cho));
        upd_tabs(m_s.kuz, numberOf(umz, "UB_ZDRN") + numberOf(umz, "UB_ZDRP"));
        upd_tabs(m_s.kuw, numberOf(umz, "UB_WYP"));
    });

    // Contributions total: each component taken once, however many settings name it.
    std::set<int> paid{m_s.keu, m_s.kru, m_s.kuc, m_s.kuz, m_s.kuw, m_s.kob};
    // An owner's total leaves out the payer's pension and disability parts, and their two fields
    // are written as zeros. Settings of 0 may stay in the set, since personSum gives 0.0 for them.
    if (!wlasc) {
        paid.insert(m_s.kep);
        paid.insert(m_s.krp);
    }
    double total = 0;
    for (int c : paid)
        total += personSum(c);
    // Benefits stay out of total; they reach the settlement separately, through sum_zas.
    const double benefits = personSum(m_s.kro) + personSum(m_s.kwy) + personSum(m_s.kpi);

    // Code rows: the components with a ZUS code and a value, in ascending number.
    struct CodeRow {
        QString code;
        double value;
    };
    std::vector<CodeRow> codeRows;
    double codeTotal = 0;
    // Code rows belong to the RNA element, and an owner gets none, so in the other cases no codes
    // are looked up.
    if (!rca && !wlasc) {
        for (int n = 1; n <= 998; ++n) {
            if (m_tab_skp[n] == 0)
                continue;
            const QString code = m_t->zusCode(n);
            if (code.trimmed().isEmpty())
                continue;
            codeRows.push_back({code, m_tab_skp[n]});
            codeTotal += m_tab_skp[n];
        }
    }

    // Every value is formatted before the first line, so a value too wide stops the run before
    // the element is begun.
    std::vector<QString> lines = {
        QLatin1Char('<') + tag + QLatin1Char('>'),
        text(textOf(prac, "NAZWISKO"), 31),
        text(textOf(prac, "IMIE"), 22),
        QStringLiteral("P"),
        text(textOf(prac, "PESEL"), 11),
        text(textOf(prac, "KOD_UBEZP"), 6),
        QStringLiteral(" "),
        etat,
        amount(personSum(m_s.er), 8, "podstawa emerytalne i rentowe"),
        amount(personSum(m_s.cw), 8, "podstawa chorobowe i wypadkowe"),
        amount(personSum(m_s.uz), 8, "podstawa zdrowotne"),
        amount(personSum(m_s.keu), 7, "emerytalne ubezpieczonego"),
        amount(personSum(m_s.kru), 7, "rentowe ubezpieczonego"),
        amount(personSum(m_s.kuc), 7, "chorobowe"),
        amount(personSum(m_s.kuz), 7, "zdrowotne"),
        amount(wlasc ? 0.0 : personSum(m_s.kep), 7, "emerytalne płatnika"),
        amount(wlasc ? 0.0 : personSum(m_s.krp), 7, "rentowe płatnika"),
        amount(wlasc ? skl_wyp : personSum(m_s.kuw), 7, "wypadkowe"),
        amount(personSum(m_s.kob), 7, "obniżenie składek"),
        amount(total, 8, "składki razem"),
        count(std::min(personSum(m_s.iro), 99.0), 2, "osoby w rodzinie"),
        amount(personSum(m_s.kro), 7, "zasiłek rodzinny"),
        amount(personSum(m_s.kwy), 7, "zasiłek wychowawczy"),
        count(std::min(personSum(m_s.ipi), 99.0), 2, "osoby"),
        amount(personSum(m_s.kpi), 7, "zasiłek pielęgnacyjny"),
        amount(benefits, 8, "zasiłki razem"),
    };
    // RNA adds two day counts and the code rows. The day counts are capped at 99 to fit two
    // digits, while an amount too wide throws.
    if (!rca) {
        lines.push_back(wlasc ? QStringLiteral("00")
                              : count(std::min(personSum(m_s.dni), 99.0), 2, "dni przepracowane"));
        lines.push_back(wlasc ? QStringLiteral("00")
                              : count(std::min(m_c.dni_prac, 99), 2, "dni robocze"));
        // Code rows are dated with the whole month, first day to last, because the sums they come
        // from carry no dates.
        const QDate first(m_c.rr, m_c.mm, 1);
        const QDate last(m_c.rr, m_c.mm, dni_mies(m_c.rr, m_c.mm));
        // Ten groups of four lines are written. A group without a code row is made of blanks of
        // the same widths, so the lines after it keep their places.
        for (std::size_t i = 0; i < 10; ++i) {
            if (i < codeRows.size()) {
                lines.push_back(text(codeRows[i].code, 2));
                lines.push_back(dat8pl(first));
                lines.push_back(dat8pl(last));
                lines.push_back(amount(codeRows[i].value, 8, "kod składnika"));
            } else {
                lines.push_back(blanks(2));
                lines.push_back(blanks(8));
                lines.push_back(blanks(8));
                lines.push_back(blanks(8));
            }
        }
        lines.push_back(amount(codeTotal, 9, "składniki razem"));
    }
    lines.push_back(QString(16, u'0'));
    lines.push_back(QString(16, u'0'));
    lines.push_back(QStringLiteral("00"));
    lines.push_back(QStringLiteral("</") + tag + QLatin1Char('>'));

    ++m_c.sum_prac;
    // A zero ETAT_2 adds nothing to the sum and is not divided by.
    if (etat2 != 0)
        m_c.sum_etat += etat1 / etat2;
    m_c.do_zapl += total;
    m_c.sum_zdro += personSum(m_s.kuz);
    m_c.sum_zas += benefits;
    // The payer's parts of an owner are remembered apart, because the run totals under kep and krp
    // still contain them and tresc_DRA has to take them off.
    if (wlasc) {
        m_c.skl_e_wl += personSum(m_s.kep);
        m_c.skl_r_wl += personSum(m_s.krp);
    }
    for (const QString& line : lines)
        zap_line(line);
}

// ---- Report of benefits ----

void KeduWriter::lista_RSA()
{
    // Shares a person's sick pay for the month among the absences that have a KOD_SWIAD, by days.
    // The absences are collected first, because the daily rate needs the sum of their days before
    // one element can be formatted.
    m_t->persons([&](store::Cursor& prac) {
        if (onPerson)
            onPerson();
        const int kod = static_cast<int>(numberOf(prac, "KOD"));
        if (!do_ZUS_RSA(kod))
            return true;
        m_who = QString::number(kod) + QLatin1Char(' ') + trimmedOf(prac, "NAZWISKO") +
                QLatin1Char(' ') + trimmedOf(prac, "IMIE");
        ++m_c.sum_chorych;
        // Sick pay summed apart: component 999 counts here too.
        double pay = 0;
        // Read straight from the lists: the person's table is not filled yet, as kedu_run writes
        // this report before the one that fills it.
        monthRows(kod, [&](int component, double value) {
            if (component == m_s.cho && value != 0)
                pay += value;
        });
        struct Piece {
            QString code;
            QDate from, to;
            int days;
        };
        std::vector<Piece> pieces;
        int sickDays = 0;
        m_t->absences(kod, m_c.rr, m_c.mm, [&](store::Cursor& prw) {
            const QString code = textOf(prw, "KOD_SWIAD");
            if (code.trimmed().isEmpty())
                return;
            const QDate from = dateOf(prw, "DATA_OD");
            const QDate to = dateOf(prw, "DATA_DO");
            // Both end days count, so the 3rd to the 5th is 3 days. A missing date, or an end
            // before the start, counts as 1 day.
            const qint64 span = from.isValid() && to.isValid() ? from.daysTo(to) + 1 : 1;
            const int days = static_cast<int>(std::max<qint64>(span, 1));
            pieces.push_back({code, from, to, days});
            sickDays += days;
        });
        // The rate is in grosze per day: 300.00 over 7 days is 30000 / 7 = 4285.7143. An absence
        // of 3 days then takes 12857.14, written as 0012857, and one of 4 days takes 17142.86,
        // written as 0017143; together they make 30000 again.
        const double grosze = roundDecimal(roundDecimal(pay, 2) * 100.0, 0);
        const double rate = roundDecimal(grosze / std::max(sickDays, 1), 4);
        std::vector<QString> lines;
        // A person's elements are formatted together before the first is written, so a value too
        // wide in a later one leaves none of them begun.
        for (const Piece& p : pieces) {
            const QString pieceDays = count(p.days, 2, "DDORSA dni");
            const QString pieceAmount = count(roundDecimal(p.days * rate, 2), 7, "DDORSA kwota");
            lines.insert(lines.end(),
                         {QStringLiteral("<DDORSA>"), text(textOf(prac, "NAZWISKO"), 31),
                          text(textOf(prac, "IMIE"), 22), QStringLiteral("P"),
                          text(textOf(prac, "PESEL"), 11), text(textOf(prac, "KOD_UBEZP"), 6),
                          text(p.code, 3), day(p.from), day(p.to), pieceDays, QStringLiteral("A "),
                          pieceAmount, QString(16, u'0'), QString(16, u'0'), QStringLiteral("00"),
                          QStringLiteral("</DDORSA>")});
        }
        for (const QString& line : lines)
            zap_line(line);
        return true;
    });
    m_who.clear();
}

// ---- Settlement declaration ----

void KeduWriter::tresc_DRA()
{
    // The body is computed from the run totals, so the reports on persons must come before it. No
    // person is current here; with m_who empty, a fault is reported without a name.
    m_who.clear();
    const double keu = runTotal(m_s.keu), kep = runTotal(m_s.kep);
    const double kru = runTotal(m_s.kru), krp = runTotal(m_s.krp);
    const double kuc = runTotal(m_s.kuc), kuw = runTotal(m_s.kuw);
    const double funds = runTotal(m_s.fpr) + runTotal(m_s.fgs);
    auto a10 = [this](double v) { return amount(v, 10, "ZSDRAI"); };

    // Fractions are scaled into whole numbers: a sum_etat of 2.5 becomes 00000250 and a rate of
    // 1.93 becomes 193. The lines are gathered first and written at the end, so a value too wide
    // stops the run before INN7 is begun.
    std::vector<QString> lines = {QStringLiteral("<INN7>"),
                                  count(m_c.sum_prac, 6, "INN7 osoby"),
                                  count(m_c.sum_etat * 100.0, 8, "INN7 etaty"),
                                  count(m_s.zpc, 1, "INN7 zakład pracy chronionej"),
                                  count(m_s.skw * 100.0, 3, "INN7 stopa wypadkowa"),
                                  QStringLiteral("</INN7>"),
                                  QStringLiteral("<ZSDRAI>"),
                                  a10(keu + kep),
                                  a10(kru + krp),
                                  a10(keu + kep + kru + krp),
                                  a10(keu),
                                  a10(kru),
                                  a10(keu + kru),
                                  a10(m_s.kep == 0 ? 0.0 : kep - m_c.skl_e_wl),
                                  a10(m_s.krp == 0 ? 0.0 : krp - m_c.skl_r_wl),
                                  a10(kep + krp)};
    // The bounds are positions inside ZSDRAI: nine amounts come before, these blanks take 10 to
    // 18, and the eight amounts that follow take 19 to 26. Adding or removing an amount shifts all
    // the later ones.
    for (int i = 10; i <= 18; ++i)
        lines.push_back(blanks(10));
    // The total under the accident setting has already lost the owners' list contributions;
    // they are not taken off a second time.
    lines.insert(lines.end(), {a10(kuc), a10(kuw), a10(kuc + kuw), a10(kuc), a10(m_c.skl_wyp_wlc),
                               a10(kuc + m_c.skl_wyp_wlc), a10(m_s.kuw == 0 ? 0.0 : kuw),
                               a10(m_s.kuw == 0 ? 0.0 : kuw)});
    for (int i = 27; i <= 31; ++i)
        lines.push_back(blanks(10));
    lines.push_back(blanks(11));
    lines.push_back(QStringLiteral("</ZSDRAI>"));

    // Fields for which no value is computed here are written as blanks of full width, so that the
    // amounts between them stay in their places.
    lines.insert(lines.end(), {QStringLiteral("<ZWDRA>"), blanks(10), blanks(10), blanks(10),
                               amount(m_c.sum_zas, 10, "ZWDRA"), amount(m_c.sum_zas, 11, "ZWDRA"),
                               QStringLiteral("</ZWDRA>"), QStringLiteral("<RIVDRA>"), blanks(11),
                               blanks(11), QStringLiteral("</RIVDRA>"), QStringLiteral("<ZSDRA>"),
                               amount(m_c.sum_zdro, 10, "ZSDRA"), blanks(10), blanks(10),
                               amount(m_c.sum_zdro, 11, "ZSDRA"), QStringLiteral("</ZSDRA>"),
                               QStringLiteral("<ZDRAV>"), amount(runTotal(m_s.fpr), 10, "ZDRAV"),
                               amount(runTotal(m_s.fgs), 10, "ZDRAV"), amount(funds, 11, "ZDRAV"),
                               QStringLiteral("</ZDRAV>")});
    // The persons' contributions are completed with the two funds before LSKD reads the total. The
    // change stays in the context, so a second call would add the funds again.
    m_c.do_zapl += funds;
    lines.insert(lines.end(), {QStringLiteral("<LSKD>"), amount(m_c.do_zapl, 12, "LSKD"),
                               QStringLiteral("</LSKD>"), QStringLiteral("<KNDK>"), blanks(10),
                               blanks(10), blanks(10), blanks(11), QStringLiteral("</KNDK>"),
                               QStringLiteral("<DDDU>"), blanks(6), blanks(10), blanks(10),
                               blanks(10), blanks(1), QStringLiteral("</DDDU>")});
    for (const QString& line : lines)
        zap_line(line);
}

// ---- The run ----

KeduRunRequest keduDefaults(const QDate& today, const PublicVars& vars)
{
    KeduRunRequest r;
    r.month = today.month();
    r.year = today.year();
    // The identifier is proposed for the month after the run. In December that is January of the
    // next year, which is why both idMonth and idYear are taken from this date.
    const QDate next = today.addMonths(1);
    r.idNumber = 1;
    r.idMonth = next.month();
    r.idYear = next.year();
    r.reportDate = today;
    r.fileName = vars.text(QStringLiteral("plt_plk"));
    r.folder = vars.text(QStringLiteral("plt_pth"));
    return r;
}

// The mask takes in the payer's data and the component settings too, not just the file name and
// folder that kedu_run changes.
bool saveKeduSettings(const QString& dataFolder, const PublicVars& vars)
{
    return saveMem(QDir(dataFolder).filePath(QStringLiteral("PLATNIK.MEM")), QStringLiteral("plt_*"),
                   vars);
}

namespace {

// Shows the message and puts the same text into the result, so callers can return it directly.
// Cancelling an open file is left to the caller.
KeduRunResult fail(const QString& message, const QString& path = QString())
{
    dialogs().message(message, kNicZTego, 0, kFourSeconds);
    return KeduRunResult{false, path, message};
}

QString writeFailure(const QString& block)
{
    return QStringLiteral("Coś się...   powtórz zapis !  (") + block + QLatin1Char(')');
}

} // namespace

// Tables, head count and calendar are checked before the file is opened, so a fault there leaves
// no file begun. After that a failed header or footer, an exception from the writer or a count of
// failed lines each end the run, and success is returned only after the commit.
KeduRunResult kedu_run(store::Session& session, const KeduRunRequest& request,
                       const QString& dataFolder, PublicVars& vars, const KeduRunHooks& hooks)
{
    // 1. The folder, created when missing; empty names the data folder.
    const QString folder = request.folder.trimmed();
    const QString localFolder = folder.isEmpty() ? dataFolder : localPath(folder);
    // A folder that could not be made shows itself later, when opening the file in it fails with
    // its own message.
    if (!folder.isEmpty() && !QFileInfo(localFolder).isDir())
        QDir().mkpath(localFolder);

    // 2. The file name and folder are remembered even when the run stops later.
    vars.set(QStringLiteral("plt_plk"), request.fileName);
    vars.set(QStringLiteral("plt_pth"), request.folder);
    saveKeduSettings(dataFolder, vars);

    // 3. The run context.
    KeduContext context;
    context.rr = request.year;
    context.mm = request.month;
    // Two digits each for number and month, four for the year: number 1, month 3, year 2000 gives
    // 01032000.
    context.num = strzero(request.idNumber, 2) + strzero(request.idMonth, 2) + strzero(request.idYear, 4);
    context.dat_rap = request.reportDate;
    context.lists = keduListsFromLetter(request.lists);
    const KeduSettings settings = KeduSettings::fromVars(vars);

    DeclarationTables tables(session);
    if (!tables.isValid())
        return fail(QStringLiteral("Nie mogę odczytać tabeli ") + tables.missing());

    // 4. ZUSRCA when more persons count than the setting allows.
    int counted = 0;
    // Persons with the status AKT count at once; for the others a contract of the month is looked
    // for. With ilrn at 5, the fifth person leaves many_prac false and the sixth sets it and ends
    // the walk, so counted is not the number of all persons.
    tables.persons([&](store::Cursor& prac) {
        const int kod = static_cast<int>(numberOf(prac, "KOD"));
        bool counts = trimmedOf(prac, "STATUS") == QLatin1String("AKT");
        if (!counts)
            tables.contracts(kod, [&](store::Cursor& umz) {
                if (inMonth(dateOf(umz, "DATA_LP"), context.rr, context.mm))
                    counts = true;
            });
        if (counts)
            ++counted;
        context.many_prac = counted > settings.ilrn;
        return !context.many_prac;
    });

    // 5. The firm calendar month.
    const std::optional<int> workDays = tables.workingDays(context.rr, context.mm);
    // The working days go into the RNA element, so a month absent from the calendar stops the run
    // before a file is begun.
    if (!workDays)
        return fail(QStringLiteral("Zdefiniuj kalendarz za miesiąc ") + mies(context.mm));
    context.dni_prac = *workDays;

    // 7. The file, written under a temporary name and renamed only when whole.
    const QString shownPath =
        (folder.isEmpty() ? QString() : fun_pth(request.folder)) + request.fileName.trimmed() +
        QStringLiteral(".KDU");
    const QString path = QDir(localFolder).filePath(request.fileName.trimmed() + QStringLiteral(".KDU"));
    QSaveFile file(path);
    // With the fallback on, QSaveFile could write straight into the target when it cannot create a
    // temporary file beside it, and a stopped run would then spoil the previous file. With it off,
    // open fails instead.
    file.setDirectWriteFallback(false);
    // A blank name would make a file called just .KDU. It is tested first, so nothing is opened
    // for it.
    if (request.fileName.trimmed().isEmpty() || !file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Nie udało się otworzyć pliku: ") +
                        (folder.isEmpty() ? path : shownPath),
                    path);

    const std::function<qint64(const QByteArray&)> fileWrite = [&file](const QByteArray& bytes) {
        return file.write(bytes);
    };
    KeduLineOut out = fileWrite;
    // The hook gets the bytes and the real write function, and the count it returns is what
    // zap_line compares with the line's length. fileWrite is captured by reference and so has to
    // outlive the writer.
    if (hooks.lineWrite)
        out = [&](const QByteArray& bytes) { return hooks.lineWrite(bytes, fileWrite); };
    KeduWriter writer(session, settings, context, out);

    const int walks = 3;
    // The lower bound of 1 keeps total usable when there are no persons.
    const int total = std::max(1, tables.personCount() * walks);
    int done = 0;
    writer.onPerson = [&] {
        if (hooks.progress)
            hooks.progress(std::min(++done, total), total);
    };

    // Discarding the temporary file leaves whatever stood under the name before as it was.
    auto stopped = [&file](const QString& block) {
        file.cancelWriting();
        return fail(writeFailure(block));
    };
    // The order carries data: lista_RSA fills sum_chorych and the report on persons fills the
    // component totals, and DRA needs both. The bodies return nothing, so their failed lines are
    // looked at after the last footer.
    try {
        // 8. The documents in their order.
        if (!writer.nagl_plik())
            return stopped(QStringLiteral("error-header-MAIN"));
        if (writer.czy_RSA()) {
            if (!writer.nagl_plik(QStringLiteral("RSA")))
                return stopped(QStringLiteral("error-header-RSA"));
            writer.lista_RSA();
            if (!writer.stop_plik(QStringLiteral("RSA")))
                return stopped(QStringLiteral("error-footer-RSA"));
        }
        // stop_plik uses the same flag for its page counts, so many_prac must not change between
        // here and the DRA footer.
        const QString persons = context.many_prac ? QStringLiteral("RCA") : QStringLiteral("RNA");
        if (!writer.nagl_plik(persons))
            return stopped(QStringLiteral("error-header-") + persons);
        if (context.many_prac)
            writer.lista_RCA();
        else
            writer.lista_RNA();
        if (!writer.stop_plik(persons))
            return stopped(QStringLiteral("error-footer-") + persons);
        if (!writer.nagl_plik(QStringLiteral("DRA")))
            return stopped(QStringLiteral("error-header-DRA"));
        writer.tresc_DRA();
        if (!writer.stop_plik(QStringLiteral("DRA")))
            return stopped(QStringLiteral("error-footer-DRA"));
        if (!writer.stop_plik())
            return stopped(QStringLiteral("error-footer-MAIN"));
    } catch (const KeduOverflow& e) {
        // The value may turn out too wide after whole documents have been written; they are
        // dropped with the temporary file.
        file.cancelWriting();
        QString text = QStringLiteral("Wartość nie mieści się w polu \"") + e.field + QLatin1Char('"');
        if (!e.who.isEmpty())
            text += QStringLiteral(" pracownika ") + e.who;
        text += QStringLiteral(", plik nie został zapisany.");
        return fail(text);
    } catch (const KeduUnencodable& e) {
        file.cancelWriting();
        QString text = QStringLiteral("Znaku \"") + e.letter +
                       QStringLiteral("\" nie można zapisać w stronie kodowej ISO 8859-2 (");
        // The writer clears the person after each pass over persons, so an empty who points to the
        // payer's data.
        text += e.who.isEmpty() ? QStringLiteral("dane płatnika") : QStringLiteral("pracownik ") + e.who;
        text += QStringLiteral("), plik nie został zapisany.");
        return fail(text);
    }

    // A line of a person, a benefit or the settlement body that was not written whole: the
    // file would be short of it, so it is not kept.
    if (writer.failedLines() > 0) {
        file.cancelWriting();
        // The number counts from the first line of the whole file, not of the document.
        return fail(writeFailure(QStringLiteral("error - linia ") +
                                 QString::number(writer.firstFailedLine())));
    }

    // 9. The file gets its name.
    if (!file.commit())
        return fail(writeFailure(QStringLiteral("end of file")));
    // czy_RSA does not report its steps and the RSA pass may be left out, so this last call brings
    // the progress to its end.
    if (hooks.progress)
        hooks.progress(total, total);

    // 10.
    const QString message =
        QStringLiteral("Dane zapisano w folderze: ") + zep::shownPath(folder.isEmpty() ? dataFolder : folder);
    dialogs().message(message, QStringLiteral("Gotowe..."), 0, kFourSeconds);
    return KeduRunResult{true, path, message};
}

} // namespace zep::payroll
