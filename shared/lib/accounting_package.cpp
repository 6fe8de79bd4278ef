/*
 * Turns posting lines into a tagged text of nested START and STOP blocks, and answers a few
 * look-ups from shared tables and settings. The export builds its whole text in memory through
 * Package, which adds the indent, the mark and the line end, and opens the output file only after
 * the last row. Its blocks follow the rows: a document ends where symbol, number or date changes.
 * The arrears and branch look-ups share one pattern: choose tag 1, seek, and give the empty text
 * when any of that fails.
 */
#include "shared/lib/accounting_package.h"

#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cmath>

namespace zep {
namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

// Gives the caller's work area back when the look-up ends.
QString amount(double v, int decimals = 2)
{
    // Width 20 is only room for the number; the trim takes the padding off again, so 12.5 gives
    // "12.50".
    return str(v, 20, decimals).trimmed();
}

class Package {
public:
    void line(int indent, const QString& text) { m_text += QString(indent, u' ') + QStringLiteral("<#") + text + QStringLiteral("\r\n"); }
    void tag(int indent, const char* name, const QString& value)
    {
        line(indent, QString::fromLatin1(name) + QStringLiteral("=") + value);
    }
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

} // namespace

QString dto_(const QDate& date)
{
    // toString gives an empty text for an invalid date, so the zero date has to be written out
    // here.
    if (!date.isValid())
        return QStringLiteral("0000-00-00");
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dt6(const QDate& date)
{
    return dat6(date);
}

// Reads the source in the order it has at the call, so the rows of one document must stand
// together: a document interrupted by another one comes out as two. Both cursors are moved and not
// put back on their records.
bool gen_cLUN(const QString& source, const QString& target, bool omit, const QString& vatAlias)
{
    store::Session& s = workAreas();
    store::Cursor* src = s.cursor(utf8(source));
    if (!src)
        return false;
    store::Cursor* vat = vatAlias.trimmed().isEmpty() ? nullptr : s.cursor(utf8(vatAlias.trimmed()));

    const QString localTarget = localPath(target);
    const QFileInfo info(localTarget);
    // Only the last extension is cut off: "x.01.txt" becomes "x.01.cLUN".
    const QString base = info.completeBaseName();
    const QString out = info.dir().filePath(base + QStringLiteral(".cLUN"));

    Package p;
    p.line(0, QStringLiteral("PAKIET-START"));
    // The package name comes from the file name: two characters, four blanks, then "20" before the
    // next six, so "AB240131" gives "AB    20240131".
    p.tag(0, "oznaczenie", base.left(2) + QStringLiteral("    20") + base.mid(2, 6));
    const auto T = [](store::Cursor& c, const char* f) { return textOf(c, f); };
    const auto Tt = [](store::Cursor& c, const char* f) { return trimmedOf(c, f); };
    const auto N = [](store::Cursor& c, const char* f) { return numberOf(c, f); };
    const auto D = [](store::Cursor& c, const char* f) { return dto_(dateOf(c, f)); };

    (void)src->goTop();
    while (!src->eof()) {
        const QString symbol = T(*src, "symbol");
        const QString number = T(*src, "dokument");
        const QDate day = dateOf(*src, "z_dnia");
        // Taken before the inner loop, which leaves the cursor on the next document or at the end;
        // the VAT search below still needs this document's number.
        const double nrDok = N(*src, "nr_dok");
        p.line(3, QStringLiteral("DOKUMENT-START"));
        p.tag(6, "symbol", symbol);
        p.tag(6, "dokument", number);
        p.tag(6, "z_dnia", dto_(day));
        if (!omit || !Tt(*src, "wskaznik").isEmpty())
            p.tag(6, "wskaznik", Tt(*src, "wskaznik"));
        // The payment form depends on the payment date: with `omit`, a row without a valid date
        // loses both tags, even when the form is filled in.
        if (!omit || dateOf(*src, "data_plat").isValid()) {
            p.tag(6, "data_plat", D(*src, "data_plat"));
            p.tag(6, "forma_plat", T(*src, "forma_plat"));
        }
        // The rate and the document id do not look at `omit`: they are left out whenever they are
        // 0 or blank.
        if (N(*src, "kurs") != 0)
            p.tag(6, "kurs", amount(N(*src, "kurs"), 6));
        if (!Tt(*src, "dok_id").isEmpty())
            p.tag(6, "dok_id", T(*src, "dok_id"));
        // The postings of the document: the run of rows with its symbol, number and date.
        while (!src->eof() && T(*src, "symbol") == symbol && T(*src, "dokument") == number
               && dateOf(*src, "z_dnia") == day) {
            p.line(6, QStringLiteral("DEKRET-START"));
            p.tag(9, "konto", T(*src, "konto"));
            p.tag(9, "strona", T(*src, "strona"));
            p.tag(9, "kwota", amount(N(*src, "kwota")));
            // The currency goes with the quantity, so with `omit` a quantity of 0 drops both.
            if (!omit || N(*src, "ilosc") != 0) {
                p.tag(9, "ilosc", amount(N(*src, "ilosc")));
                p.tag(9, "waluta", T(*src, "waluta"));
            }
            p.tag(9, "opis", Tt(*src, "opis"));
            for (const char* f : {"opis_2", "kat_1", "kat_2"})
                if (!omit || !Tt(*src, f).isEmpty())
                    p.tag(9, f, Tt(*src, f));
            // One filled field of the two is enough to write all three tags, the date then
            // possibly as "0000-00-00".
            if (!omit || !Tt(*src, "symbol_k").isEmpty() || !Tt(*src, "dokument_k").isEmpty()) {
                p.tag(9, "symbol_k", Tt(*src, "symbol_k"));
                p.tag(9, "dokument_k", Tt(*src, "dokument_k"));
                p.tag(9, "z_dnia_k", D(*src, "z_dnia_k"));
            }
            // The contractor block needs one of the first two name fields. Once opened it carries
            // all its tags, empty ones included, whatever `omit` says.
            if (!Tt(*src, "nazwa").isEmpty() || !Tt(*src, "nazwa_1").isEmpty()) {
                p.line(9, QStringLiteral("KONTRAHENT-START"));
                p.tag(12, "konto", T(*src, "konto"));
                for (const char* f : {"nazwa", "nazwa_1", "nazwa_2", "nazwa_3", "nazwa_4", "nip"})
                    p.tag(12, f, Tt(*src, f));
                p.line(9, QStringLiteral("KONTRAHENT-STOP"));
            }
            p.line(6, QStringLiteral("DEKRET-STOP"));
            (void)src->skip();
        }
        if (vat) {
            // The whole VAT table is gone through for each document, so its entries need no order
            // of their own; they come out in the order the cursor gives them.
            for ((void)vat->goTop(); !vat->eof(); (void)vat->skip()) {
                if (N(*vat, "nr_dok") != nrDok)
                    continue;
                p.line(6, QStringLiteral("VAT-START"));
                p.tag(9, "data", dto_(day));
                p.tag(9, "stawka", str(N(*vat, "stawka"), 2));
                p.tag(9, "netto", amount(N(*vat, "netto")));
                p.tag(9, "vat", amount(N(*vat, "vat")));
                p.tag(9, "waluta", QStringLiteral("PLN"));
                p.tag(9, "netto_pln", amount(N(*vat, "netto_pln")));
                p.tag(9, "vat_pln", amount(N(*vat, "vat_pln")));
                p.line(6, QStringLiteral("VAT-STOP"));
            }
        }
        p.line(3, QStringLiteral("DOKUMENT-STOP"));
    }
    p.line(0, QStringLiteral("PAKIET-STOP"));

    // QSaveFile writes to a temporary file and puts it in place only on commit, which fails after
    // a write error; until then an existing package stays untouched.
    QSaveFile f(out);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(cp1250Bytes(p.text()));
    return f.commit();
}

QString ko_gib(const QString& text)
{
    const qsizetype i = text.indexOf(u'#');
    if (i < 0)
        return QString();
    // The longer form is tried first and wins when both closing marks are present. Only the first
    // "#" of the text can open a code; the size test keeps the index inside the text.
    if (i + 18 < text.size() && text[i + 18] == u'#')
        return text.mid(i + 1, 17);
    // In "#1234567890#" the marks stand at 0 and 11, and the ten characters between them are
    // returned.
    if (i + 11 < text.size() && text[i + 11] == u'#')
        return text.mid(i + 1, 10);
    return QString();
}

bool is_dat_ok(const QDate& date, bool show)
{
    const QString t = textOr(QStringLiteral("rtc_min_dat")).trimmed();
    // "20240115" is cut into 2024, 1 and 15. An empty setting gives 0, 0, 0, which is no valid
    // date, and then there is no limit.
    const QDate minimum(t.left(4).toInt(), t.mid(4, 2).toInt(), t.mid(6, 2).toInt());
    if (!minimum.isValid() || !(minimum > date))
        return true;
    if (show)
        dialogs().message(QStringLiteral("Minimalna data operacji to: ") + dtoc(minimum), QStringLiteral("Problem!"),
                          0, 3000);
    return false;
}

QString fun_zaleg(const QString& nip)
{
    KeepSelection keep;
    store::Cursor* odc = workAreas().cursor("ODC");
    if (!odc || !odc->setOrder(1))
        return QString();
    store::Result<bool> found = odc->seek(utf8(cnv_nip(nip)));
    if (!found || !*found)
        return QString();
    QString text = QStringLiteral("Centr.baz.dan.> ") + trimmedOf(*odc, "nazwa_1") + QStringLiteral("   ");
    double sum = 0;
    for (int i = 0; i < 5; ++i) {
        const double a = numberOf(*odc, utf8(QStringLiteral("zalega_%1").arg(i)));
        sum += a;
        if (a != 0)
            text += QStringLiteral("[%1] ").arg(i) + amount(a) + QStringLiteral(" zł, ");
    }
    // Half of the smallest amount shown: a sum of doubles need not come out as exactly 0.
    if (std::abs(sum) < 0.005)
        text += QStringLiteral(" - brak zaległości płatniczych");
    return text + QStringLiteral("\r\n\r\n");
}

QString info_odz(const QString& code, const QString& ownBranch)
{
    KeepSelection keep;
    store::Cursor* odz = workAreas().cursor("ODZ");
    if (!odz || !odz->setOrder(1))
        return QString();
    store::Result<bool> found = odz->seek(utf8(code));
    if (!found || !*found)
        return QString();
    // Positions count from 0 here, so 25 is the 26th character. The trim lets a one-digit number
    // padded with a blank, such as " 3", be read as 3.
    const int own = textOr(QStringLiteral("std_param")).mid(25, 2).trimmed().toInt();
    const bool skipOwn = ownBranch.trimmed().toUpper() == QStringLiteral("NIE");
    QString text;
    for (int b = 0; b <= 4; ++b) {
        if (skipOwn && b == own)
            continue;
        const double q = numberOf(*odz, utf8(QStringLiteral("odz_%1_ks").arg(b)));
        // Zero and negative quantities are passed over; 12.5 held by branch 2 adds " 12.5[2]".
        if (q > 0)
            text += QStringLiteral(" ") + amount(q, 1) + QStringLiteral("[%1]").arg(b);
    }
    return text;
}

} // namespace zep
