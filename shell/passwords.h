#pragma once

#include <QString>

namespace zep
{

// The stored form of a user's password (`KODY`.`PASWORD`). A password is never kept in the
// clear: the field holds libsodium's crypto_pwhash_str (Argon2id, random salt, interactive
// limits) of the password trimmed and in capitals, so that the comparison keeps ignoring
// letter case and surrounding blanks. That text begins with "$argon2", which is the mark that
// tells it from a plain password left by older data or by the suite's other programs. The
// form is 97 ASCII characters and fits the 128-character field.
//
// An empty stored value means that the user has no password yet and chooses one at the next
// login.

// The password as it is compared and hashed: leading and trailing blanks removed, capitals.
QString normalPassword(const QString& typed);

// The stored form of `typed`; empty text when the hash could not be made (no memory, the
// hashing library did not start).
QString hashPassword(const QString& typed);

// Whether a stored value carries the mark of the hashed form. Trailing blanks (the field is
// fixed width) are ignored.
bool isHashedPassword(const QString& stored);

// A non-empty stored value without the mark: a plain password of older data, replaced by the
// hashed form at the user's next successful login.
bool isPlainPassword(const QString& stored);

// decr_pas: whether the typed password matches the stored value. A hashed value is checked
// by the hash of the normalised password under its own salt; a plain value by equality of
// both texts normalised. An empty stored value matches nothing.
bool decr_pas(const QString& typed, const QString& stored);

} // namespace zep
