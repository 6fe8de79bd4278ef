/*
 * Normalises, hashes and checks user passwords. Hashing and checking both pass the typed text
 * through normalPassword, so changing that function would make existing hashes stop matching.
 */
#include "shell/passwords.h"

#include "shared/lib/secret_hash.h"

namespace zep
{

namespace
{

constexpr char kMark[] = "$argon2";

} // namespace

QString normalPassword(const QString& typed)
{
    return typed.trimmed().toUpper();
}

QString hashPassword(const QString& typed)
{
    return hashSecret(normalPassword(typed));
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
    // Both sides are normalised, so a stored "Abc " matches a typed "aBC".
    if (!isHashedPassword(value))
        return normalPassword(typed) == normalPassword(value);
    return verifySecret(normalPassword(typed), value);
}

} // namespace zep
