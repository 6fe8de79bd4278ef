/*
 * Carries a login step by step for a window that owns the input fields: open prefills them,
 * leaveIdent names the user, and confirm verifies the password and passes a good one to succeed.
 * The steps share the KODY work area and its current record, so seekUser must have found the user
 * before the record is read or written. The login globals are filled only in succeed, and each
 * refusal clears them. The pair remembered for today fills the fields at the start, and the
 * outcome may replace or erase it. Two text shifts and the firm's header line stand beside the
 * class.
 */
#include "shell/login.h"

#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/table_access.h"
#include "shell/open_all.h"
#include "shell/passwords.h"

namespace zep
{

namespace
{

const QString kKody = QStringLiteral("KODY");

void put(PublicVars& vars, const QString& name, const PubValue& value)
{
    // Assigns first and declares only when that fails, so callers need not know whether the
    // variable exists yet.
    if (!vars.set(name, value))
        vars.declare(name, value);
}

QString identKey(const QString& ident)
{
    // One form for both the table lookup and the comparison with the remembered login, so " an1 "
    // and "AN1" are the same user.
    return ident.trimmed().toUpper();
}

store::DateTime toStamp(const QDateTime& t)
{
    // The time of day is kept as milliseconds since midnight: 01:00:00 becomes 3600000. The
    // largest value, below 86400000, fits 32 bits.
    const QDate d = t.date();
    return store::DateTime{store::Date{d.year(), d.month(), d.day()},
                           static_cast<std::int32_t>(t.time().msecsSinceStartOfDay())};
}

} // namespace

namespace
{

QString shifted(const QString& text, int direction)
{
    // The length comes from the trimmed text but the characters are taken from the left of the
    // untrimmed one, so trailing blanks drop out while leading ones are counted and shifted.
    const qsizetype n = text.trimmed().size();
    QByteArray bytes = cp1250Bytes(text.left(n));
    // The shift grows with the position, starting at 1: upwards "ABC" becomes "BDF" (+1, +2, +3),
    // and direction -1 leads back. The mask wraps at the byte limits, so 0xFF raised by 1 becomes
    // 0x00.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((static_cast<unsigned char>(bytes[i]) + direction * int(i + 1)) & 0xFF);
    return cp1250Text(bytes);
}

QString lineText(const PublicVars& vars, const char* name)
{
    const PubValue* v = vars.find(QString::fromLatin1(name));
    return v && typeOf(*v) == PubType::Text ? std::get<QString>(*v).trimmed() : QString();
}

} // namespace

QString crypt_gaq(const QString& text)
{
    return shifted(text, 1);
}

QString decrypt_gaq(const QString& text)
{
    return shifted(text, -1);
}

QString firm_header(const PublicVars& vars)
{
    // A line that is undeclared or not text counts as empty while the separators stay, so with no
    // firm data the header is eight blanks.
    return QStringLiteral("   ") + lineText(vars, "line_adr1") + QStringLiteral("   ") +
           lineText(vars, "line_adr2") + QStringLiteral("  ") + lineText(vars, "line_adr3");
}

void clear_login_globals(PublicVars& vars)
{
    for (const char* name : {"has_imie", "has_nazwisko", "has_user", "has_fol_prt"})
        put(vars, QString::fromLatin1(name), QString());
    put(vars, QStringLiteral("has_prac"), 0.0);
    put(vars, QStringLiteral("has_kasa"), 0.0);
    put(vars, QStringLiteral("has_status"), QStringLiteral(" "));
    put(vars, QStringLiteral("has_folder"), QStringLiteral("c:\\"));
}

// The memory, port, variables and work areas are held by reference and must outlive this object.
LoginLogic::LoginLogic(const LoginMemory& memory, AdminGate gate, DialogPort& port,
                       PublicVars& vars)
    : m_areas(workAreas()), m_memory(memory), m_gate(std::move(gate)), m_port(port), m_vars(vars)
{
}

bool LoginLogic::kodyOpen() const
{
    return m_areas.isOpen("KODY");
}

LoginLogic::Step LoginLogic::open(View& view)
{
    view = View();
    // Kept for the whole login: confirm uses it to recognise another user's prefilled password,
    // succeed to decide whether the pair must be written again.
    m_remembered = m_memory.read(today()).value_or(RememberedLogin());
    view.ident = m_remembered.login;
    view.password = m_remembered.password;
    // With the repeat field prefilled as well, the remembered user who has no stored password yet
    // is not asked to type it a second time.
    view.repeat = m_remembered.password;
    view.focus = Focus::Ident;

    if (!openUserTable()) {
        clearGlobals();
        const PubValue* dir = pub().find(QStringLiteral("sys_dir"));
        const QString sysDir =
            dir && typeOf(*dir) == PubType::Text ? std::get<QString>(*dir) : QString();
        m_port.message(QStringLiteral("Nie udało się otworzyć pliku haseł w lokalizacji: ") +
                           sysDir,
                       QStringLiteral("Spróbuj ponownie..."), 0, 4000);
        return Step::Refused;
    }
    return Step::Stay;
}

bool LoginLogic::seekUser(const QString& ident)
{
    const QString key = identKey(ident);
    store::Cursor* c = m_areas.cursor("KODY");
    // The order is selected at each search because the work area is shared and other code may have
    // switched it. An empty key, a closed table and a failed seek all give false, which callers
    // treat as an unknown user.
    if (key.isEmpty() || !c || !c->setOrder(1))
        return false;
    const store::Result<bool> found = c->seek(key.toStdString(), true);
    return found.isOk() && found.value();
}

QString LoginLogic::field(const char* name)
{
    // The cursor is used without a null test, so this and number need KODY open and standing on
    // the wanted record. An error or a value of another type reads as empty text.
    store::Result<store::Value> v = m_areas.cursor("KODY")->get(name);
    if (!v || v->kind() != store::Value::Kind::Text)
        return QString();
    return QString::fromStdString(v->text());
}

double LoginLogic::number(const char* name)
{
    store::Result<store::Value> v = m_areas.cursor("KODY")->get(name);
    if (!v || v->kind() != store::Value::Kind::Number)
        return 0.0;
    return v->number();
}

QString LoginLogic::nameLine()
{
    return field("IMIE").trimmed() + QLatin1Char(' ') + field("NAZWISKO").trimmed();
}

bool LoginLogic::blocked()
{
    // The block is a special value of the rights field, the same field that setGlobals copies to
    // has_status, so blocked users must be turned away before that.
    return field("ACC_MOD").trimmed() == QStringLiteral("BLOKADA");
}

void LoginLogic::refuseBlocked()
{
    clearGlobals();
    m_port.message(QStringLiteral("Twój identyfikator został zablokowany przez administratora..."),
                   QStringLiteral("Nic z tego..."), 0, 4000);
}

void LoginLogic::clearGlobals()
{
    clear_login_globals(m_vars);
}

void LoginLogic::setGlobals()
{
    put(m_vars, QStringLiteral("has_imie"), field("IMIE"));
    put(m_vars, QStringLiteral("has_nazwisko"), field("NAZWISKO"));
    put(m_vars, QStringLiteral("has_user"), field("KOD"));
    put(m_vars, QStringLiteral("has_prac"), number("NR_PRAC"));
    put(m_vars, QStringLiteral("has_status"), field("ACC_MOD"));
    const double kasa = number("KASA");
    // A record without a cash desk gets desk 1, so 0 in has_kasa remains the mark of nobody logged
    // in.
    put(m_vars, QStringLiteral("has_kasa"), kasa == 0.0 ? 1.0 : kasa);
    const QString folder = field("FOLDER").trimmed();
    put(m_vars, QStringLiteral("has_folder"),
        folder.isEmpty() || folder.contains(QLatin1Char(' ')) ? QStringLiteral("c:\\") : folder);
    put(m_vars, QStringLiteral("has_fol_prt"), field("FOLDER_PRT"));
}

bool LoginLogic::storePassword(const QString& stored)
{
    store::Cursor* c = m_areas.cursor("KODY");
    // An empty text is refused because confirm takes an empty PASWORD as a user who has yet to
    // choose one; a failed hash must not produce that state. Success also needs the flush.
    return !stored.isEmpty() && c->replace("PASWORD", stored.toStdString()).isOk() &&
           c->flush().isOk();
}

LoginLogic::Step LoginLogic::leaveIdent(View& view)
{
    if (!kodyOpen()) {
        clearGlobals();
        m_port.message(QStringLiteral("Spróbuj ponownie..."),
                       QStringLiteral("Nie udało się dostać do pliku haseł"));
        return Step::Refused;
    }
    if (!seekUser(view.ident)) {
        view.name = unknownUserText();
        clearGlobals();
        return Step::Stay;
    }
    // The name is shown; the globals wait for the password.
    view.name = nameLine();
    if (blocked()) {
        refuseBlocked();
        return Step::Refused;
    }
    return Step::Stay;
}

LoginLogic::Step LoginLogic::confirm(View& view)
{
    // Blanks alone count as nothing typed, so an empty password reaches neither the hashing nor
    // the verification.
    if (view.ident.trimmed().isEmpty() || view.password.trimmed().isEmpty()) {
        m_port.message(
            QStringLiteral("Musisz podać identyfikator i hasło... (jeśli nie znasz, wciśnij ESC)"),
            QStringLiteral("Nic z tego"));
        view.focus = Focus::Ident;
        return Step::Stay;
    }
    if (!kodyOpen()) {
        clearGlobals();
        m_port.message(QStringLiteral("Spróbuj ponownie za chwilę..."),
                       QStringLiteral("Nie udało się dostać do pliku haseł"));
        return Step::Refused;
    }
    // Searches again, since the identifier may have changed or the shared cursor moved after
    // leaveIdent.
    if (!seekUser(view.ident)) {
        view.name = unknownUserText();
        clearGlobals();
        view.ident.clear();
        view.password.clear();
        view.repeat.clear();
        view.focus = Focus::Ident;
        return Step::Stay;
    }
    view.name = nameLine();
    if (blocked()) {
        refuseBlocked();
        return Step::Refused;
    }

    const QString ident = identKey(view.ident);
    const QString password = view.password.trimmed();
    QString stored = field("PASWORD").trimmed();
    if (stored.isEmpty()) {
        // A first login. The remembered password belongs to the identifier it was remembered
        // with; for any other user it must be typed anew.
        const bool foreign = !m_remembered.password.isEmpty() &&
                             password == m_remembered.password &&
                             ident != identKey(m_remembered.login);
        // If AN1 was remembered and BO2, without a stored password, confirms the prefilled one,
        // the fields are emptied and BO2 must type it twice. The cleared memory also makes succeed
        // write the new pair.
        if (foreign) {
            // Asked once: what is typed from here on is the user's own choice.
            m_remembered.password.clear();
            view.password.clear();
            view.repeat.clear();
            view.showRepeat = true;
            view.focus = Focus::Password;
            return Step::Stay;
        }
        // The first entry is kept and only the repetition is asked for again.
        if (view.repeat.trimmed() != password) {
            view.showRepeat = true;
            view.repeat.clear();
            view.focus = Focus::Repeat;
            return Step::Stay;
        }
        // Asked only after both entries agree, so typing errors do not call for the administrator
        // each time. A missing gate counts as a refusal.
        if (!m_gate || !m_gate()) {
            clearGlobals();
            return Step::Refused;
        }
        // The gate may have moved the cursor of KODY (it reads no table, but be sure).
        if (!seekUser(ident) || !storePassword(hashPassword(password))) {
            clearGlobals();
            m_port.message(QStringLiteral("Nie udało się zapisać hasła, spróbuj ponownie..."),
                           QStringLiteral("Nic z tego..."));
            return Step::Refused;
        }
        // Read back from the table, so a newly chosen password goes through the same verification
        // as an old one, against what was really stored.
        stored = field("PASWORD").trimmed();
    }

    // A wrong password also deletes today's remembered file, so the next opening does not offer
    // that pair again.
    if (!decr_pas(password, stored)) {
        m_port.message(QStringLiteral("Wiesz co... włamywaczu? ...spadaj! :)"),
                       QStringLiteral("Błędne hasło..."));
        clearGlobals();
        m_memory.erase(today());
        return Step::Refused;
    }
    return succeed(view, ident, password);
}

LoginLogic::Step LoginLogic::succeed(View& view, const QString& ident, const QString& password)
{
    store::Cursor* c = m_areas.cursor("KODY");
    // A record locked by another workstation is reported to the user by the write itself; the
    // login goes on without its stamp.
    zep::replace(QStringLiteral("LOG_IN"), store::Value(toStamp(m_clock())), kKody);
    c->flush();

    view.name = nameLine();
    setGlobals();

    // The clear text is known to be right at this point, so a password still stored plainly can be
    // replaced by its hash. The result is not tested: a failed write does not undo the login, and
    // the next one tries again.
    if (isPlainPassword(field("PASWORD")))
        storePassword(hashPassword(password));

    // Depends on setGlobals having run, as the folder is taken from the globals and not from the
    // record.
    const QString folder = localPath(m_vars.text(QStringLiteral("has_folder")));
    const struct {
        const char* file;
        const char* pattern;
    } userFiles[] = {{"FISK.MEM", "fisk_*"}, {"QUB.MEM", "qub_*"}, {"LOGO.MEM", "logo_*"}};
    bool first = true;
    for (const auto& f : userFiles) {
        restoreMem(findFile(folder, QString::fromLatin1(f.file)), QString::fromLatin1(f.pattern),
                   m_vars);
        // Done after the first file whether or not anything was restored from it, so lp_fisk
        // starts from 0 at each login.
        if (first)
            put(m_vars, QStringLiteral("lp_fisk"), 0.0);
        first = false;
    }

    // An unchanged pair is not written again; a difference in either part, or an empty remembered
    // part, causes a write. Its result is ignored because the login stands without it.
    if (m_memory.ensureFolder() &&
        (ident != m_remembered.login.trimmed() || password != m_remembered.password.trimmed() ||
         m_remembered.login.trimmed().isEmpty() || m_remembered.password.trimmed().isEmpty()))
        m_memory.write(today(), ident, password);
    return Step::Accepted;
}

void LoginLogic::cancel()
{
    clearGlobals();
}

} // namespace zep
