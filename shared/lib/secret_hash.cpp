/*
 * Makes and checks one-way hashes with libsodium, which both functions first make sure is
 * initialised. The salt and the limits are part of the stored text, so verifySecret needs nothing
 * else to repeat the computation.
 */
#include "shared/lib/secret_hash.h"

#include <sodium.h>

namespace zep {
namespace {

bool sodiumReady()
{
    // sodium_init gives 1 when the library was already initialised, so only a negative result is a
    // failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

QString hashSecret(const QString& plain)
{
    if (!sodiumReady())
        return QString();
    const QByteArray bytes = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verifySecret(const QString& plain, const QString& stored)
{
    if (stored.isEmpty() || !sodiumReady())
        return false;
    const QByteArray hash = stored.toLatin1();
    // A valid stored form fits into crypto_pwhash_STRBYTES together with its closing zero, so a
    // longer text is refused beforehand.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray bytes = plain.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size()))
        == 0;
}

} // namespace zep
