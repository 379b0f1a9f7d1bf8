#pragma once

#include <QString>

// Salted password hashes (libsodium's Argon2id string form). Passwords are
// never kept in clear: only these strings are stored.
QString HashPassword(const QString &password);
// False for an empty or malformed hash.
bool VerifyPassword(const QString &hash, const QString &password);
