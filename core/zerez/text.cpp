/*
 * Formats numbers and durations for display, escapes text for HTML and guesses or decodes the
 * encoding of raw bytes. The UTF-8 check judges the first lead byte it meets, while the Cyrillic
 * check adds up a weight per byte. Both Cyrillic functions read 256-entry tables that are built on
 * first use and then shared.
 */
#include "text.h"

// The integer division drops digits before the scaling, leaving one decimal: 1599 / 100 = 15 gives
// 1.5K. Negative numbers take the first branch and are printed in full.
QString Text::prefixNumber(qint64 n)
{
    if (n <= 1000)
        return QString::number(n);
    if (n <= 1000000)
        return QStringLiteral("%L1K").arg((n / 100) / 10.0);
    if (n <= 1000000000)
        return QStringLiteral("%L1M").arg((n / 100000) / 10.0);
    return QStringLiteral("%L1G").arg((n / 100000000) / 10.0);
}

QString Text::time(int ms)
{
    if (ms <= 999)
        return QStringLiteral("%L1 ms").arg(ms);
    // Cutting to tenths keeps 59999 at 59.9 s, so "60 s" cannot appear before the switch to
    // minutes.
    if (ms < 60000)
        return QStringLiteral("%L1 s").arg((ms / 100) / 10.0);
    // Only the leading field goes unpadded. For 37230000 ms: 37230 s, 37230 / 3600 = 10, 620 % 60
    // = 20 and 37230 % 60 = 30, giving 10:20:30.
    const int seconds = ms / 1000;
    if (ms < 3600000)
        return QStringLiteral("%L1:%L2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%L1:%L2:%L3")
        .arg(seconds / 3600)
        .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString Text::escape(const QString &text, const QString &lineBreak)
{
    QString result;
    result.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        if (c == u'&')
            result += QLatin1String("&amp;");
        else if (c == u'<')
            result += QLatin1String("&lt;");
        else if (c == u'>')
            result += QLatin1String("&gt;");
        else
            result += c;
    }
    // The line break is inserted after escaping so that markup such as "<br>" survives.
    result.replace(QLatin1Char('\n'), lineBreak);
    return result;
}

namespace {

// The lead byte alone decides; only bit 7 of the continuation bytes is tested.
bool isUtf8Sequence(const unsigned char *p, qsizetype available)
{
    // Callers pass a lead byte of at least 0xC0; available counts that byte as well.
    const unsigned char lead = p[0];
    const int following = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    if (available < following + 1)
        return false;
    for (int i = 1; i <= following; ++i) {
        if (!(p[i] & 0x80))
            return false;
    }
    return true;
}

} // namespace

bool Text::isUtf8(const char *s)
{
    if (!s)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    // Skips ASCII and stray continuation bytes alike. Plain ASCII reaches the end and yields
    // false.
    while (*p && *p < 0xC0)
        ++p;
    if (!*p)
        return false;
    // The terminating zero ends a cut-off sequence: count the bytes that follow.
    qsizetype available = 0;
    while (available < 4 && p[available])
        ++available;
    return isUtf8Sequence(p, available);
}

bool Text::isUtf8(const QByteArray &bytes)
{
    if (bytes.size() < 2)
        return false;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    // Stops one short of the end, since a lead byte in last place has no room for a follower.
    for (qsizetype i = 0; i < bytes.size() - 1; ++i) {
        if (p[i] >= 0xC0)
            return isUtf8Sequence(p + i, bytes.size() - i);
    }
    return false;
}

bool Text::isCyrillic(const char *s)
{
    if (!s)
        return false;
    const QByteArray &weights = cyrillicDetection();
    int sum = 0;
    // The cast to signed char matters where plain char is unsigned: -1 would otherwise read as 255
    // and Latin letters would count as Cyrillic.
    for (const auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        sum += static_cast<signed char>(weights.at(*p));
    // A tie or an empty text gives 0 and so counts as not Cyrillic.
    return sum > 0;
}

bool Text::isCyrillic(const QByteArray &bytes)
{
    // The scan ends at the first zero byte, even if the array goes on.
    return isCyrillic(bytes.constData());
}

QString Text::fromCyrillic(const char *s)
{
    QString result;
    if (!s)
        return result;
    const QString &table = cyrillicConversion();
    // Reading bytes as unsigned keeps the index within 0 to 255, the size of the table.
    for (const auto *p = reinterpret_cast<const unsigned char *>(s); *p; ++p)
        result += table.at(*p);
    return result;
}

QString Text::fromCyrillic(const QByteArray &bytes)
{
    return fromCyrillic(bytes.constData());
}

QString Text::prepareCyrillicConversionTable()
{
    QString table(256, QChar());
    for (int i = 0; i < 0xC0; ++i)
        table[i] = QChar(i);
    // The letter Ё and its small form lie outside the contiguous block from 0xC0 and need their
    // own entries.
    table[0xA8] = QChar(0x0401);
    table[0xB8] = QChar(0x0451);
    // The order must follow the code page from 0xC0 on: capitals fill the first 32 places, so 0xE0
    // - 0xC0 = 32 is the small а.
    const QString letters
        = QString::fromUtf8("АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюя");
    for (int i = 0; i < 64; ++i)
        table[0xC0 + i] = letters.at(i);
    return table;
}

QByteArray Text::prepareCyrillicDetectionTable()
{
    // Digits, punctuation and other unlisted bytes weigh 0, so they do not sway the result.
    QByteArray table(256, 0);
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = -1;
    // Small letters a to g stay neutral: they are common in chess texts (squares, notation).
    for (int c = 'h'; c <= 'z'; ++c)
        table[c] = -1;
    table[0xA8] = 1;
    table[0xB8] = 1;
    for (int c = 0xC0; c <= 0xFF; ++c)
        table[c] = 1;
    return table;
}

const QString &Text::cyrillicConversion()
{
    // The local static is built at the first call and lives until the program ends, so the
    // returned reference stays valid.
    static const QString table = prepareCyrillicConversionTable();
    return table;
}

const QByteArray &Text::cyrillicDetection()
{
    static const QByteArray table = prepareCyrillicDetectionTable();
    return table;
}
