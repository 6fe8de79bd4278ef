/*
 * Collects one employee's rows from the lending register by seeking the first and walking on while
 * the code stays the same, then turns the list newest first in memory.
 */
#include "personnel/lendings.h"

#include "personnel/fields.h"
#include "shared/lib/conv.h"

#include <algorithm>

namespace zep::personnel {

std::vector<Lending> lendingsOf(store::Session& session, int kod)
{
    std::vector<Lending> out;
    store::Cursor* wpl = session.cursor(kLendingAlias);
    if (!wpl || !wpl->setOrder(3))
        return out;
    store::Result<bool> found = wpl->seek(str(kod, 6).toStdString());
    if (!found || !*found)
        return out;
    for (; !wpl->eof() && numberOf(*wpl, "pracownik") == kod; (void)wpl->skip()) {
        Lending l;
        l.pozycja = static_cast<int>(numberOf(*wpl, "pozycja"));
        l.baza_opis = textOf(*wpl, "baza_opis");
        l.data_wyd = dateOf(*wpl, "data_wyd");
        l.time_wyd = dateTimeOf(*wpl, "time_wyd");
        l.data_zwr = dateOf(*wpl, "data_zwr");
        l.time_zwr = dateTimeOf(*wpl, "time_zwr");
        l.status = textOf(*wpl, "status");
        out.push_back(std::move(l));
    }
    // The cursor's tag on the issue date, walked descending.
    std::reverse(out.begin(), out.end());
    // Dates compare as year-first text. With A and B both issued on 1 May, the reversal gives B,
    // A, and only a stable sort keeps them so.
    std::stable_sort(out.begin(), out.end(), [](const Lending& a, const Lending& b) {
        return dtoc(a.data_wyd) > dtoc(b.data_wyd);
    });
    return out;
}

} // namespace zep::personnel
