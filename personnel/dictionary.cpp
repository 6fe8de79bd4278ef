/*
 * Keeps five code tables through one set of functions: a DictDef per table supplies field names,
 * widths and orders, and the functions branch on `numbered`, `stamps` or the kind where the tables
 * differ. They work on the cursor they are given, and several change its order or record, so a
 * caller that needs its old place has to restore it. employeesUsing finds who carries a code, and
 * buildDzTmp puts such rows into a temporary table.
 */
#include "personnel/dictionary.h"

#include "personnel/fields.h"
#include "shared/lib/conv.h"
#include "shared/lib/dialog_port.h"
#include "shared/lib/errhandle.h"
#include "shared/lib/polish.h"
#include "shared/store/cdx_index.h"
#include "shared/store/file.h"

#include <algorithm>

namespace zep::personnel {

namespace {

const QString kTitleNo = QStringLiteral("Nic z tego...");

// Width 11 has to agree with the codeWidth that makeDefs gives these tables, because saveEntry
// cuts the code to codeWidth. The last box has no caption since it continues the description.
QList<DictBox> describedBoxes(const QString& codeCaption, const QString& codeField,
                              const QString& nameCaption, const QString& linesCaption)
{
    return {
        {codeCaption, codeField, 11, QString(), true, false},
        {nameCaption, QStringLiteral("NAZWA"), 15, QString(), false, false},
        {linesCaption, QStringLiteral("OPIS_1"), 50, QString(), false, false},
        {QString(), QStringLiteral("OPIS_2"), 50, QString(), false, false},
    };
}

QList<DictColumn> describedColumns(const QString& codeField)
{
    return {
        {QStringLiteral("Kod"), {codeField}},
        {QStringLiteral("Skrót"), {QStringLiteral("NAZWA")}},
        {QStringLiteral("Opis"), {QStringLiteral("OPIS_1"), QStringLiteral("OPIS_2")}},
    };
}

std::vector<DictDef> makeDefs()
{
    std::vector<DictDef> defs;
    // The department code is text of 7 characters, the hyphen of the mask counted. PRAC order 4
    // has to run by DZIAL, because employeesUsing seeks the code in it and stops at the first
    // other one.
    defs.push_back(DictDef{
        DictKind::Department, QStringLiteral("get_dzi"), QStringLiteral("Działy / Komórki"),
        QStringLiteral("DZIALY"), QStringLiteral("DZ"), QStringLiteral("KOD"), 7, false,
        QStringLiteral("glob_dz"), QStringLiteral("Dane podstawowe"), QStringLiteral("Nowy dział"),
        QStringLiteral("Dział: "),
        {
            {QStringLiteral("Kod działu"), QStringLiteral("KOD"), 7, QStringLiteral(">xxx-xxx"), true, false},
            {QStringLiteral("Nazwa działu"), QStringLiteral("NAZWA"), 15, QString(), false, false},
            {QStringLiteral("Nazwa działu"), QStringLiteral("NAZWA_1"), 50, QString(), false, false},
            {QString(), QStringLiteral("NAZWA_2"), 50, QString(), false, false},
            {QStringLiteral("Konto księgowe"), QStringLiteral("KONTO"), 15,
             QStringLiteral(">999-xxxx-xxxxxx"), true, false},
        },
        {
            {QStringLiteral("Dział"), {QStringLiteral("KOD")}},
            {QStringLiteral("Skrót"), {QStringLiteral("NAZWA")}},
            {QStringLiteral("Nazwa działu"), {QStringLiteral("NAZWA_1"), QStringLiteral("NAZWA_2")}},
        },
        QStringLiteral("DZIAL"), 4, true, QStringLiteral("KOD")});
    // The one numbered table. Its code box is shut and the focus goes to NAZWA, since saveEntry
    // finds the number itself. The functions reach the number by the literal name KOD, so
    // codeField must stay KOD here.
    defs.push_back(DictDef{
        DictKind::TaxOffice, QStringLiteral("get_urz"), QStringLiteral("Urzędy skarbowe"),
        QStringLiteral("URZAD"), QStringLiteral("URZ"), QStringLiteral("KOD"), 4, true,
        QStringLiteral("glob_uz"), QStringLiteral("Pełne dane adresowe"), QStringLiteral("Nowy wpis"),
        QStringLiteral("Kod: "),
        {
            {QStringLiteral("Kod"), QStringLiteral("KOD"), 4, QString(), false, true},
            {QStringLiteral("Nazwa"), QStringLiteral("NAZWA"), 15, QString(), false, false},
            {QStringLiteral("Pełne dane adresowe"), QStringLiteral("NAZWA_1"), 30, QString(), false, false},
            {QString(), QStringLiteral("NAZWA_2"), 30, QString(), false, false},
            {QString(), QStringLiteral("NAZWA_3"), 30, QString(), false, false},
            {QString(), QStringLiteral("NAZWA_4"), 30, QString(), false, false},
            {QStringLiteral("Numer konta bankowego"), QStringLiteral("KONTO"), 60, QString(), false, false},
        },
        {
            {QStringLiteral("Kod"), {QStringLiteral("KOD")}},
            {QStringLiteral("Nazwa"), {QStringLiteral("NAZWA")}},
            {QStringLiteral("Nazwa 1"), {QStringLiteral("NAZWA_1")}},
            {QStringLiteral("Nazwa 2"), {QStringLiteral("NAZWA_2")}},
            {QStringLiteral("Nazwa 3"), {QStringLiteral("NAZWA_3")}},
            {QStringLiteral("Nazwa 4"), {QStringLiteral("NAZWA_4")}},
            {QStringLiteral("Konto"), {QStringLiteral("KONTO")}},
        },
        QStringLiteral("URZAD"), 2, false, QStringLiteral("NAZWA")});
    // Rows for the tables that differ in names and texts alone. `code` is the key field in the
    // dictionary and `pracField` the one in PRAC; they can differ, as KOD_STAN and STANOWISKO do.
    const struct {
        DictKind kind;
        const char* window;
        const char* caption;
        const char* table;
        const char* alias;
        const char* code;
        const char* variable;
        const char* newButton;
        const char* deleteTitle;
        const char* codeCaption;
        const char* nameCaption;
        const char* linesCaption;
        const char* pracField;
    } described[] = {
        {DictKind::Occupation, "get_zaw", "Zawody", "ZAWOD", "ZW", "KOD_ZAW", "glob_zw",
         "Nowy zawód", "Zawód: ", "Kod zawodu", "Nazwa zawodu", "Opis ", "KOD_ZAW"},
        {DictKind::Position, "get_stn", "Stanowiska", "STANOWIS", "ST", "KOD_STAN", "glob_st",
         "Nowe stanowisko", "Stanowisko: ", "Kod stanowiska", "Nazwa stanowiska",
         "Opis stanowiska", "STANOWISKO"},
        {DictKind::Municipality, "get_gm", "Gminy", "GMINY", "GM", "KOD_GMIN", "glob_gm",
         "Nowa gmina", "Gmina: ", "Kod gminy", "Nazwa ", "Opis ", "GMINA"},
    };
    for (const auto& d : described) {
        const QString code = QString::fromLatin1(d.code);
        defs.push_back(DictDef{
            d.kind, QString::fromLatin1(d.window), QString::fromUtf8(d.caption),
            QString::fromLatin1(d.table), QString::fromLatin1(d.alias), code, 11, false,
            QString::fromLatin1(d.variable), QStringLiteral("Dane podstawowe"),
            QString::fromUtf8(d.newButton), QString::fromUtf8(d.deleteTitle),
            describedBoxes(QString::fromUtf8(d.codeCaption), code, QString::fromUtf8(d.nameCaption),
                           QString::fromUtf8(d.linesCaption)),
            describedColumns(code), QString::fromLatin1(d.pracField), 1, false, code});
    }
    return defs;
}

// Built at the first call and kept until the program ends, so references from dictDef, such as the
// one DictCarriers stores, stay valid.
const std::vector<DictDef>& defs()
{
    static const std::vector<DictDef> all = makeDefs();
    return all;
}

// Trims, then pads with blanks or cuts to exactly codeWidth: a department typed as AB becomes AB
// and five blanks. Stored codes and the keys sought both come from here, so that they compare
// equal.
QString paddedCode(const DictDef& def, const QString& typed)
{
    return typed.trimmed().leftJustified(def.codeWidth, u' ', true);
}

} // namespace

const DictDef& dictDef(DictKind kind)
{
    for (const DictDef& d : defs())
        if (d.kind == kind)
            return d;
    return defs().front();
}

const QList<DictKind>& allDictKinds()
{
    static const QList<DictKind> kinds = {DictKind::Department, DictKind::TaxOffice,
                                          DictKind::Occupation, DictKind::Position,
                                          DictKind::Municipality};
    return kinds;
}

void openDictPicker(store::Cursor& dict, const DictDef& def)
{
    if (dict.setOrder(1)) {
        (void)dict.goTop();
        const bool empty = def.numbered ? numberOf(dict, "KOD") == 0
                                        : entryCode(dict, def).trimmed().isEmpty();
        // entryCode gives blanks after the last entry, so an empty table looks like an empty code;
        // the eof test keeps the delete from running without a record.
        if (!dict.eof() && empty)
            (void)written(dict.deleteRecord(), dict);
    }
    (void)dict.setOrder(2);
    (void)dict.goTop();
}

DictEntry loadEntry(store::Cursor& dict, const DictDef& def)
{
    if (dict.eof())
        return emptyEntry(def);
    DictEntry entry;
    for (const DictBox& box : def.boxes) {
        if (def.numbered && box.field == def.codeField)
            entry[box.field] = QString::number(static_cast<long long>(numberOf(dict, "KOD")));
        else
            entry[box.field] = rightTrimmedOf(dict, box.field.toStdString());
    }
    return entry;
}

DictEntry emptyEntry(const DictDef& def)
{
    DictEntry entry;
    for (const DictBox& box : def.boxes)
        entry[box.field] = def.numbered && box.field == def.codeField ? QStringLiteral("0") : QString();
    return entry;
}

QString entryCode(store::Cursor& dict, const DictDef& def)
{
    if (def.numbered)
        return QString::number(dict.eof() ? 0 : static_cast<long long>(numberOf(dict, "KOD")));
    if (dict.eof())
        return QString(def.codeWidth, u' ');
    return textOf(dict, def.codeField.toStdString()).leftJustified(def.codeWidth, u' ', true);
}

// Converts the letters first, then raises them to capitals, and last cuts to the 15 characters
// that the NAZWA boxes allow.
QString storedShortName(const QString& typed)
{
    return up_pl(cnv_pl(typed, QStringLiteral("W"), QStringLiteral("N"))).left(15);
}

// With 15 records and a last number of 20 the result is 21; with a last number of 12 it is 16. A
// count that cannot be read is taken as 0. The caller has to hold the table's lock, or two
// workstations could get the same number.
int nextTaxOfficeNumber(store::Cursor& dict)
{
    (void)dict.setOrder(1);
    (void)dict.goBottom();
    const double last = dict.eof() ? 0 : numberOf(dict, "KOD");
    store::Result<std::uint32_t> count = dict.recordCount();
    const double records = count ? *count : 0;
    return static_cast<int>(std::max(last, records)) + 1;
}

// Works in two stages: the record is found, or appended with its code under the lock, and then the
// remaining boxes are written after the lock is released. The Busy, CodeTaken and NotFound
// refusals come before any field is changed.
DictSaveResult saveEntry(store::Cursor& dict, const DictDef& def, DictMode mode,
                         const DictEntry& typed, std::uint32_t recno, const QString& user,
                         const QDateTime& now)
{
    if (mode == DictMode::View)
        return DictSaveResult::NotFound;
    DialogPort& port = dialogs();
    const bool adding = mode == DictMode::New;
    // A new entry is looked up and appended under the table's lock, so that two workstations
    // cannot add the same code (or number) at once.
    if (adding && !lockTableBriefly(dict)) {
        port.message(QStringLiteral("Tabela jest w tej chwili zajęta na innym stanowisku, "
                                    "spróbuj zapisać ponownie..."),
                     kTitleNo, 0, 4000);
        return DictSaveResult::Busy;
    }
    // Does nothing for a correction, which takes no lock. Each exit that a new entry can reach
    // before the common unlock has to call it, or the table stays locked for other workstations.
    auto unlock = [&] {
        if (adding)
            (void)dict.unlockFile();
    };

    bool ok = true;
    if (def.numbered) {
        if (adding) {
            // The number is taken before appendBlank, because the blank record would already raise
            // the record count.
            const int number = nextTaxOfficeNumber(dict);
            if (!written(dict.appendBlank(), dict)) {
                unlock();
                return DictSaveResult::Failed;
            }
            ok = written(dict.replace("KOD", number), dict);
            // Flushed before the unlock, so that the next workstation to get the lock counts this
            // number. The write stands left of `&& ok` so that it runs even when an earlier one
            // failed.
            ok = written(dict.flush(), dict) && ok;
        } else if (recno == 0 || !dict.go(recno) || dict.deleted()) {
            port.message(QStringLiteral("Nie ma już tego urzędu, nic nie zapisano..."), kTitleNo, 0, 4000);
            return DictSaveResult::NotFound;
        }
    } else {
        // The typed code itself picks the record, so a correction cannot rename an entry.
        const QString code = paddedCode(def, typed.value(def.codeField));
        (void)dict.setOrder(1);
        store::Result<bool> found = dict.seek(code.toStdString(), true);
        // A failed seek, unlike one that found nothing, does not tell whether the code is free, so
        // nothing is written.
        if (!found) {
            unlock();
            reportStatus(found.status(), QString::fromStdString(dict.table().path()));
            return DictSaveResult::Failed;
        }
        if (adding && *found) {
            // The lock is released before the message, so that other workstations do not wait
            // while it is shown.
            unlock();
            port.message(QStringLiteral("Wpis o kodzie ") + code.trimmed() +
                             QStringLiteral(" już istnieje, nowego nie zapisano..."),
                         kTitleNo, 0, 4000);
            return DictSaveResult::CodeTaken;
        }
        if (!adding && !*found) {
            port.message(QStringLiteral("Nie ma wpisu o kodzie ") + code.trimmed() +
                             QStringLiteral(", nic nie zapisano..."),
                         kTitleNo, 0, 4000);
            return DictSaveResult::NotFound;
        }
        if (adding) {
            if (!written(dict.appendBlank(), dict)) {
                unlock();
                return DictSaveResult::Failed;
            }
            // The code is written and flushed while the lock is held, so another workstation
            // adding the same code finds it at its own seek.
            ok = written(dict.replace(def.codeField.toStdString(), code.toStdString()), dict);
            // Registration stamps are set once, at the append, and a correction leaves them.
            // TIME_UPD and USER_UPD further down are written for new entries too.
            if (def.stamps) {
                ok = written(dict.replace("DATA_REJ", toStoreDate(now.date())), dict) && ok;
                ok = written(dict.replace("TIME_REJ", toStoreDateTime(now)), dict) && ok;
                ok = written(dict.replace("USER_REJ", user.toStdString()), dict) && ok;
            }
            ok = written(dict.flush(), dict) && ok;
        } else {
            ok = written(dict.replace(def.codeField.toStdString(), code.toStdString()), dict);
        }
    }
    unlock();

    if (def.stamps) {
        ok = written(dict.replace("TIME_UPD", toStoreDateTime(now)), dict) && ok;
        ok = written(dict.replace("USER_UPD", user.toStdString()), dict) && ok;
    }
    // The code is already in the record and is skipped. A box absent from `typed` yields an empty
    // string and blanks its field, so callers have to pass every box, as loadEntry and emptyEntry
    // fill them.
    for (const DictBox& box : def.boxes) {
        if (box.field == def.codeField)
            continue;
        const QString value = box.field == QLatin1String("NAZWA") ? storedShortName(typed.value(box.field))
                                                                  : typed.value(box.field);
        ok = written(dict.replace(box.field.toStdString(), value.toStdString()), dict) && ok;
    }
    ok = written(dict.flush(), dict) && ok;
    // Failed means that at least one write did not succeed; later ones were still tried, so some
    // fields may hold the new values.
    return ok ? DictSaveResult::Saved : DictSaveResult::Failed;
}

// The key must have the same form that of() builds from the code asked for: whole digits for the
// tax office, trimmed text otherwise.
QString DictCarriers::keyOf(store::Cursor& prac) const
{
    const std::string field = m_def.pracField.toStdString();
    return m_def.numbered ? QString::number(static_cast<int>(numberOf(prac, field))) : trimmedOf(prac, field);
}

const std::vector<std::uint32_t>& DictCarriers::of(store::Cursor& prac, const QString& code)
{
    // The order is set on each call, before the test for the walk, so that `prac` is left in it
    // even when the answer comes from memory. If it cannot be set, no walk is recorded and the
    // next call tries again.
    if (!prac.setOrder(m_def.pracOrder))
        return m_none;
    if (!m_walked) {
        // Record numbers are added in walk order, which keeps the order of the employee list.
        // Nothing is inserted after this walk, so the references returned stay valid as long as
        // the object.
        for ((void)prac.goTop(); !prac.eof(); (void)prac.skip())
            m_byCode[keyOf(prac)].push_back(prac.recno());
        m_walked = true;
    }
    // For the tax office a blank code, or one that is not a number, becomes 0 and asks for the
    // employees whose number is 0.
    const QString key = m_def.numbered ? QString::number(code.trimmed().toInt()) : code.trimmed();
    auto it = m_byCode.constFind(key);
    return it == m_byCode.constEnd() ? m_none : *it;
}

std::vector<DictEmployee> employeesUsing(store::Cursor& prac, const DictDef& def,
                                         const QString& code, DictCarriers* carriers)
{
    std::vector<DictEmployee> rows;
    auto take = [&] {
        rows.push_back(DictEmployee{static_cast<int>(numberOf(prac, "KOD")), textOf(prac, "NAZWA"),
                                    textOf(prac, "IMIE"), textOf(prac, "NAZWISKO"),
                                    textOf(prac, "PESEL"), prac.recno()});
    };
    if (!prac.setOrder(def.pracOrder))
        return rows;
    const std::string field = def.pracField.toStdString();
    if (def.kind == DictKind::Department) {
        const QString key = paddedCode(def, code);
        store::Result<bool> found = prac.seek(key.toStdString());
        if (!found || !*found)
            return rows;
        // Equal codes stand together in this order, so the walk ends at the first other one. The
        // field is compared untrimmed and has to match the padded key, blanks included.
        for (; !prac.eof() && textOf(prac, field) == key; (void)prac.skip())
            take();
        return rows;
    }
    const QString key = code.trimmed();
    const int number = key.toInt();
    auto same = [&] {
        return def.numbered ? static_cast<int>(numberOf(prac, field)) == number : trimmedOf(prac, field) == key;
    };
    if (!carriers) {
        for ((void)prac.goTop(); !prac.eof(); (void)prac.skip())
            if (same())
                take();
        return rows;
    }
    // The remembered numbers may be older than the records, so each one is read again: it is
    // dropped when marked deleted, unless the cursor shows deleted records, or when its code has
    // changed.
    for (std::uint32_t recno : carriers->of(prac, code))
        if (prac.go(recno) && (prac.showDeleted() || !prac.deleted()) && same())
            take();
    // Where the walk of the whole table would have ended.
    if (prac.goBottom() && !prac.eof())
        (void)prac.skip();
    return rows;
}

bool buildDzTmp(store::Session& session, const std::vector<DictEmployee>& rows)
{
    // The caller's selected area is remembered here and selected again on success and on failure
    // alike.
    const int selected = session.selected();
    if (session.isOpen(kDzTmpAlias))
        (void)session.close(kDzTmpAlias);
    store::TableSpec tableDef;
    auto field = [](const char* name, char type, int length) {
        store::FieldDesc f;
        f.name = name;
        f.type = type;
        f.length = static_cast<std::uint8_t>(length);
        return f;
    };
    tableDef.fields = {field("KOD", 'N', 6),     field("NAZWA", 'C', 50), field("IMIE", 'C', 30),
                   field("NAZWISKO", 'C', 50), field("PESEL", 'C', 15), field("REKORD", 'N', 8)};
    auto fail = [&](const store::Status& s) {
        reportStatus(s, QString::fromLatin1(kDzTmpAlias));
        (void)session.select(selected);
        return false;
    };
    store::Result<int> area = session.openTemporary(kDzTmpAlias, tableDef);
    if (!area)
        return fail(area.status());
    store::Cursor* tmp = session.cursor(kDzTmpAlias);
    auto index = store::CdxIndex::create("DZ_TMP.CDX", tmp->table().fields(), store::memoryFileSystem());
    if (!index)
        return fail(index.status());
    // The tag is made for 0 records, as the new table has none, so the reader has no record to
    // give and answers with an error status.
    store::Status s = (*index)->addTag(store::IndexTagDef{"dz_t1", "kod", "", false}, 0,
                                       [](std::uint32_t) -> store::Result<store::RecordView> {
                                           return store::Status(store::Code::RecordOutOfRange, "empty");
                                       });
    if (!s)
        return fail(s);
    // The index is attached before the rows go in, so that the appends below can enter them in
    // dz_t1. Its ownership passes to the table.
    tmp->table().setIndex(std::move(*index));
    for (const DictEmployee& r : rows) {
        // Each step runs only while the status is good, so the first failure is the one reported
        // and the remaining rows are not added.
        s = tmp->appendBlank();
        if (s) s = tmp->replace("KOD", r.kod);
        if (s) s = tmp->replace("NAZWA", r.nazwa.toStdString());
        if (s) s = tmp->replace("IMIE", r.imie.toStdString());
        if (s) s = tmp->replace("NAZWISKO", r.nazwisko.toStdString());
        if (s) s = tmp->replace("PESEL", r.pesel.toStdString());
        // REKORD keeps the employee's record number in PRAC, which leads from a row back to its
        // record.
        if (s) s = tmp->replace("REKORD", static_cast<double>(r.rekord));
        if (!s)
            return fail(s);
    }
    (void)tmp->setOrder(1);
    (void)tmp->goTop();
    (void)session.select(selected);
    return true;
}

bool searchShortName(store::Cursor& dict, const QString& typed)
{
    (void)dict.setOrder(2);
    store::Result<bool> found = dict.seek(up_pl(typed.trimmed()).toStdString());
    return found && *found;
}

QString deleteTitle(store::Cursor& dict, const DictDef& def)
{
    return def.deleteTitle + textOf(dict, "NAZWA");
}

// With 3 employees the count and the note that they keep the code come before the question; 0 or
// less gives the question alone. The note holds because deleteEntry marks the dictionary record
// and does not touch PRAC.
QString deleteQuestion(int employees)
{
    const QString ask = QStringLiteral("Czy rzeczywiście usunąć ten rekord?");
    if (employees <= 0)
        return ask;
    return QStringLiteral("Ten wpis ma jeszcze pracowników: ") + QString::number(employees) +
           QStringLiteral(", ich dane zachowają jego kod.\n") + ask;
}

bool deleteEntry(store::Cursor& dict)
{
    if (dict.eof())
        return false;
    return written(dict.deleteRecord(), dict);
}

QString columnText(store::Cursor& dict, const DictColumn& column)
{
    // KOD is a number for tax offices and text for departments, so the kind of the value decides;
    // text goes on to the general case below.
    if (column.fields.size() == 1 && column.fields.front() == QLatin1String("KOD")) {
        store::Result<store::Value> v = dict.get("KOD");
        if (v && v->kind() == store::Value::Kind::Number)
            return QString::number(static_cast<long long>(v->number()));
    }
    QStringList parts;
    // A single field keeps its leading blanks, while the two description lines are trimmed on both
    // sides before one blank joins them.
    for (const QString& f : column.fields)
        parts << (column.fields.size() > 1 ? trimmedOf(dict, f.toStdString())
                                           : rightTrimmedOf(dict, f.toStdString()));
    return parts.join(u' ');
}

} // namespace zep::personnel
