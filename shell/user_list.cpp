/*
 * Reads and edits the users in the KODY table through one shared cursor. A call given a record
 * number first moves that cursor with go(), and the field reads and writes after it act on
 * whatever record is then current. Saving an entry runs from a width check to the field writes and
 * a flush, and refusals are reported through the dialog port. open() has to succeed first, since
 * several methods use the cursor without testing it; rows() walks the table with a cursor of its
 * own.
 */
#include "shell/user_list.h"

#include "shared/lib/table_access.h"
#include "shell/open_all.h"

namespace zep
{

namespace
{

// A failed read and a field that is not text both give an empty string. The text is not trimmed
// here, so callers that compare it do that themselves.
QString textOf(store::Cursor& c, const char* field)
{
    store::Result<store::Value> v = c.get(field);
    return v && v->kind() == store::Value::Kind::Text ? QString::fromStdString(v->text())
                                                      : QString();
}

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

UserList::UserList(DialogPort& port) : m_areas(workAreas()), m_port(port) {}

store::Cursor* UserList::kody() const
{
    return m_areas.cursor("KODY");
}

bool UserList::open(const QString& sysDir)
{
    if (!openUserTable()) {
        m_port.message(QStringLiteral("Nie udało się otworzyć pliku haseł w lokalizacji: ") +
                           sysDir,
                       QStringLiteral("Nic z tego..."), 0, 4000);
        return false;
    }
    store::Cursor* c = kody();
    c->setOrder(1);
    c->goTop();
    // Only the first record in tag 1 order is examined, so one call removes at most one record
    // with an empty identifier.
    if (!c->eof() && textOf(*c, "KOD").trimmed().isEmpty()) {
        c->deleteRecord();
        c->flush();
        c->goTop();
    }
    return true;
}

std::vector<UserRow> UserList::rows() const
{
    std::vector<UserRow> out;
    store::Cursor* shared = kody();
    if (!shared)
        return out;
    store::Cursor c(shared->sharedTable());
    if (!c.setOrder(1))
        return out;
    for (c.goTop(); !c.eof(); c.skip()) {
        UserRow row;
        row.recno = c.recno();
        row.kod = textOf(c, "KOD");
        row.imie = textOf(c, "IMIE");
        row.nazwisko = textOf(c, "NAZWISKO");
        row.accMod = textOf(c, "ACC_MOD");
        row.folder = textOf(c, "FOLDER");
        row.blocked = row.accMod.trimmed() == QStringLiteral("BLOKADA");
        row.hasPassword = !textOf(c, "PASWORD").trimmed().isEmpty();
        out.push_back(row);
    }
    return out;
}

// Moves the shared cursor, so a true result makes this record the current one for text() and
// write(). Record 0, which find() returns for no match, is refused, and so is a deleted record,
// though by then the cursor has moved.
bool UserList::go(std::uint32_t recno) const
{
    store::Cursor* c = kody();
    return c && recno != 0 && c->go(recno).isOk() && !c->deleted();
}

QString UserList::text(const char* field) const
{
    return textOf(*kody(), field);
}

// Searches with the shared cursor, so a lookup can change the current record. A failed seek gives
// 0, the same as no match.
std::uint32_t UserList::find(const QString& ident) const
{
    const QString key = ident.trimmed().toUpper();
    store::Cursor* c = kody();
    if (key.isEmpty() || !c || !c->setOrder(1))
        return 0;
    store::Result<bool> found = c->seek(key.toStdString(), true);
    return found.isOk() && found.value() ? c->recno() : 0;
}

std::optional<UserEntry> UserList::entry(std::uint32_t recno) const
{
    if (!go(recno))
        return std::nullopt;
    store::Cursor* c = kody();
    auto number = [c](const char* field) {
        store::Result<store::Value> v = c->get(field);
        return v && v->kind() == store::Value::Kind::Number ? v->number() : 0.0;
    };
    UserEntry e;
    e.kod = text("KOD");
    e.imie = text("IMIE");
    e.nazwisko = text("NAZWISKO");
    e.nrPrac = number("NR_PRAC");
    e.accMod = text("ACC_MOD");
    e.kasa = number("KASA");
    e.info = text("INFO");
    e.folder = text("FOLDER");
    e.folderPrt = text("FOLDER_PRT");
    return e;
}

QString UserList::lastLogin(std::uint32_t recno) const
{
    const QString label = QStringLiteral("ostatnie logowanie: ");
    if (!go(recno))
        return label + QStringLiteral("brak danych");
    store::Result<store::Value> v = kody()->get("LOG_IN");
    if (!v || v->kind() != store::Value::Kind::DateTime || v->dateTime().isEmpty())
        return label + QStringLiteral("brak danych");
    const store::DateTime& t = v->dateTime();
    // The time of day is held in milliseconds: 48905000 gives 48905 seconds, so the hour is 48905
    // / 3600 = 13, the minute 815 % 60 = 35 and the second 5, shown as 13:35:05.
    const int secs = t.millis / 1000;
    return label + QString::number(t.date.year) + QLatin1Char('.') + twoDigits(t.date.month) +
           QLatin1Char('.') + twoDigits(t.date.day) + QLatin1Char(' ') + twoDigits(secs / 3600) +
           QLatin1Char(':') + twoDigits(secs / 60 % 60) + QLatin1Char(':') + twoDigits(secs % 60);
}

bool UserList::hasPassword(std::uint32_t recno) const
{
    return go(recno) && !text("PASWORD").trimmed().isEmpty();
}

// Blanks around the text do not count but one inside does: "d:\my data" becomes "c:\", while "
// d:\dane " is returned as given, outer blanks included.
QString UserList::storedFolder(const QString& folder)
{
    const QString f = folder.trimmed();
    return f.isEmpty() || f.contains(QLatin1Char(' ')) ? QStringLiteral("c:\\") : folder;
}

// Takes the limits from the table's own structure and leaves the current record alone. The
// identifier is not covered; add() checks its length.
bool UserList::fits(const UserEntry& e)
{
    const store::Table& t = kody()->table();
    auto width = [&t](const char* field) {
        const int i = t.fieldIndex(field);
        // A field missing from the table has width 0, so any non-empty text for it is refused.
        return i < 0 ? 0 : int(t.fields()[size_t(i)].length);
    };
    const struct {
        const char* field;
        const char* label;
        QString value;
    } texts[] = {
        {"IMIE", "Imię", e.imie.trimmed()},
        {"NAZWISKO", "Nazwisko", e.nazwisko.trimmed()},
        {"ACC_MOD", "Status dostępu (uprawnienia)", e.accMod.trimmed()},
        {"INFO", "Informacje dodatkowe (fiszka pracownika)", e.info.trimmed()},
        {"FOLDER", "Folder bazowy", storedFolder(e.folder).trimmed()},
        {"FOLDER_PRT", "Definicja drukarek", e.folderPrt.trimmed()},
    };
    for (const auto& f : texts) {
        const int w = width(f.field);
        if (f.value.size() > w) {
            m_port.message(QStringLiteral("Tekst w polu \"%1\" jest za długi - może mieć najwyżej "
                                          "%2 znaków, a ma %3...")
                               .arg(QString::fromUtf8(f.label))
                               .arg(w)
                               .arg(f.value.size()),
                           QStringLiteral("Nic z tego..."));
            return false;
        }
    }
    const struct {
        const char* field;
        const char* label;
        double value;
    } numbers[] = {{"NR_PRAC", "Nr.w kart.pracowników", e.nrPrac},
                   {"KASA", "Numer kasy (jeśli korzysta)", e.kasa}};
    for (const auto& f : numbers) {
        // The limit is 10 to the power of the width: a width of 3 gives 1000, so 999 passes and
        // 1000 is refused. Negative numbers are refused with the same message.
        double limit = 1;
        for (int i = 0; i < width(f.field); ++i)
            limit *= 10;
        if (f.value < 0 || f.value >= limit) {
            m_port.message(QStringLiteral("Liczba w polu \"%1\" jest za duża - może mieć najwyżej "
                                          "%2 cyfry...")
                               .arg(QString::fromUtf8(f.label))
                               .arg(width(f.field)),
                           QStringLiteral("Nic z tego..."));
            return false;
        }
    }
    return true;
}

// Fills the record the cursor stands on, so the caller must have positioned it and run fits()
// before. The identifier is not written here; add() stores it.
UserList::Save UserList::write(const UserEntry& e)
{
    store::Cursor* c = kody();
    const std::pair<const char*, store::Value> values[] = {
        {"IMIE", e.imie.toStdString()},
        {"NAZWISKO", e.nazwisko.toStdString()},
        {"NR_PRAC", store::Value(e.nrPrac)},
        {"ACC_MOD", e.accMod.toStdString()},
        {"KASA", store::Value(e.kasa)},
        {"INFO", e.info.toStdString()},
        {"FOLDER", storedFolder(e.folder).toStdString()},
        {"FOLDER_PRT", e.folderPrt.toStdString()},
    };
    bool ok = true;
    // replace() stands before "&& ok" so that the remaining fields are still tried after one has
    // failed. A Failed result can therefore leave part of the entry in the record.
    for (const auto& [field, value] : values)
        ok = c->replace(field, value).isOk() && ok;
    ok = c->flush().isOk() && ok;
    if (!ok) {
        m_port.message(QStringLiteral("Nie udało się zapisać danych użytkownika - spróbuj "
                                      "ponownie za chwilę..."),
                       QStringLiteral("Nic z tego..."));
        return Save::Failed;
    }
    return Save::Stored;
}

UserList::Save UserList::add(const UserEntry& e, std::uint32_t* recno)
{
    const QString kod = e.kod.trimmed().toUpper();
    if (kod.isEmpty() || find(kod) != 0) {
        m_port.message(QStringLiteral("Wciśnij ENTER..."),
                       QStringLiteral("Podałeś istniejący identyfikator..."));
        return Save::Exists;
    }
    if (kod.size() > 4 || !fits(e))
        return Save::TooLong;
    store::Cursor* c = kody();
    if (!c->appendBlank() || !c->replace("KOD", kod.toStdString())) {
        // If the append itself failed, the cursor may still be on an existing user, so the record
        // is deleted only when its identifier is empty.
        if (!c->eof() && textOf(*c, "KOD").trimmed().isEmpty())
            c->deleteRecord();
        m_port.message(QStringLiteral("Nie udało się zapisać danych użytkownika - spróbuj "
                                      "ponownie za chwilę..."),
                       QStringLiteral("Nic z tego..."));
        return Save::Failed;
    }
    // Handed over before the other fields are written, so the caller has the number even when
    // write() returns Failed.
    if (recno)
        *recno = c->recno();
    return write(e);
}

UserList::Save UserList::change(std::uint32_t recno, const UserEntry& e)
{
    if (!go(recno))
        return Save::NoUser;
    if (!fits(e))
        return Save::TooLong;
    // write() works on the current record, so the cursor must stand on this user here.
    if (!go(recno))
        return Save::NoUser;
    return write(e);
}

bool UserList::clearPassword(std::uint32_t recno)
{
    return go(recno) && kody()->replace("PASWORD", std::string()).isOk() && kody()->flush().isOk();
}

// The former rights letters are overwritten and not kept anywhere here; rows() recognises a
// blocked user by this exact word.
bool UserList::block(std::uint32_t recno)
{
    return go(recno) && kody()->replace("ACC_MOD", std::string("BLOKADA")).isOk() &&
           kody()->flush().isOk();
}

} // namespace zep
