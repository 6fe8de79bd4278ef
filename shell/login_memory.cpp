/*
 * Remembers a login and its password for one day in a file named after the date, and gives them
 * back only when the recorded operating system user is the current one. write seals the password
 * in a libsodium secret box and read opens it again, both with a key from a separate file. That
 * key is created only when sealing, because a new one could not open an existing box. Failures on
 * the reading side mean an absent pair or an empty password, so the user simply types it.
 */
#include "shell/login_memory.h"

#include "shared/lib/memfile.h"
#include "shared/lib/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#ifndef Q_OS_WIN
#include <pwd.h>
#include <unistd.h>
#endif

namespace zep
{

namespace
{

// Tells a sealed password from one stored as plain text; unseal decides by this prefix alone.
constexpr char kSealMark[] = "sbx1:";

bool sodiumReady()
{
    // sodium_init gives 0 the first time, 1 when it was already done and a negative number on
    // failure. The static keeps the result, so the call is made once.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const QString kLogin = QStringLiteral("day_has_login");
const QString kPass = QStringLiteral("day_has_pass");
const QString kUser = QStringLiteral("day_has_user");

QString textOf(const std::vector<MemEntry>& entries, const QString& name, bool* present)
{
    for (const MemEntry& e : entries) {
        // Case is ignored because write stores the names in capitals while the constants are in
        // small letters. An entry with the right name but another type is passed over, and
        // `present` tells an empty text from an absent one.
        if (e.name.compare(name, Qt::CaseInsensitive) == 0 &&
            std::holds_alternative<QString>(e.value)) {
            *present = true;
            return std::get<QString>(e.value);
        }
    }
    *present = false;
    return QString();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

LoginMemory::LoginMemory(QString logsFolder, QString keyFile, QString osUser)
    : m_folder(std::move(logsFolder)), m_keyFile(std::move(keyFile)), m_osUser(std::move(osUser))
{
}

QString LoginMemory::defaultLogsFolder()
{
    return localPath(QStringLiteral("c:\\belton\\logs"));
}

QString LoginMemory::defaultKeyFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/login_memory.key");
}

QString LoginMemory::currentOsUser()
{
#ifndef Q_OS_WIN
    // Looks up the account of the effective user and falls back to the environment when there is
    // no entry. write records this name and read compares it.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return qEnvironmentVariable("USER");
#else
    return qEnvironmentVariable("USERNAME");
#endif
}

bool LoginMemory::folderExists() const
{
    return !m_folder.isEmpty() && QFileInfo(m_folder).isDir();
}

bool LoginMemory::ensureFolder() const
{
    if (folderExists())
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    const QString root = QDir::cleanPath(drivesRoot());
    const QString folder = QDir::cleanPath(m_folder);
    // Both paths are cleaned first so that comparing them as text is meaningful. The added slash
    // keeps a sibling out: with the root "/a/drives", "/a/drives2/logs" is not below it and is not
    // created.
    if (root.isEmpty() || !folder.startsWith(root + u'/'))
        return false;
    return QDir().mkpath(folder);
#endif
}

QString LoginMemory::fileFor(const QDate& day) const
{
    // Year, month and day are padded to eight digits, so each day has its own name and yesterday's
    // file is not found today.
    return findFile(m_folder, day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".has"));
}

std::optional<RememberedLogin> LoginMemory::read(const QDate& day) const
{
    QFile file(fileFor(day));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto entries = decodeMem(file.readAll());
    if (!entries)
        return std::nullopt;
    bool present = false;
    const QString user = textOf(*entries, kUser, &present);
    // Only the workstation user who logged in gets the pair back; a file of an earlier form
    // names nobody and is not used.
    if (!present || user.isEmpty() || user != m_osUser)
        return std::nullopt;
    RememberedLogin pair;
    pair.login = textOf(*entries, kLogin, &present).trimmed();
    if (pair.login.isEmpty())
        return std::nullopt;
    // A box that cannot be opened costs only the password: the login still comes back, with the
    // password empty.
    pair.password = unseal(textOf(*entries, kPass, &present)).value_or(QString()).trimmed();
    return pair;
}

bool LoginMemory::write(const QDate& day, const QString& login, const QString& password,
                        QString* error) const
{
    if (!ensureFolder())
        return false;
    // Sealed before the old files are removed, so a missing key leaves the previous memory
    // untouched.
    const std::optional<QString> sealed = seal(password.trimmed());
    if (!sealed) {
        if (error)
            *error = QStringLiteral("no key for the login memory");
        return false;
    }
    QDir dir(m_folder);
    // Takes every day's file in the folder, today's included, so passwords of earlier days do not
    // pile up.
    const QStringList old = dir.entryList({QStringLiteral("*.has")}, QDir::Files);
    for (const QString& name : old)
        dir.remove(name);

    std::vector<MemEntry> entries;
    entries.push_back({kLogin.toUpper(), login.trimmed(), int(login.trimmed().size()), 0});
    entries.push_back({kPass.toUpper(), *sealed, int(sealed->size()), 0});
    entries.push_back({kUser.toUpper(), m_osUser, int(m_osUser.size()), 0});
    QString why;
    const QByteArray bytes = encodeMem(entries, &why);
    QFile file(fileFor(day));
    // No bytes means that the encoding failed, with the reason in `why`; otherwise the file's own
    // error is reported. A partly written file is removed below.
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        if (error)
            *error = why.isEmpty() ? file.errorString() : why;
        file.remove();
        return false;
    }
    file.close();
    file.setPermissions(kOwnerOnly);
    return true;
}

void LoginMemory::erase(const QDate& day) const
{
    QFile::remove(fileFor(day));
}

QByteArray LoginMemory::key(bool create) const
{
    if (!sodiumReady() || m_keyFile.isEmpty())
        return QByteArray();
    QFile file(m_keyFile);
    if (file.exists()) {
        // A key readable by others is no secret: it is put back to owner only at once.
        if ((file.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) !=
            0)
            file.setPermissions(kOwnerOnly);
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray bytes = file.readAll();
        // A file of the wrong length is treated as no key and is not replaced, so sealing and
        // unsealing fail until it is gone.
        return bytes.size() == crypto_secretbox_KEYBYTES ? bytes : QByteArray();
    }
    if (!create)
        return QByteArray();
    QDir().mkpath(QFileInfo(m_keyFile).absolutePath());
    // NewOnly fails if the file has appeared since the test above, so a key just made by another
    // process is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QByteArray();
    // The rights are narrowed while the file is still empty, before the key goes in.
    if (!file.setPermissions(kOwnerOnly)) {
        file.close();
        file.remove();
        return QByteArray();
    }
    QByteArray bytes(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(bytes.data()));
    // The flush brings out write errors that buffering would hide. Without the removal, a
    // shortened key would be found by later calls and rejected each time.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        file.remove();
        return QByteArray();
    }
    return bytes;
}

std::optional<QString> LoginMemory::seal(const QString& password) const
{
    const QByteArray k = key(true);
    if (k.isEmpty())
        return std::nullopt;
    const QByteArray plain = password.toUtf8();
    // Laid out as nonce (24 bytes), authentication tag (16) and encrypted text: an 8-byte password
    // takes 48 bytes, which is 64 characters in Base64 after the mark.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(),
                   '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    // A nonce must not repeat under the same key, so each sealing draws a new one and stores it in
    // front, where unseal needs it. The same password therefore gives a different text each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char*>(k.constData()));
    return QString::fromLatin1(kSealMark) + QString::fromLatin1(out.toBase64());
}

std::optional<QString> LoginMemory::unseal(const QString& stored) const
{
    const QString value = stored.trimmed();
    // Text without the mark is handed back as it stands, as a password that was never sealed.
    if (!value.startsWith(QLatin1String(kSealMark)))
        return value;
    const QByteArray k = key(false);
    if (k.isEmpty())
        return std::nullopt;
    // sizeof counts the closing zero, so the mark's 6 bytes less 1 skip its 5 characters.
    const QByteArray box = QByteArray::fromBase64(value.mid(int(sizeof(kSealMark)) - 1).toLatin1());
    const int minimum = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Below 40 bytes there is no room for nonce and tag, and the size of `plain` would be
    // negative.
    if (box.size() < minimum)
        return std::nullopt;
    QByteArray plain(box.size() - minimum, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    // The tag is verified here, so another key or a changed byte gives a failure and not garbled
    // text.
    if (crypto_secretbox_open_easy(
            reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
            static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
            reinterpret_cast<const unsigned char*>(k.constData())) != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

} // namespace zep
