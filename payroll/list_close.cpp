#include "payroll/list_close.h"

#include "payroll/list_records.h"
#include "shared/lib/conv.h"
#include "shared/lib/counter_file.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/memfile.h"
#include "shared/lib/record_fields.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <functional>

namespace zep::payroll {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");
// The widest registration number NUM_EWID (N6) holds.
constexpr std::int64_t kMaxNumEwid = 999999;

// Fields that the header and the value rows carry between the open and the closed state.
const std::vector<std::string> kHeaderFields = {"ROK",      "MIESIAC",  "SYMBOL",   "NAZWA",    "ILOSC",
                                                "SZABL_S",  "SZABL_P",  "DATA_REJ", "GODZINA",  "ALGORYTM",
                                                "PARAMETR", "STRONA",   "ZBIOROWKA", "DATA_L"};
const std::vector<std::string> kRowFields = {"ROK",   "MIESIAC", "SYMBOL",  "DATA_REJ", "GODZINA",
                                             "POZ_P", "KOD_P",   "POZ_S",   "KOD_S",    "KWOTA",
                                             "WARTOSC", "ZUS",   "PODATEK", "RODZAJ"};

int whole(store::Cursor& c, const char* field) { return int(numberOf(c, field)); }

QString openKey(const OpenList& l) { return str(l.year, 4) + str(l.month, 2) + l.symbol.leftJustified(4, u' ', true); }
QString stampKey(const ClosedList& l) { return dtoc(l.data) + l.godz.leftJustified(8, u' ', true) + str(l.numEwid, 6); }

bool sameOpen(store::Cursor& c, const OpenList& l)
{
    return whole(c, "ROK") == l.year && whole(c, "MIESIAC") == l.month &&
           textOf(c, "SYMBOL") == l.symbol.leftJustified(4, u' ', true);
}
bool sameStamp(store::Cursor& c, const ClosedList& l)
{
    return dateOf(c, "DATA") == l.data && textOf(c, "GODZ") == l.godz.leftJustified(8, u' ', true) &&
           whole(c, "NUM_EWID") == l.numEwid;
}

void busy()
{
    dialogs().message(QStringLiteral("Ta lista płac jest właśnie zmieniana na innym stanowisku - spróbuj ponownie "
                                     "za chwilę..."),
                      kTitleNo, 0, 4000);
}

// The highest registration number ever given, kept in a settings file beside the archive.
QString counterPath(const store::Table& archive)
{
    return QFileInfo(QString::fromStdString(archive.path())).absolutePath() + QStringLiteral("/NUM_EWID.MEM");
}

// The highest number kept, checked against the range of NUM_EWID (N6); nullopt after telling
// the user why the file cannot be trusted.
std::optional<std::int64_t> storedCounter(const store::Table& archive)
{
    QString refusal;
    const auto kept = readCounter(counterPath(archive), QStringLiteral("NUM_EWID"), kMaxNumEwid, &refusal);
    if (!kept)
        dialogs().message(refusal, kTitleNo, 48);
    return kept;
}

bool storeCounter(const store::Table& archive, int number)
{
    QString error;
    const QByteArray bytes = encodeMem({MemEntry{QStringLiteral("NUM_EWID"), double(number), 6, 0}}, &error);
    QSaveFile file(counterPath(archive));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        dialogs().message(QStringLiteral("Nie można zapisać numeru ewidencyjnego listy w pliku ") +
                              QDir::toNativeSeparators(counterPath(archive)) +
                              QStringLiteral(" - lista została na swoim miejscu..."),
                          kTitleNo, 0, 0);
        return false;
    }
    return true;
}

// The header of the list being moved, found by its key and held by its record lock, so that
// a second workstation never moves or deletes the same list at the same time.
class HeldHeader {
public:
    HeldHeader() = default;
    ~HeldHeader()
    {
        if (m_cursor)
            (void)m_cursor->unlockRecord();
    }
    HeldHeader(const HeldHeader&) = delete;
    HeldHeader& operator=(const HeldHeader&) = delete;

    // Done when held; Refused when no header has the key any more, or (told) while another
    // workstation holds it.
    MoveResult take(store::Cursor& c, const QString& key)
    {
        store::Result<bool> found = c.seek(key.toStdString(), true);
        if (!found || !*found)
            return MoveResult::Refused;
        if (!c.lockRecord()) {
            busy();
            return MoveResult::Refused;
        }
        m_cursor = &c;
        m_recno = c.recno();
        return MoveResult::Done;
    }
    std::uint32_t recno() const { return m_recno; }

private:
    store::Cursor* m_cursor = nullptr;
    std::uint32_t m_recno = 0;
};

// Copies `records` of `from` into the table of `to` with `extra`, then checks that the key
// range `key` of `to` holds as many rows as were copied. On any failure the copies are deleted
// again and nothing comes back.
std::optional<std::vector<std::uint32_t>> copyCounted(store::Table& from, const std::vector<std::uint32_t>& records,
                                                      store::Cursor& to, const FieldValues& extra, const QString& key,
                                                      const std::function<bool()>& same)
{
    auto copies = copyRecords(from, records, to.table(), kRowFields, extra);
    if (!copies)
        return std::nullopt;
    auto counted = keyRange(to, key, same);
    if (!counted || counted->size() != records.size()) {
        (void)deleteRecords(to.table(), *copies);
        if (counted)
            dialogs().message(QStringLiteral("Liczba przeniesionych pozycji listy się nie zgadza - lista została na "
                                             "swoim miejscu..."),
                              kTitleNo, 0, 0);
        return std::nullopt;
    }
    return copies;
}

} // namespace

int nextRegistrationNumber(store::Session& session)
{
    store::Cursor* alst = session.cursor("A_LST");
    if (!alst)
        return 0;
    store::Cursor all(alst->sharedTable());
    all.setShowDeleted(true);
    const std::optional<std::int64_t> kept = storedCounter(all.table());
    if (!kept)
        return 0;
    std::int64_t highest = *kept;
    std::int64_t count = 0;
    for ((void)all.goTop(); !all.eof(); (void)all.skip()) {
        ++count;
        highest = std::max<std::int64_t>(highest, whole(all, "NUM_EWID"));
    }
    QString refusal;
    const auto next = nextCounter(std::max(highest, count), kMaxNumEwid, counterPath(all.table()), &refusal);
    if (!next) {
        dialogs().message(refusal, kTitleNo, 48);
        return 0;
    }
    return int(*next);
}

namespace {

// The states of a header while its list moves (the target's header is written first):
// copying rows (a cut-short move is taken back), and rows copied with the source still to be
// removed (a cut-short move is finished). Readers of open and closed lists see neither.
const char* const kCopying = "P";
const char* const kCopied = "U";

QString statusOf(store::Cursor& c) { return textOf(c, "STATUS").trimmed(); }

void cutShortRun()
{
    dialogs().message(QStringLiteral("Naliczanie tej listy płac zostało przerwane - przelicz ją ponownie..."), kTitleNo,
                      0, 4000);
}

// The list held against every other workstation and its header found (the cursor stands
// on it): Done, else Refused (told when another workstation holds the list).
MoveResult holdList(ListHold& hold, store::Cursor& lst, const OpenList& list)
{
    if (!hold.take(list.year, list.month, list.symbol, ListHold::Work::Change))
        return MoveResult::Refused;
    store::Result<bool> found = lst.seek(openKey(list).toStdString(), true);
    return found && *found ? MoveResult::Done : MoveResult::Refused;
}

// Takes a move back: the copied rows and the header made for them go.
bool dropCopy(store::Table& rows, const std::vector<std::uint32_t>& copies, store::Table& headers,
              std::uint32_t header)
{
    return deleteRecords(rows, copies) && (header == 0 || deleteRecords(headers, {header}));
}

} // namespace

MoveResult closeList(store::Session& session, const OpenList& list, const QDateTime& now, int* number)
{
    auto lst = ownCursor(session, "LST", 1);
    auto lss = ownCursor(session, "LSS", 1);
    auto alst = ownCursor(session, "A_LST", 1);
    auto askl = ownCursor(session, "A_SKL", 1);
    if (!lst || !lss || !alst || !askl)
        return MoveResult::Failed;
    const QString key = openKey(list);
    ListHold hold(session);
    if (MoveResult r = holdList(hold, *lst, list); r != MoveResult::Done)
        return r;
    if (statusOf(*lst) == QLatin1String(kRunStatus)) {
        cutShortRun();
        return MoveResult::Refused;
    }
    if (statusOf(*lst) == QLatin1String(kCopying) || statusOf(*lst) == QLatin1String(kCopied)) {
        busy();
        return MoveResult::Refused;
    }
    const std::uint32_t headerRecno = lst->recno();

    FileHold archive;
    if (!archive.take(*alst) || !archive.take(*askl)) {
        busy();
        return MoveResult::Refused;
    }
    // The number is kept before anything is written: a closing cut short and tried again,
    // in the same second too, gets a number (and so a stamp) of its own.
    const int numEwid = nextRegistrationNumber(session);
    if (!numEwid)
        return MoveResult::Refused;
    if (!storeCounter(alst->table(), numEwid))
        return MoveResult::Failed;
    const ClosedList stamp{now.date(), now.time().toString(QStringLiteral("HH:mm:ss")), numEwid};
    const FieldValues stampValues = {{"DATA", toStoreDate(stamp.data)},
                                     {"GODZ", stamp.godz.toStdString()},
                                     {"NUM_EWID", numEwid}};
    FieldValues headerExtra = stampValues;
    headerExtra.emplace_back("DATA_ZAM", toStoreDate(stamp.data));
    headerExtra.emplace_back("STATUS", kCopying);
    const std::uint32_t archived = copyRecord(lst->table(), headerRecno, alst->table(), kHeaderFields, headerExtra);
    if (!archived)
        return MoveResult::Failed;

    auto rows = keyRange(*lss, key, [&] { return sameOpen(*lss, list); });
    if (!rows) {
        (void)dropCopy(askl->table(), {}, alst->table(), archived);
        return MoveResult::Failed;
    }
    // What the archive holds under the stamp must be what the list had.
    auto copies = copyCounted(lss->table(), *rows, *askl, stampValues, stampKey(stamp),
                              [&] { return sameStamp(*askl, stamp); });
    if (!copies || !writeFields(alst->table(), archived, {{"STATUS", kCopied}})) {
        if (copies)
            (void)deleteRecords(askl->table(), *copies);
        (void)dropCopy(askl->table(), {}, alst->table(), archived);
        return MoveResult::Failed;
    }
    // The list is closed from here on: the open rows and header go, then the mark.
    const bool removed = deleteRecords(lss->table(), *rows) && deleteRecords(lst->table(), {headerRecno}) &&
                         writeFields(alst->table(), archived, {{"STATUS", ""}});
    (void)session.flushAll();
    if (number)
        *number = numEwid;
    return removed ? MoveResult::Done : MoveResult::Failed;
}

MoveResult reopenList(store::Session& session, const ClosedList& list)
{
    auto lst = ownCursor(session, "LST", 1);
    auto lss = ownCursor(session, "LSS", 1);
    auto alst = ownCursor(session, "A_LST", 1);
    auto askl = ownCursor(session, "A_SKL", 1);
    if (!lst || !lss || !alst || !askl)
        return MoveResult::Failed;
    HeldHeader header;
    if (MoveResult r = header.take(*alst, stampKey(list)); r != MoveResult::Done)
        return r;
    const std::uint32_t headerRecno = header.recno();
    if (!statusOf(*alst).isEmpty())
        return MoveResult::Refused; // a move of it is under way or was cut short
    const OpenList open{whole(*alst, "ROK"), whole(*alst, "MIESIAC"), textOf(*alst, "SYMBOL")};

    // Under the hold of the open list's name no list of that name can appear meanwhile.
    ListHold hold(session);
    if (!hold.take(open.year, open.month, open.symbol, ListHold::Work::Change))
        return MoveResult::Refused;
    store::Result<bool> found = lst->seek(openKey(open).toStdString(), true);
    if (!found)
        return MoveResult::Failed;
    if (*found) {
        dialogs().message(QStringLiteral("Lista o takim symbolu już w tym miesiącu istnieje..."), kTitleNo, 0, 4000);
        return MoveResult::Refused;
    }
    const std::uint32_t reopened = copyRecord(alst->table(), headerRecno, lst->table(), kHeaderFields,
                                              {{"STATUS", kCopying}, {"DATA_ZAM", store::Date{}}});
    if (!reopened)
        return MoveResult::Failed;
    auto rows = keyRange(*askl, stampKey(list), [&] { return sameStamp(*askl, list); });
    if (!rows) {
        (void)dropCopy(lss->table(), {}, lst->table(), reopened);
        return MoveResult::Failed;
    }
    auto copies = copyCounted(askl->table(), *rows, *lss, {}, openKey(open), [&] { return sameOpen(*lss, open); });
    if (!copies || !writeFields(lst->table(), reopened, {{"STATUS", kCopied}})) {
        (void)dropCopy(lss->table(), copies ? *copies : std::vector<std::uint32_t>{}, lst->table(), reopened);
        return MoveResult::Failed;
    }
    const bool removed = deleteRecords(askl->table(), *rows) && deleteRecords(alst->table(), {headerRecno}) &&
                         writeFields(lst->table(), reopened, {{"STATUS", "N"}});
    (void)session.flushAll();
    return removed ? MoveResult::Done : MoveResult::Failed;
}

namespace {

// The headers of `c` (on tag 2: status, year, month, symbol) whose status is `status`.
std::vector<std::uint32_t> headersWithStatus(store::Cursor& c, const char* status)
{
    const QString mark = QString::fromLatin1(status);
    auto found = keyRange(c, mark, [&] { return statusOf(c) == mark; });
    return found ? *found : std::vector<std::uint32_t>{};
}

OpenList openOf(store::Cursor& c) { return {whole(c, "ROK"), whole(c, "MIESIAC"), textOf(c, "SYMBOL")}; }

bool sameMaking(store::Cursor& a, store::Cursor& b)
{
    return dateOf(a, "DATA_REJ") == dateOf(b, "DATA_REJ") && textOf(a, "GODZINA") == textOf(b, "GODZINA");
}

} // namespace

int settleInterruptedMoves(store::Session& session)
{
    auto lst = ownCursor(session, "LST", 1);
    auto lss = ownCursor(session, "LSS", 1);
    auto alst = ownCursor(session, "A_LST", 2);
    auto askl = ownCursor(session, "A_SKL", 1);
    auto lstByStatus = ownCursor(session, "LST", 2);
    if (!lst || !lss || !alst || !askl || !lstByStatus)
        return 0;
    int settled = 0;
    auto openRowsOf = [&](const OpenList& l) { return keyRange(*lss, openKey(l), [&] { return sameOpen(*lss, l); }); };
    auto closedRowsOf = [&](const ClosedList& l) {
        return keyRange(*askl, stampKey(l), [&] { return sameStamp(*askl, l); });
    };
    auto stampOf = [](store::Cursor& c) { return ClosedList{dateOf(c, "DATA"), textOf(c, "GODZ"), whole(c, "NUM_EWID")}; };
    // A move is settled only while no workstation holds its list (one may be moving it now).
    auto free = [&](const OpenList& l) { return !ListHold::heldElsewhere(session, l.year, l.month, l.symbol); };

    // Each header of `status` whose list no workstation holds now, settled by `body`.
    auto settle = [&](store::Cursor& headers, const char* status,
                      const std::function<bool(std::uint32_t, const OpenList&)>& body) {
        for (std::uint32_t recno : headersWithStatus(headers, status)) {
            if (!headers.go(recno))
                continue;
            const OpenList open = openOf(headers);
            if (free(open) && body(recno, open))
                ++settled;
        }
    };
    // Closings cut short while copying: the archived copy goes, the open list stands whole.
    settle(*alst, kCopying, [&](std::uint32_t recno, const OpenList&) {
        auto copies = closedRowsOf(stampOf(*alst));
        return copies && dropCopy(askl->table(), *copies, alst->table(), recno);
    });
    // Closings cut short after copying: the open list goes, the closed one is made visible.
    settle(*alst, kCopied, [&](std::uint32_t recno, const OpenList& open) {
        bool ok = true;
        store::Result<bool> found = lst->seek(openKey(open).toStdString(), true);
        if (found && *found && sameMaking(*lst, *alst)) {
            const std::uint32_t source = lst->recno();
            auto rows = openRowsOf(open);
            ok = rows && deleteRecords(lss->table(), *rows) && deleteRecords(lst->table(), {source});
        }
        return ok && writeFields(alst->table(), recno, {{"STATUS", ""}});
    });
    // Reopenings cut short while copying: the open copy goes, the closed list stands whole.
    settle(*lstByStatus, kCopying, [&](std::uint32_t recno, const OpenList& open) {
        auto copies = openRowsOf(open);
        return copies && dropCopy(lss->table(), *copies, lst->table(), recno);
    });
    // Reopenings cut short after copying: the closed list goes, the open one is made visible.
    settle(*lstByStatus, kCopied, [&](std::uint32_t recno, const OpenList& open) {
        auto sources = keyRange(*alst, QStringLiteral(" ") + openKey(open),
                                [&] { return statusOf(*alst).isEmpty() && sameOpen(*alst, open); });
        bool ok = bool(sources);
        for (std::uint32_t source : sources ? *sources : std::vector<std::uint32_t>{}) {
            if (!ok || !alst->go(source) || !sameMaking(*alst, *lstByStatus))
                continue;
            auto rows = closedRowsOf(stampOf(*alst));
            ok = rows && deleteRecords(askl->table(), *rows) && deleteRecords(alst->table(), {source});
        }
        return ok && writeFields(lst->table(), recno, {{"STATUS", "N"}});
    });

    // Twin headers both in their final state (a move of an earlier version cut short after
    // its new header): the archived copy is dropped, so the list stays open and whole.
    struct Twin {
        OpenList open;
        ClosedList stamp;
        std::uint32_t header = 0;
    };
    std::vector<Twin> twins;
    for ((void)lst->goTop(); !lst->eof(); (void)lst->skip()) {
        if (statusOf(*lst) != QLatin1String("N"))
            continue;
        const OpenList open = openOf(*lst);
        // Archived headers of that year, month and symbol (tag 2: status, year, month, symbol).
        auto archived = keyRange(*alst, QStringLiteral(" ") + openKey(open), [&] {
            return statusOf(*alst).isEmpty() && sameOpen(*alst, open);
        });
        if (!archived)
            continue;
        for (std::uint32_t recno : *archived) {
            if (!alst->go(recno) || !sameMaking(*alst, *lst))
                continue;
            twins.push_back({open, stampOf(*alst), recno});
        }
    }
    for (const Twin& t : twins) {
        ListHold hold(session);
        if (!free(t.open) || !hold.take(t.open.year, t.open.month, t.open.symbol, ListHold::Work::Change))
            continue;
        auto openRows = openRowsOf(t.open);
        auto closedRows = closedRowsOf(t.stamp);
        if (!openRows || !closedRows || openRows->size() != closedRows->size())
            continue; // not a copy of this list: left as it stands
        if (deleteRecords(askl->table(), *closedRows) && deleteRecords(alst->table(), {t.header}))
            ++settled;
    }
    if (settled)
        (void)session.flushAll();
    return settled;
}

MoveResult deleteOpenList(store::Session& session, const OpenList& list)
{
    auto lst = ownCursor(session, "LST", 1);
    auto lss = ownCursor(session, "LSS", 1);
    if (!lst || !lss)
        return MoveResult::Failed;
    const QString key = openKey(list);
    ListHold hold(session);
    if (MoveResult r = holdList(hold, *lst, list); r != MoveResult::Done)
        return r;
    const std::uint32_t headerRecno = lst->recno();
    // Rows first: a header left without all its rows is still a list that can be deleted.
    auto rows = keyRange(*lss, key, [&] { return sameOpen(*lss, list); });
    const bool ok = rows && deleteRecords(lss->table(), *rows) && deleteRecords(lst->table(), {headerRecno});
    (void)session.flushAll();
    return ok ? MoveResult::Done : MoveResult::Failed;
}

MoveResult removeEmployee(store::Session& session, const OpenList& list, int employee)
{
    auto lss = ownCursor(session, "LSS", 1);
    if (!lss)
        return MoveResult::Failed;
    ListHold hold(session);
    if (!hold.take(list.year, list.month, list.symbol, ListHold::Work::Change))
        return MoveResult::Refused;
    auto rows = keyRange(*lss, openKey(list) + str(employee, 4),
                         [&] { return sameOpen(*lss, list) && whole(*lss, "KOD_P") == employee; });
    const bool ok = rows && deleteRecords(lss->table(), *rows);
    (void)session.flushAll();
    return ok ? MoveResult::Done : MoveResult::Failed;
}

std::optional<double> parseCorrection(const QString& typed)
{
    static const QRegularExpression mask(QStringLiteral("^\\s*(-?)(\\d{0,7})(?:[.,](\\d{0,2}))?\\s*$"));
    const QRegularExpressionMatch m = mask.match(typed);
    if (!m.hasMatch())
        return std::nullopt;
    const QString units = m.captured(2);
    const QString cents = m.captured(3);
    if (units.isEmpty() && cents.isEmpty())
        return m.captured(1).isEmpty() && typed.trimmed().isEmpty() ? std::optional<double>(0.0) : std::nullopt;
    const double value = units.toDouble() + cents.leftJustified(2, u'0').toDouble() / 100.0;
    return m.captured(1).isEmpty() ? value : -value;
}

bool writeCorrection(store::Session& session, const OpenList& list, std::uint32_t recno, int employee,
                     int component, double value)
{
    auto lss = ownCursor(session, "LSS", 0);
    if (!lss)
        return false;
    value = std::round(value * 100.0) / 100.0;
    ListHold hold(session);
    if (!hold.take(list.year, list.month, list.symbol, ListHold::Work::Change))
        return false;
    if (!lss->go(recno) || lss->deleted() || !sameOpen(*lss, list) || whole(*lss, "KOD_P") != employee ||
        whole(*lss, "KOD_S") != component) {
        dialogs().message(QStringLiteral("Tej pozycji listy już nie ma - lista została zmieniona na innym "
                                         "stanowisku..."),
                          kTitleNo, 0, 4000);
        return false;
    }
    if (!writeFields(lss->table(), recno, {{"WARTOSC", value}}))
        return false;
    if (auto pskl = ownCursor(session, "PSKL", 1)) {
        store::Result<bool> found = pskl->seek((str(employee, 4) + str(component, 3)).toStdString(), true);
        if (found && *found && !writeFields(pskl->table(), pskl->recno(), {{"WARTOSC", value}}))
            return false;
    }
    (void)session.flushAll();
    return true;
}

bool mayReopen(const QString& rights) { return hasRight(rights, u'A'); }
bool mayUnlockCorrections(const QString& rights) { return hasRight(rights, u'A') && hasRight(rights, u'D'); }

} // namespace zep::payroll
