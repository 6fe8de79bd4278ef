/*
 * Fills work tables from product sets and replacement links, and reshapes or classifies product
 * codes. The table functions fetch open cursors by alias and look rows up through seek, which
 * changes the cursor's order and position, so callers that need their place remember the record
 * number. def_k_tch first appends lines and then gives them pictures. get_in_z and dod_zam follow
 * replacements by recursion, each with a public variable as depth counter and its output table as
 * the record of codes already met.
 */
#include "tools/product_sets.h"

#include "shared/lib/conv.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/table_access.h"
#include "tools/barcodes.h"

#include <QDir>
#include <QFile>

#include <vector>

namespace zep {
namespace {

std::string utf8(const QString& s)
{
    return s.toStdString();
}

store::Cursor* area(const char* alias)
{
    return workAreas().cursor(alias);
}

// False covers a cursor that is not open, a tag that cannot be set, a failed search and a missing
// key alike, so a true result also proves c is not null. The tag stays selected afterwards. With
// exact left false, get_in_z and dod_zam compare the found field with the whole code themselves.
bool seek(store::Cursor* c, int tag, const QString& key, bool exact = false)
{
    if (!c || !c->setOrder(tag))
        return false;
    store::Result<bool> found = c->seek(utf8(key), exact);
    return found && *found;
}

// The variable is created at 0 on first use, so the first call with 1 gives 1. Each raise needs a
// matching call with -1 on every way out of the caller.
void counter(const QString& name, double delta)
{
    if (!pub().declared(name))
        pub().declare(name, 0.0);
    pub().set(name, pub().number(name) + delta);
}

} // namespace

QString barImageFolder()
{
    const QString start = textOr(QStringLiteral("cur_dir")).trimmed();
    return QDir(start.isEmpty() ? QDir::currentPath() : start).filePath(QStringLiteral("doks"));
}

void def_k_tch(double index, double sets, const QString& images)
{
    KeepSelection keep;
    store::Cursor* lines = area("K_TCH");
    if (!lines)
        return;
    store::Cursor* zs = area("ZS");
    store::Cursor* cnz = area("CNZ");
    const QString key = str(index, 8);
    if (seek(zs, 1, key)) {
        int n = 0;
        // The tag keeps the set's rows together, so the walk ends at the first row of another set.
        // The number is compared as the same 8-wide text that was searched for.
        for (; !zs->eof() && str(numberOf(*zs, "INDEKS"), 8) == key; (void)zs->skip()) {
            const double member = numberOf(*zs, "INDEKS_BIS");
            const double perSet = numberOf(*zs, "ILOSC");
            const bool inCatalogue = seek(cnz, 1, str(member, 8));
            // A failed append leaves the whole function, so the picture pass below does not run
            // either.
            if (!lines->appendBlank())
                return;
            (void)lines->replace("LICZ_PORZ", static_cast<double>(++n));
            (void)lines->replace("INDEKS", member);
            // A member missing from the catalogue still gets its line, number and quantities; only
            // these three fields are not filled.
            if (inCatalogue) {
                for (const char* f : {"KOD_PROD", "NAZWA", "JEDN_MIARY"})
                    (void)lines->replace(f, utf8(textOf(*cnz, f)));
            }
            (void)lines->replace("ILOSC_JEDN", perSet);
            (void)lines->replace("ILOSC", perSet * sets);
            (void)lines->replace("KOD", utf8(QStringLiteral("9999") + strzero(member, 8)));
        }
    }
    if (images.trimmed().toUpper() != QStringLiteral("YES"))
        return;
    const QString folder = barImageFolder();
    QDir().mkpath(folder);
    // This pass covers the whole table, not just the lines appended above, and also runs when the
    // set has no members.
    for ((void)lines->goTop(); !lines->eof(); (void)lines->skip()) {
        const QString code = trimmedOf(*lines, "KOD");
        const QString bars = gen_ean13(code);
        if (bars.isEmpty())
            continue; // not a code of EAN-13 length: the line keeps its code and gets no image
        // Read after gen_ean13 has run for this line. The same text goes into KOD and the file
        // name, which keeps the line and its picture matched.
        const QString full = textOr(QStringLiteral("glob_bar"), code);
        const QString path = QDir(folder).filePath(QStringLiteral("tmp_") + full + QStringLiteral(".jpg"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(draw_ean(bars, 2, 0.5));
        (void)lines->replace("KOD", utf8(full));
        (void)lines->replace("BARS", utf8(bars));
        (void)lines->replace("PIC_NAME", utf8(path));
    }
}

// The counter is public, so it carries the depth through the recursion and is lowered again on
// both ways out. Loops end at the check against ZMN_TMP: if A is replaced by B and B by A, the
// call for A adds B at level 1, the call for B adds A at level 2, and the next call for A finds B
// present and stops.
void get_in_z(const QString& code)
{
    counter(QStringLiteral("glob_level"), 1);
    const double level = pub().number(QStringLiteral("glob_level"));
    if (level > 10) {
        counter(QStringLiteral("glob_level"), -1);
        return;
    }
    store::Cursor* zamien = area("ZAMIEN");
    store::Cursor* tree = area("ZMN_TMP");
    store::Cursor* cnz = area("CNZ");
    if (zamien && tree && seek(zamien, 1, code)) {
        // The rows of the code, by record: the walk below moves the cursor.
        std::vector<std::uint32_t> rows;
        for (; !zamien->eof() && textOf(*zamien, "KOD_PROD").trimmed() == code.trimmed(); (void)zamien->skip())
            rows.push_back(zamien->recno());
        for (const std::uint32_t r : rows) {
            if (!zamien->go(r))
                continue;
            const QString replacing = textOf(*zamien, "KOD_PROD_Z");
            if (seek(tree, 1, replacing.trimmed(), false) && textOf(*tree, "KOD_PROD").trimmed() == replacing.trimmed())
                continue;
            // A replacement outside the catalogue is still listed, with number 0, the name "---"
            // and the supplier from ZAMIEN. The price comes from ZAMIEN in both cases.
            const bool found = seek(cnz, 2, replacing.trimmed()) && textOf(*cnz, "KOD_PROD").trimmed() == replacing.trimmed();
            if (!tree->appendBlank())
                break;
            (void)tree->replace("INDEKS", found ? numberOf(*cnz, "INDEKS") : 0.0);
            (void)tree->replace("NAZWA", found ? utf8(textOf(*cnz, "NAZWA")) : std::string("---"));
            (void)tree->replace("KOD_PROD", utf8(replacing));
            (void)tree->replace("DOSTAWCA", utf8(found ? textOf(*cnz, "DOSTAWCA") : textOf(*zamien, "DOSTAWCA")));
            (void)tree->replace("CENAZ", numberOf(*zamien, "CENAZ"));
            (void)tree->replace("LEV", level);
            (void)tree->replace("REKORD", found ? static_cast<double>(cnz->recno()) : 0.0);
            // Comes after all fields are written, because the nested call moves all three cursors.
            // The local level keeps this call's depth for its remaining rows.
            get_in_z(replacing.trimmed());
        }
    }
    counter(QStringLiteral("glob_level"), -1);
}

bool dod_zam(const QString& code)
{
    counter(QStringLiteral("glob_lp"), 1);
    if (pub().number(QStringLiteral("glob_lp")) > 100) {
        counter(QStringLiteral("glob_lp"), -1);
        return false;
    }
    store::Cursor* cnz = area("CNZ");
    store::Cursor* zmn = area("ZMN");
    store::Cursor* zamien = area("ZAMIEN");
    // Record number 0 means there is no place to go back to: CNZ is not open or stands at its end.
    const std::uint32_t remembered = cnz && !cnz->eof() ? cnz->recno() : 0;
    const QString upper = code.trimmed().toUpper();
    bool ok = true;
    const bool known = seek(zmn, 1, upper) && textOf(*zmn, "KOD_PROD").trimmed().toUpper() == upper;
    if (zmn && !known) {
        const bool found = seek(cnz, 2, upper) && textOf(*cnz, "KOD_PROD").trimmed().toUpper() == upper;
        // The code enters ZMN before its replacements are followed, so a chain that leads back to
        // it finds it known and ends there.
        if (zmn->appendBlank()) {
            (void)zmn->replace("KOD_PROD", utf8(code));
            (void)zmn->replace("INDEKS", found ? numberOf(*cnz, "INDEKS") : 0.0);
            (void)zmn->replace("NAZWA", found ? utf8(textOf(*cnz, "NAZWA")) : std::string());
        }
        if (zamien) {
            // Every replacement of the code whatever its letter case: the natural order.
            std::vector<QString> next;
            (void)zamien->setOrder(0);
            for ((void)zamien->goTop(); !zamien->eof(); (void)zamien->skip())
                if (textOf(*zamien, "KOD_PROD").trimmed().toUpper() == upper)
                    next.push_back(textOf(*zamien, "KOD_PROD_Z").trimmed());
            for (const QString& n : next)
                ok = dod_zam(n) && ok;
        }
    }
    counter(QStringLiteral("glob_lp"), -1);
    if (cnz && remembered)
        (void)cnz->go(remembered);
    return ok;
}

QString pok_zn(double index, const QString& code)
{
    store::Cursor* cn = area("CN");
    if (!cn)
        return QString();
    const std::uint32_t remembered = cn->eof() ? 0 : cn->recno();
    QString name;
    // A number of 0 or one that is not found falls through to the search by code.
    if (index != 0 && seek(cn, 1, str(index, 8)))
        name = textOf(*cn, "NAZWA");
    else if (seek(cn, 2, code.trimmed()))
        name = textOf(*cn, "NAZWA");
    if (remembered)
        (void)cn->go(remembered);
    return name;
}

QString cnv_prod(const QString& code, const QString& producer)
{
    // Without a producer the code is padded or cut to exactly 20 characters; the other results
    // have no fixed width.
    if (producer.trimmed().isEmpty())
        return code.leftJustified(20, u' ', true);
    QString text = code;
    // The loop does not stop at a match. Each match builds from the original code again, so the
    // last matching key decides; with no match the code is only trimmed.
    for (int k = 1; k <= 12; ++k) {
        if (textOr(QStringLiteral("ind_u_t%1").arg(k)).trimmed().compare(producer.trimmed(), Qt::CaseInsensitive) != 0)
            continue;
        const QString layout = textOr(QStringLiteral("ind_u_u%1").arg(k));
        QString built;
        qsizetype next = 0;
        // Layout "XXX-XX.X" turns "A12345" into "A12-34.5". Characters other than those handled
        // here are dropped and use up none of the code.
        for (const QChar c : layout) {
            if (c == u' ')
                break;
            if (c == u'X' || c == u'x') {
                if (next < code.size())
                    built += code[next];
                ++next;
            } else if (c == u'-' || c == u'.' || c == u'/') {
                built += c;
            }
        }
        text = built;
    }
    if (!text.isEmpty()) {
        text = text.trimmed();
        // A code shorter than its layout can leave a separator at the end: "123" in "XXX-XXX"
        // gives "123-", which becomes "123".
        while (text.endsWith(u'-'))
            text = text.chopped(1).trimmed();
    }
    return text;
}

QString typ_ozn(const QString& code)
{
    if (code.isEmpty())
        return QString();
    // Positions count from 1, and one past the end reads as a blank, so short codes fail the tests
    // below without an index out of range.
    const auto at = [&](int pos) { return pos <= code.size() ? code[pos - 1] : QChar(u' '); };
    const auto rtm = [&](int pos) { return QStringLiteral("RTM").contains(at(pos)) && at(pos) != u' '; };
    // The three shapes in turn: "145/80R13" has "/" at 4 and R at 7, "31x10.50R15" has "." at 6
    // and R at 9, "27x8.50R14" has "." at 5 and R at 8. The letters R, T and M count only as
    // capitals.
    if (at(4) == u'/' && rtm(7))
        return QStringLiteral("1");
    if ((at(3) == u'x' || at(3) == u'X') && at(6) == u'.' && rtm(9))
        return QStringLiteral("2");
    if ((at(3) == u'x' || at(3) == u'X') && at(5) == u'.' && rtm(8))
        return QStringLiteral("3");
    return QString();
}

} // namespace zep
