/*
 * Interprets one typed line at a time as a small table language: opening, selecting, ordering,
 * moving, showing and changing records, rebuilding an index and evaluating a formula. The entry
 * method picks a handler by the first word, and each handler returns a success flag with a Polish
 * message. Handlers share the session's current work area, so a command acts on the table and
 * position that earlier ones left. The file also keeps the pass phrase hash on disk and decides
 * which rights text counts as administrator.
 */
#include "tools/command_line.h"

#include "payroll/formula.h"
#include "shared/lib/paths.h"
#include "shared/lib/record_fields.h"
#include "shared/lib/status_text.h"
#include "shared/lib/suite_launchers.h"
#include "shared/store/index_hooks.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringList>

namespace zep {
namespace {

using Outcome = CommandLanguage::Outcome;

Outcome fail(const QString& text)
{
    return {false, text};
}

Outcome failed(const store::Status& s)
{
    return fail(QStringLiteral("Błąd: ") + statusText(s));
}

// The text between matching quotes, or nothing when `t` is not one quoted text.
std::optional<QString> quoted(const QString& t)
{
    // The length check stops a lone quote mark from being taken as both ends. A further quote of
    // the same kind inside is refused, so 'a' + 'b' is not one text, while "" gives an empty text
    // and not nothing.
    if (t.size() >= 2 && (t.front() == u'"' || t.front() == u'\'') && t.back() == t.front()
        && !t.mid(1, t.size() - 2).contains(t.front()))
        return t.mid(1, t.size() - 2);
    return std::nullopt;
}

const QRegularExpression& bareName()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,31}$"));
    return re;
}

QString valueText(const store::Value& v)
{
    using K = store::Value::Kind;
    switch (v.kind()) {
    case K::Null:
        return QStringLiteral(".NULL.");
    case K::Text:
        return QString::fromStdString(v.text()).trimmed();
    case K::Number:
        // Ten decimals are written and the idle ones removed: 12.5000000000 becomes 12.5 and
        // 100.0000000000 becomes 100. The decimal point is always there, so the pattern cannot eat
        // the zeros of a whole number.
        return QString::number(v.number(), 'f', 10).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    case K::Date:
        return fromStoreDate(v.date()).toString(QStringLiteral("yyyy.MM.dd"));
    case K::DateTime:
        return dateTimeText(fromStoreDateTime(v.dateTime()));
    case K::Logical:
        return v.logical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    case K::Binary:
        return QStringLiteral("(%1 B)").arg(v.binary().bytes.size());
    }
    return QString();
}

// Numbers go through the payroll formula evaluator, so an expression is accepted wherever a number
// is. On an error `why` receives its description and nothing is returned.
std::optional<double> number(const QString& expression, QString* why)
{
    const payroll::FormulaResult r = payroll::evaluateFormula(expression);
    if (r.error) {
        *why = payroll::describe(*r.error);
        return std::nullopt;
    }
    return r.value->toDouble();
}

// The value typed for a field of type `type`.
std::optional<store::Value> typedValue(char type, const QString& text, QString* why)
{
    // The field's type letter decides how the text is read. `why` is filled on each path that
    // returns nothing, since the caller shows it after the field name.
    switch (type) {
    case 'C':
    case 'M':
    case 'V':
        // Quotes are required here, so an unquoted word is refused and not stored as text.
        if (auto t = quoted(text))
            return store::Value(t->toStdString());
        *why = QStringLiteral("tekst podaje się w cudzysłowie");
        return std::nullopt;
    case 'D': {
        // Quotes are optional for a date, and an empty one stores a blank date.
        const QString t = quoted(text).value_or(text).trimmed();
        if (t.isEmpty())
            return store::Value(store::Date{});
        // 2024.03.05 and 2024-03-05 are both accepted; QDate refuses days that do not exist, such
        // as 2024.02.30.
        for (const char* format : {"yyyy.MM.dd", "yyyy-MM-dd"}) {
            const QDate d = QDate::fromString(t, QString::fromLatin1(format));
            if (d.isValid())
                return store::Value(toStoreDate(d));
        }
        *why = QStringLiteral("data podaje się jako rrrr.mm.dd");
        return std::nullopt;
    }
    case 'L': {
        const QString t = text.trimmed().toUpper();
        if (t == QStringLiteral(".T.") || t == QStringLiteral(".F."))
            return store::Value(t == QStringLiteral(".T."));
        *why = QStringLiteral("wartość logiczna to .T. albo .F.");
        return std::nullopt;
    }
    case 'N':
    case 'F':
    case 'I':
    case 'Y':
    case 'B':
        // The formula's message is already in `why` when no number comes back.
        if (auto n = number(text, why))
            return store::Value(*n);
        return std::nullopt;
    default:
        *why = QStringLiteral("pole tego typu nie jest zmieniane z wiersza polecenia");
        return std::nullopt;
    }
}

auto recordSource(store::Table& table)
{
    // The closure keeps one buffer that each read overwrites, and it holds the table by reference,
    // so the table must outlive it.
    return [&table, buf = std::string()](std::uint32_t recno) mutable -> store::Result<store::RecordView> {
        if (store::Status s = table.readRecord(recno, buf); !s)
            return s;
        return table.view(buf, recno);
    };
}

} // namespace

bool hasAdministratorRight(const QString& rights)
{
    const QString r = rights.trimmed().toUpper();
    // BLOKADA itself contains the letter A, so without the first test a blocked user would pass as
    // an administrator. Case and outer blanks do not matter.
    return r != QStringLiteral("BLOKADA") && r.contains(u'A');
}

QString commandPhraseHash(const QString& folder)
{
    QFile file(findFile(folder, QString::fromLatin1(kCommandPhraseFile)));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // At most 4096 bytes are read. The first line must be the exact format mark; trimming each
    // line lets files with CR LF endings pass.
    const QList<QByteArray> lines = file.read(4096).split('\n');
    if (lines.size() < 2 || lines[0].trimmed() != "ZEP-KOMENDA 1")
        return QString();
    // The first HASLO= line is used and other lines are skipped. Empty text stands for a file that
    // is missing, of another format or without that line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.startsWith("HASLO="))
            return QString::fromLatin1(line.mid(6));
    }
    return QString();
}

bool writeCommandPhrase(const QString& folder, const QString& phrase)
{
    if (phrase.isEmpty())
        return false;
    // An empty hash is treated as a failure, because a file holding one would read back the same
    // as no phrase at all.
    const QString hash = hashPassPhrase(phrase);
    if (hash.isEmpty())
        return false;
    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed write
    // leaves the previous phrase in place.
    QSaveFile file(findFile(folder, QString::fromLatin1(kCommandPhraseFile)));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("ZEP-KOMENDA 1\nHASLO=" + hash.toLatin1() + "\n");
    return file.commit();
}

CommandLanguage::CommandLanguage(store::Session& areas, Opener opener)
    : m_areas(areas), m_opener(std::move(opener))
{
}

store::Cursor* CommandLanguage::current(Outcome& out)
{
    // When no table is open, `out` receives the message and the null result tells the handler to
    // return it as it is.
    store::Cursor* c = m_areas.current();
    if (!c)
        out = fail(QStringLiteral("Brak otwartej tabeli w bieżącym obszarze."));
    return c;
}

Outcome CommandLanguage::execute(const QString& line)
{
    const QString text = line.trimmed();
    if (text.isEmpty())
        return fail(QStringLiteral("Puste polecenie."));
    // This is tested before the line is split into words, so ?2+2 works without a space.
    if (text.startsWith(u'?'))
        return evaluate(text.mid(1).trimmed());
    const QStringList words = text.split(QRegularExpression(QStringLiteral("\\s+")));
    const QString verb = words[0].toUpper();
    // The rest is cut from the line itself and not joined from the words, which keeps runs of
    // spaces inside a quoted value or key.
    const QString rest = text.mid(words[0].size()).trimmed();
    if (verb == QStringLiteral("USE"))
        return use(words);
    if (verb == QStringLiteral("CLOSE") && words.size() == 2 && words[1].toUpper() == QStringLiteral("ALL")) {
        if (store::Status s = m_areas.closeAll(); !s)
            return failed(s);
        return {true, QStringLiteral("Zamknięto wszystkie tabele.")};
    }
    if (verb == QStringLiteral("SELECT") && words.size() == 2) {
        if (store::Status s = m_areas.select(words[1].toStdString()); !s)
            return fail(QStringLiteral("Nie ma otwartej tabeli ") + words[1].toUpper() + u'.');
        return {true, QStringLiteral("Obszar %1: %2").arg(m_areas.selected()).arg(words[1].toUpper())};
    }
    // Whatever follows TO is passed on, and nothing after it means the physical order.
    if (verb == QStringLiteral("SET") && words.size() >= 3 && words[1].toUpper() == QStringLiteral("ORDER")
        && words[2].toUpper() == QStringLiteral("TO"))
        return order(words.mid(3).join(u' '));
    if (verb == QStringLiteral("SEEK"))
        return seek(rest);
    if (verb == QStringLiteral("GO") || verb == QStringLiteral("GOTO"))
        return go(rest);
    if (verb == QStringLiteral("SKIP"))
        return skip(rest);
    if (verb == QStringLiteral("DISPLAY") || verb == QStringLiteral("DISP"))
        return display(rest);
    if (verb == QStringLiteral("REPLACE") || verb == QStringLiteral("REPL"))
        return replace(rest);
    if (verb == QStringLiteral("REINDEX") && words.size() == 1)
        return reindex();
    // Known verbs with an unexpected number of words, such as CLOSE alone or REINDEX with an
    // argument, also end here.
    return fail(QStringLiteral("Nieznane polecenie: ") + words[0]);
}

Outcome CommandLanguage::use(const QStringList& words)
{
    if (words.size() == 1) {
        Outcome out;
        if (!current(out))
            return out;
        // The alias is read before the area is closed, while the area still has one.
        const QString alias = QString::fromStdString(m_areas.aliasOf(m_areas.selected()));
        if (store::Status s = m_areas.closeArea(m_areas.selected()); !s)
            return failed(s);
        return {true, QStringLiteral("Zamknięto ") + alias + u'.'};
    }
    const bool withAlias = words.size() == 4 && words[2].toUpper() == QStringLiteral("ALIAS");
    if (words.size() != 2 && !withAlias)
        return fail(QStringLiteral("Składnia: USE tabela [ALIAS nazwa]"));
    // Names are folded to upper case before they are checked and passed on, and the table name
    // serves as the alias when none is given.
    const QString table = words[1].toUpper();
    const QString alias = withAlias ? words[3].toUpper() : table;
    // Only a table of the data folder: a bare name, never a path.
    if (!bareName().match(table).hasMatch() || !bareName().match(alias).hasMatch())
        return fail(QStringLiteral("Tabelę podaje się samą nazwą, bez folderu."));
    if (!m_opener(table, alias))
        return fail(QStringLiteral("Nie można otworzyć tabeli ") + table + u'.');
    // The area number is read after opening, so the message relies on the opener leaving the new
    // table selected.
    return {true, QStringLiteral("Obszar %1: %2").arg(m_areas.selected()).arg(alias)};
}

Outcome CommandLanguage::order(const QString& rest)
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    // Tag 0 is the physical order and is reached just by leaving the argument out; a typed 0 is
    // refused below like any number outside 1 to the tag count.
    int tag = 0;
    if (!rest.isEmpty()) {
        store::IndexSet* index = c->table().index();
        bool numeric = false;
        tag = rest.toInt(&numeric);
        // Text that is not a number is looked up as a tag name in upper case.
        if (!numeric)
            tag = index ? index->tagNumber(rest.toUpper().toStdString()) : 0;
        if (!index || tag <= 0 || tag > index->tagCount())
            return fail(QStringLiteral("Tabela nie ma znacznika ") + rest + u'.');
    }
    if (store::Status s = c->setOrder(tag); !s)
        return failed(s);
    if (tag == 0)
        return {true, QStringLiteral("Porządek fizyczny.")};
    return {true, QStringLiteral("Porządek: ") + QString::fromStdString(c->table().index()->tagName(tag))};
}

Outcome CommandLanguage::seek(const QString& rest)
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    if (c->order() == 0)
        return fail(QStringLiteral("Szukanie wymaga ustawionego porządku (SET ORDER TO)."));
    // The line was trimmed earlier, so quotes are the way to search for a key with leading or
    // trailing blanks.
    const QString key = quoted(rest).value_or(rest);
    store::Result<bool> found = c->seek(key.toStdString());
    if (!found)
        return failed(found.status());
    // A missing key is an answer and not an error, so the flag stays true.
    if (!*found)
        return {true, QStringLiteral("Nie znaleziono.")};
    return position(*c);
}

Outcome CommandLanguage::go(const QString& rest)
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    const QString where = rest.toUpper();
    store::Status s;
    if (where == QStringLiteral("TOP")) {
        s = c->goTop();
    } else if (where == QStringLiteral("BOTTOM")) {
        s = c->goBottom();
    } else {
        bool ok = false;
        const uint recno = where.toUInt(&ok);
        // A negative number, an empty argument and other text all fail the conversion and give the
        // syntax message, as does record 0. The upper limit is left to the cursor.
        if (!ok || recno == 0)
            return fail(QStringLiteral("Składnia: GO TOP | BOTTOM | numer rekordu"));
        s = c->go(recno);
    }
    if (!s)
        return failed(s);
    return position(*c);
}

Outcome CommandLanguage::skip(const QString& rest)
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    bool ok = true;
    // One record forward is the default, and a negative count moves back: SKIP -1.
    const qlonglong n = rest.isEmpty() ? 1 : rest.toLongLong(&ok);
    if (!ok)
        return fail(QStringLiteral("Składnia: SKIP [liczba]"));
    if (store::Status s = c->skip(n); !s)
        return failed(s);
    return position(*c);
}

Outcome CommandLanguage::position(store::Cursor& c)
{
    auto count = c.recordCount();
    // An unreadable count shows as a question mark, so a move that succeeded is still reported as
    // one.
    const QString total = count ? QString::number(*count) : QStringLiteral("?");
    // The end is tested first, so a cursor that reports both the end and the beginning is
    // described as being at the end.
    if (c.eof())
        return {true, QStringLiteral("Koniec pliku (rekordów: %1).").arg(total)};
    if (c.bof())
        return {true, QStringLiteral("Początek pliku, rekord %1 z %2.").arg(c.recno()).arg(total)};
    return {true, QStringLiteral("Rekord %1 z %2.").arg(c.recno()).arg(total)};
}

Outcome CommandLanguage::display(const QString& rest)
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    const std::vector<store::FieldDesc>& fields = c->table().fields();
    QStringList lines;
    // Any word beginning with STRU will do. This comes before the end-of-file test, since the
    // structure can be shown without a current record.
    if (rest.toUpper().startsWith(QStringLiteral("STRU"))) {
        for (const store::FieldDesc& f : fields)
            lines << QStringLiteral("%1 %2 %3 %4")
                         .arg(QString::fromStdString(f.name), -10)
                         .arg(QChar::fromLatin1(f.type))
                         .arg(f.length, 3)
                         .arg(f.decimals);
        return {true, lines.join(u'\n')};
    }
    if (!rest.isEmpty())
        return fail(QStringLiteral("Składnia: DISPLAY [STRUCTURE]"));
    if (c->eof())
        return fail(QStringLiteral("Koniec pliku: brak bieżącego rekordu."));
    lines << QStringLiteral("Rekord %1").arg(c->recno());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A field that cannot be read gets a placeholder, and the remaining fields are still
        // listed.
        store::Result<store::Value> v = c->get(static_cast<int>(i));
        lines << QString::fromStdString(fields[i].name) + QStringLiteral(" = ")
                     + (v ? valueText(*v) : QStringLiteral("(nieczytelne)"));
    }
    return {true, lines.join(u'\n')};
}

Outcome CommandLanguage::evaluate(const QString& rest)
{
    const payroll::FormulaResult r = payroll::evaluateFormula(rest);
    if (r.error)
        return fail(payroll::describe(*r.error));
    // The result's own text is shown, without the conversion to double that field values go
    // through.
    return {true, QString::fromStdString(r.value->text())};
}

Outcome CommandLanguage::replace(const QString& rest)
{
    // One field name, WITH in any case and a value that may contain spaces. The value runs to the
    // end of the line, so one command changes one field.
    static const QRegularExpression syntax(QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)\\s+WITH\\s+(.+)$"),
                                           QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = syntax.match(rest);
    if (!m.hasMatch())
        return fail(QStringLiteral("Składnia: REPLACE pole WITH wartość"));
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    if (c->eof())
        return fail(QStringLiteral("Koniec pliku: brak bieżącego rekordu."));
    const QString field = m.captured(1).toUpper();
    const int index = c->table().fieldIndex(field.toStdString());
    if (index < 0)
        return fail(QStringLiteral("Tabela nie ma pola ") + field + u'.');
    QString why;
    // The value is checked against the field's type before any lock is taken, so a typing mistake
    // never touches the record.
    const std::optional<store::Value> value = typedValue(c->table().fields()[index].type, m.captured(2).trimmed(), &why);
    if (!value)
        return fail(field + QStringLiteral(": ") + why);
    // A lock that was already held belongs to someone else in this program, so it is neither taken
    // again nor released at the end.
    const bool heldBefore = c->table().holdsRecordLock(c->recno());
    if (!heldBefore) {
        if (store::Status s = c->lockRecord(); !s)
            return fail(QStringLiteral("Rekord jest zablokowany przez inne stanowisko."));
    }
    store::Status s = c->replace(index, *value);
    // The change is flushed while the record is still locked, so other workstations cannot take
    // the lock before the data is written out.
    if (s)
        s = c->flush();
    // The unlock runs after a failed write too, and its own result is dropped so that the outcome
    // of the write is what gets reported.
    if (!heldBefore)
        (void)c->unlockRecord();
    if (!s)
        return failed(s);
    // The value is read back from the record, so the message shows what the field now holds and
    // not what was typed.
    return {true, field + QStringLiteral(" = ") + valueText(*c->get(index))};
}

Outcome CommandLanguage::reindex()
{
    Outcome out;
    store::Cursor* c = current(out);
    if (!c)
        return out;
    store::Table& table = c->table();
    if (!table.index())
        return fail(QStringLiteral("Tabela nie ma indeksu."));
    // A table opened exclusively needs no lock. A shared one is locked as a whole, because a
    // record changed by another workstation during the rebuild could leave its old key in the
    // index.
    const bool shared = !table.exclusive();
    if (shared) {
        if (store::Status s = table.lockFile(); !s)
            return fail(QStringLiteral("Tabela jest używana przez inne stanowisko."));
    }
    auto count = table.recordCount();
    // A failed count becomes the status instead of an early return, so the file lock taken above
    // is still released below.
    store::Status s = count ? table.index()->rebuild(*count, recordSource(table)) : count.status();
    // As in replace, the flush comes before the unlock.
    if (s)
        s = table.flush();
    if (shared)
        (void)table.unlockFile();
    if (!s)
        return failed(s);
    // The active order is set once more, now on the rebuilt index; a cursor in physical order has
    // nothing to renew.
    if (c->order() != 0) {
        if (store::Status t = c->setOrder(c->order()); !t)
            return failed(t);
    }
    return {true, QStringLiteral("Indeks odbudowany (znaczników: %1).").arg(table.index()->tagCount())};
}

} // namespace zep
