/*
 * Groups the invoice lines of `vat_tr` by rate text, then writes one `vat_stopka` row per group
 * and the three totals. Known rates collect in a list with a fixed order, the others in a second
 * list appended to it. `vat_tr_typ` picks the source of the VAT: N computes it from the summed
 * net, S adds up the VAT of the lines, other values leave it at zero. Input and output pass
 * through the public variables and arrays, so these must be filled before the call.
 */
#include "tools/vat_footer.h"

#include "shared/lib/dialog_port.h"
#include "shared/lib/pubvars.h"
#include "shared/lib/rounding.h"
#include "shell/declare.h"

#include <algorithm>
#include <array>
#include <vector>

namespace zep {
namespace {

constexpr std::array<const char*, 16> kOrder{"24", "23", "22", "19", "12", "9", "8", "7",
                                             "6",  "5",  "4",  "3",  "2",  "0", "zw", "np"};
constexpr int kRows = 10;

QString rateText(double rate)
{
    if (rate == -1)
        return QStringLiteral("zw");
    if (rate == -2)
        return QStringLiteral("np");
    // The 'g' format drops trailing zeros, so 23.0 becomes "23" and matches the spelling in
    // kOrder, which is compared as text.
    return QString::number(rate, 'g', 10);
}

struct Entry {
    QString rate;
    double net = 0;
    double vat = 0;
    bool shown = false;
};

} // namespace

QStringList fill_stopka()
{
    PublicArrays& arrays = pubArrays();
    PublicVars& v = pub();
    std::vector<Entry> entries;
    for (const char* r : kOrder)
        entries.push_back({QString::fromLatin1(r)});
    // The returned pointers stay valid because `entries` no longer grows after this point.
    const auto entryOf = [&](const QString& rate) -> Entry* {
        for (Entry& e : entries)
            if (e.rate == rate)
                return &e;
        return nullptr;
    };
    const QString kind = textOr(QStringLiteral("vat_tr_typ"), QStringLiteral("N")).trimmed().toUpper();
    Entry* mainRate = entryOf(rateText(numberOr(QStringLiteral("glob_vat_a"), 23)));
    Entry* secondRate = entryOf(rateText(numberOr(QStringLiteral("glob_vat_b"), 8)));
    // A configured rate missing from kOrder falls back to the first entry, "24", so the padding
    // below never meets a null pointer.
    if (!mainRate)
        mainRate = &entries[0];
    if (!secondRate)
        secondRate = &entries[0];

    std::vector<Entry> unknown;
    const int rows = std::min(static_cast<int>(numberOr(QStringLiteral("vat_tr_lp"))), arrays.rows(QStringLiteral("vat_tr")));
    for (int r = 1; r <= rows; ++r) {
        const auto num = [&](int col) {
            // A missing cell, or one that holds no double, counts as 0; in the rate column this
            // puts the line under rate "0".
            const PubValue* p = arrays.find(QStringLiteral("vat_tr"), r, col);
            const double* d = p ? std::get_if<double>(p) : nullptr;
            return d ? *d : 0.0;
        };
        const QString rate = rateText(num(1));
        Entry* e = entryOf(rate);
        if (!e) {
            for (Entry& u : unknown)
                if (u.rate == rate)
                    e = &u;
            if (!e) {
                unknown.push_back({rate});
                // This pointer is used only within the current pass, as a later push_back may move
                // the elements.
                e = &unknown.back();
            }
        }
        e->net += num(2);
        e->shown = true;
        if (kind == QStringLiteral("S"))
            e->vat += num(3);
    }

    int shown = 0;
    for (const Entry& e : entries)
        shown += e.shown ? 1 : 0;
    // Pads in order of preference. With only 23 on the invoice and the default rates, 8, 0, zw and
    // np are added, which makes five.
    for (Entry* e : {mainRate, secondRate, entryOf(QStringLiteral("0")), entryOf(QStringLiteral("zw")),
                     entryOf(QStringLiteral("np"))}) {
        if (shown >= 5)
            break;
        if (!e->shown) {
            e->shown = true;
            ++shown;
        }
    }

    // Blanks old rows first, so a shorter footer leaves nothing behind from a longer one.
    for (int r = 1; r <= kRows; ++r) {
        arrays.set(QStringLiteral("vat_stopka"), r, 1, QString());
        arrays.set(QStringLiteral("vat_stopka"), r, 2, 0.0);
        arrays.set(QStringLiteral("vat_stopka"), r, 3, 0.0);
    }
    std::vector<Entry> out;
    for (const Entry& e : entries)
        if (e.shown)
            out.push_back(e);
    out.insert(out.end(), unknown.begin(), unknown.end());

    double sumNet = 0;
    double sumVat = 0;
    int row = 0;
    const int room = std::min(kRows, arrays.rows(QStringLiteral("vat_stopka")));
    QStringList withoutRow;
    for (const Entry& e : out) {
        // Skipping before the sums keeps the totals equal to the rows written.
        if (row >= room) {
            withoutRow << e.rate;
            continue;
        }
        double vat = 0;
        if (kind == QStringLiteral("N")) {
            bool numeric = false;
            const double rate = e.rate.toDouble(&numeric);
            // Rounds once per rate: net 100.10 at 8 gives 8.008, stored as 8.01. "zw" and "np"
            // fail the conversion and get 0.
            vat = numeric && rate > 0 ? roundDecimal(e.net * rate / 100.0, 2) : 0;
        } else if (kind == QStringLiteral("S")) {
            vat = roundDecimal(e.vat, 2);
        }
        sumNet += e.net;
        sumVat += vat;
        ++row;
        arrays.set(QStringLiteral("vat_stopka"), row, 1, e.rate);
        arrays.set(QStringLiteral("vat_stopka"), row, 2, e.net);
        arrays.set(QStringLiteral("vat_stopka"), row, 3, vat);
    }
    v.set(QStringLiteral("vat_sum_netto"), roundDecimal(sumNet, 2));
    v.set(QStringLiteral("vat_sum_vat"), roundDecimal(sumVat, 2));
    v.set(QStringLiteral("vat_sum_brutto"), roundDecimal(sumNet + sumVat, 2));

    QStringList named;
    QStringList lines;
    QStringList unknownRates;
    for (const Entry& e : unknown)
        unknownRates << e.rate;
    if (!unknownRates.isEmpty())
        lines << QStringLiteral("Stawka VAT spoza listy stawek: ") + unknownRates.join(QStringLiteral(", "));
    if (!withoutRow.isEmpty())
        lines << QStringLiteral("Stawki VAT, które nie mieszczą się w stopce (%1 wierszy) i nie weszły do sum: ")
                         .arg(kRows)
                     + withoutRow.join(QStringLiteral(", "));
    if (!lines.isEmpty())
        dialogs().message(lines.join(u'\n') + QStringLiteral(" - sprawdź dokument..."), QStringLiteral("Uwaga!"), 48,
                          4000);
    named << unknownRates;
    // An unknown rate can also lack a row; the check names it once.
    for (const QString& r : withoutRow)
        if (!named.contains(r))
            named << r;
    return named;
}

} // namespace zep
