/*
 * Hashes and verifies passwords in libsodium's crypto_pwhash string form, at the interactive cost
 * limits. Both functions first call initSodium.
 */
#include "Passwords.h"

#include <sodium.h>

#include <stdexcept>

namespace {

void initSodium()
{
    // sodium_init runs on the first call only; a failed result is kept, so every later call throws
    // too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium cannot be initialised");
}

} // namespace

QString HashPassword(const QString &password)
{
    initSodium();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Mémoire insuffisante pour cette opération.");
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &hash, const QString &password)
{
    if (hash.isEmpty())
        return false;
    initSodium();
    const QByteArray h = hash.toLatin1();
    // The verifier needs a NUL-terminated string that fits in crypto_pwhash_STRBYTES; a longer
    // hash is refused before the call.
    if (h.size() >= crypto_pwhash_STRBYTES)
        return false;
    const QByteArray pw = password.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}
