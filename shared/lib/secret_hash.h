#pragma once

#include <QString>

// The stored form of a secret (a password, the administrator identifier, a pass phrase): a
// salted one-way hash, libsodium's crypto_pwhash_str with the interactive limits, so that a
// login stays quick. Callers bring the secret into its compared form (trimmed, in capitals)
// before.

namespace zep {

// The hash of `plain`; empty text when it cannot be made (out of memory).
QString hashSecret(const QString& plain);
// Whether `plain` is the secret whose stored form is `stored`; an empty or malformed stored
// form accepts nothing.
bool verifySecret(const QString& plain, const QString& stored);

} // namespace zep
