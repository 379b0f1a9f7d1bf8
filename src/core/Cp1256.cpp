/*
 * Wraps iconv. convert opens a converter and feeds it the whole input. Each unit it cannot convert
 * is skipped and one replacement byte is written in its place, and the output is then cut to the
 * bytes actually written. toUnicode goes through UTF-8, and fromUnicode feeds UTF-32LE so that
 * each skip covers exactly one character.
 */
#include "Cp1256.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace {

QByteArray convert(const char *to, const char *from, const QByteArray &in, char replacement, int unitSize)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        throw std::runtime_error("iconv: conversion unavailable");
    QByteArray out;
    // The buffer is sized at four bytes per input byte plus 16; for example, 10 input bytes
    // reserve 56.
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno == EILSEQ || errno == EINVAL) {
                // skip one input unit, emit the replacement
                const size_t skip = std::min(srcLeft, size_t(unitSize));
                src += skip;
                srcLeft -= skip;
                // A replacement byte is written only while output room is left.
                if (dstLeft > 0) {
                    *dst++ = replacement;
                    --dstLeft;
                }
                continue;
            }
            // Any other error stops the conversion, keeping what was converted so far.
            break;
        }
    }
    iconv_close(cd);
    out.resize(int(dst - out.data()));
    return out;
}

} // namespace

namespace Cp1256 {

QString toUnicode(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "CP1256", bytes, '?', 1));
}

QByteArray fromUnicode(const QString &text)
{
    // UTF-32 input makes "one unit" a whole character when skipping.
    const QList<uint> ucs = text.toUcs4();
    QByteArray in(reinterpret_cast<const char *>(ucs.constData()), ucs.size() * 4);
    return convert("CP1256", "UTF-32LE", in, '?', 4);
}

} // namespace Cp1256
