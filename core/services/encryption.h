// The two text scramblers of the line protocols: `decrypt` reads the command texts the program
// keeps scrambled (prepared at build time with scrambler::encodeCommand), and the URL scrambler
// turns texts exchanged with the service server into digits under a numeric key. Obfuscation
// only: no secret may rely on it. Pure functions, callable from any thread.
#pragma once

#include <QString>

class Encryption
{
public:
    // At most this many bytes come out of `decrypt`.
    static constexpr int MaximumLength = 512;

    static QString decrypt(const QString &text);
    // Every 6 characters (7 bits each; above code 255 as 0) become 7 digits, plus one final digit.
    static QString encryptUrl(quint64 key, const QString &text);
    // Stops at the first character that is no digit of the set.
    static QString decryptUrl(quint64 key, const QString &text);
};
