#include "shell/passwords.h"

#include <sodium.h>

namespace zep
{

namespace
{

bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

constexpr char kMark[] = "$argon2";

} // namespace

QString normalPassword(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString hashPassword(const QString& typed)
{
    if (!sodiumReady())
        return QString();
    const QByteArray plain = normalPassword(typed).toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool isHashedPassword(const QString& stored)
{
    return stored.trimmed().startsWith(QLatin1String(kMark));
}

bool isPlainPassword(const QString& stored)
{
    return !stored.trimmed().isEmpty() && !isHashedPassword(stored);
}

bool decr_pas(const QString& typed, const QString& stored)
{
    const QString value = stored.trimmed();
    if (value.isEmpty())
        return false;
    if (!isHashedPassword(value))
        return normalPassword(typed) == normalPassword(value);
    if (!sodiumReady())
        return false;
    const QByteArray hash = value.toLatin1();
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray plain = normalPassword(typed).toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                    static_cast<unsigned long long>(plain.size())) == 0;
}

} // namespace zep
