/*
 * Keeps the installation's identity in a small text file and obtains it from the user when that
 * file is missing. loadIdentity drives the rest: readIdentity sorts the file into found, missing
 * or damaged, and only a missing one leads to the prompt, whose answer is checked, recoded, hashed
 * and then written. readIdentity and writeIdentity have to agree on header, keys and encoding,
 * because a file lacking one of the five keys is rejected. The one-argument checkAdminId and
 * adminIdSet look at line_haslo among the public variables, not at the file, so they see an
 * identity only once it has been put there.
 */
#include "shell/identity.h"

#include "shared/lib/paths.h"
#include "shared/lib/polish.h"
#include "shared/lib/secret_hash.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zep {

namespace {

const QByteArray kHeader = QByteArrayLiteral("ZEP-IDENT 1");

QString title()
{
    // The variable may be undeclared or hold another type, and std::get would throw on the wrong
    // alternative; the fixed caption covers both cases.
    const PubValue* name = pub().find(QStringLiteral("ap_name"));
    if (name && typeOf(*name) == PubType::Text)
        return std::get<QString>(*name);
    return QStringLiteral("Belton-ZEP");
}

// The code page 852 form of a line typed in the program's own letters.
QString to852(const QString& line)
{
    return cnv_pl(line, QStringLiteral("W"), QStringLiteral("L"));
}

// Whether `line` comes back unchanged from its code page 852 form: no character outside code
// page 1250, and none whose byte would read back as a Polish letter of code page 852.
bool survives852(const QString& line)
{
    if (cp1250Text(cp1250Bytes(line)) != line)
        return false;
    const QString back = cnv_pl(to852(line), QStringLiteral("L"), QStringLiteral("W"));
    // cnv_pl gives empty text for a line of blanks only.
    return back == line || (line.trimmed().isEmpty() && back.isEmpty());
}

} // namespace

IdentityRead readIdentity(const QString& folder)
{
    // The outcome starts as Missing, so returning at once for an absent file reports exactly that.
    IdentityRead result;
    const QString path = findFile(folder, QString::fromLatin1(kIdentityFile));
    QFile file(path);
    if (!file.exists())
        return result;
    // Set in advance so that each early return below reports Damaged with its own message; only
    // the end of the method turns it into Found.
    result.outcome = IdentityOutcome::Damaged;
    if (!file.open(QIODevice::ReadOnly)) {
        result.message = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    QList<QByteArray> lines = bytes.split('\n');
    // Splitting at '\n' leaves the '\r' of the CR LF pairs that writeIdentity produces. With it
    // removed, the header compares equal and lines ended by a bare LF are accepted too.
    for (QByteArray& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    if (lines.isEmpty() || lines.front() != kHeader) {
        result.message = QStringLiteral("brak nagłówka pliku");
        return result;
    }
    std::map<QByteArray, QString> values;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // Only the first '=' separates key and value, since the hash contains more of them:
        // "HASLO=$argon2id$v=19" gives the key HASLO and the value "$argon2id$v=19". Lines without
        // '=' or with nothing before it are skipped, and of a repeated key the last value stays.
        const qsizetype eq = lines[i].indexOf('=');
        if (eq > 0)
            values[lines[i].left(eq)] = cp1250Text(lines[i].mid(eq + 1));
    }
    // A key has to be present but its value may be empty: "ADR2=" passes, a file with no ADR2 line
    // does not.
    for (const char* key : {"ADR1", "ADR2", "ADR3", "BIURO", "HASLO"}) {
        if (!values.count(QByteArray(key))) {
            result.message = QStringLiteral("brak pozycji %1").arg(QLatin1String(key));
            return result;
        }
    }
    const QString hash = values[QByteArrayLiteral("HASLO")];
    // Tests the prefix of libsodium's encoded hash, so an identifier entered by hand in clear text
    // makes the file count as damaged.
    if (!hash.startsWith(QLatin1String("$argon2"))) {
        result.message = QStringLiteral("identyfikator administratora nie jest zaszyfrowany");
        return result;
    }
    result.outcome = IdentityOutcome::Found;
    result.identity.line_adr1 = values[QByteArrayLiteral("ADR1")];
    result.identity.line_adr2 = values[QByteArrayLiteral("ADR2")];
    result.identity.line_adr3 = values[QByteArrayLiteral("ADR3")];
    result.identity.line_biuro = values[QByteArrayLiteral("BIURO")];
    result.identity.line_haslo = hash;
    return result;
}

bool writeIdentity(const QString& folder, const InstallationIdentity& identity, QString* error)
{
    const QString fields[] = {identity.line_adr1, identity.line_adr2, identity.line_adr3,
                              identity.line_biuro, identity.line_haslo};
    for (const QString& f : fields) {
        // A line break inside a value would end its line early, and the remainder could be read
        // back as a key of its own.
        if (f.contains(u'\n') || f.contains(u'\r')) {
            if (error)
                *error = QStringLiteral("znak końca wiersza w danych");
            return false;
        }
    }
    QByteArray bytes = kHeader + "\r\n";
    // Paired with `fields` by position, so both arrays must keep the same order and length.
    const char* keys[] = {"ADR1", "ADR2", "ADR3", "BIURO", "HASLO"};
    // The firm lines already hold code page 852 bytes in their code page 1250 reading, so encoding
    // them as 1250 puts the 852 bytes in the file without a second recoding.
    for (int i = 0; i < 5; ++i)
        bytes += QByteArray(keys[i]) + '=' + cp1250Bytes(fields[i]) + "\r\n";

    QSaveFile file(findFile(folder, QString::fromLatin1(kIdentityFile)));
    // The operands run in order, so commit replaces the old file only after a complete write;
    // after a failure in an earlier step the previous file is still in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

QString hashAdminId(const QString& id)
{
    return hashSecret(id.toUpper());
}

bool checkAdminId(const QString& typed, const QString& stored)
{
    // Capitals on both sides make "ab1c" match a hash made from "AB1C". The hash is salted, so two
    // hashes of one identifier differ and comparing them as text would not work.
    return verifySecret(typed.toUpper(), stored);
}

bool checkAdminId(const QString& typed)
{
    const PubValue* stored = pub().find(QStringLiteral("line_haslo"));
    if (!stored || typeOf(*stored) != PubType::Text)
        return false;
    return checkAdminId(typed, std::get<QString>(*stored));
}

bool adminIdSet()
{
    const PubValue* stored = pub().find(QStringLiteral("line_haslo"));
    return stored && typeOf(*stored) == PubType::Text && !std::get<QString>(*stored).trimmed().isEmpty();
}

std::optional<IdentityAnswer> ScriptedIdentityPrompt::askIdentity()
{
    // Counts the question that finds the queue empty as well.
    ++asked;
    if (answers.empty())
        return std::nullopt;
    IdentityAnswer a = std::move(answers.front());
    answers.pop_front();
    return a;
}

QString checkIdentityAnswer(const IdentityAnswer& answer)
{
    // Checks the lines as typed, before loadIdentity recodes them, because characters lost in
    // recoding could no longer be named in the message.
    for (const QString& line : {answer.adr1, answer.adr2, answer.adr3}) {
        if (line.contains(u'\n') || line.contains(u'\r') || !survives852(line))
            return QStringLiteral("Dane firmy zawierają znaki, których nie można zapisać: ") +
                   line;
    }
    const QString id = answer.adminId;
    // Blanks inside are allowed: "A 1B" passes, while " A1B" has four characters but fails the
    // trim comparison.
    if (id.size() != 4 || id.trimmed() != id)
        return QStringLiteral("Identyfikator administratora musi mieć dokładnie 4 znaki "
                              "(bez spacji na początku i na końcu)...");
    return QString();
}

InstallationIdentity loadIdentity(const QString& folder, IdentityPrompt* prompt,
                                  DialogPort& port)
{
    InstallationIdentity empty;
    empty.line_biuro = QStringLiteral("0");

    const IdentityRead read = readIdentity(folder);
    if (read.outcome == IdentityOutcome::Found)
        return read.identity;
    const QString path = findFile(folder, QString::fromLatin1(kIdentityFile));
    // Returns before the prompt, so a new answer never overwrites a damaged file that might still
    // be repaired.
    if (read.outcome == IdentityOutcome::Damaged) {
        port.message(QStringLiteral("Plik danych firmy ") + QDir::toNativeSeparators(path) +
                         QStringLiteral(" jest uszkodzony (") + read.message +
                         QStringLiteral(").\rDane firmy i identyfikator administratora nie "
                                        "zostały wczytane..."),
                     title(), 48);
        return empty;
    }
    if (!prompt)
        return empty;

    // Only a refused answer goes round again; giving up, a failed hash and an accepted answer all
    // leave the loop.
    for (;;) {
        const std::optional<IdentityAnswer> answer = prompt->askIdentity();
        if (!answer)
            return empty;
        const QString refusal = checkIdentityAnswer(*answer);
        if (!refusal.isEmpty()) {
            port.message(refusal, title(), 48);
            continue;
        }
        InstallationIdentity identity;
        identity.line_adr1 = to852(answer->adr1);
        identity.line_adr2 = to852(answer->adr2);
        identity.line_adr3 = to852(answer->adr3);
        identity.line_biuro = answer->office ? QStringLiteral("1") : QStringLiteral("0");
        identity.line_haslo = hashAdminId(answer->adminId);
        // Stops before writing, since readIdentity would reject a file with an empty hash as
        // damaged on the next start.
        if (identity.line_haslo.isEmpty()) {
            port.message(QStringLiteral("Nie udało się zaszyfrować identyfikatora "
                                        "administratora..."),
                         title(), 16);
            return empty;
        }
        QString error;
        if (!writeIdentity(folder, identity, &error))
            port.message(QStringLiteral("Nie udało się zapisać danych firmy w pliku ") +
                             QDir::toNativeSeparators(path) + QStringLiteral(": ") + error,
                         title(), 48);
        // Used for this run even when it could not be saved; the next start asks again.
        return identity;
    }
}

} // namespace zep
