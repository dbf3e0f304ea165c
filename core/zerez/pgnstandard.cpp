/*
 * Converts between game results, tags and their PGN texts, and decides which tag values count as
 * empty. Reading accepts more spellings than writing produces, and each text written for a result
 * reads back as that result.
 */
#include "pgnstandard.h"

// A draw is written with the one-half character, not as "1/2-1/2". A value outside the four cases
// gives an empty string.
QString PgnStandard::resultToString(Result r)
{
    switch (r) {
    case ResultUnknown:
        return QStringLiteral("*");
    case WhiteWins:
        return QStringLiteral("1-0");
    case Draw:
        return QStringLiteral("\u00BD-\u00BD");
    case BlackWins:
        return QStringLiteral("0-1");
    }
    return QString();
}

Result PgnStandard::stringToResult(const QString &s)
{
    // The length selects the few spellings worth comparing; forfeit forms count as ordinary wins.
    if (s.size() == 7) {
        if (s == QLatin1String("(+)-(-)"))
            return WhiteWins;
        if (s == QLatin1String("(-)-(+)"))
            return BlackWins;
        if (s == QLatin1String("1/2-1/2"))
            return Draw;
    } else if (s.size() == 3) {
        if (s == QLatin1String("1-0") || s == QLatin1String("+/-"))
            return WhiteWins;
        if (s == QLatin1String("0-1") || s == QLatin1String("-/+"))
            return BlackWins;
    }
    // Catches the written draw form, which is also 3 characters long but matches none of the wins
    // above. Everything else, "*" included, is unknown.
    if (s.startsWith(QChar(0x00BD)))
        return Draw;
    return ResultUnknown;
}

QStringList PgnStandard::tagNames()
{
    // Built once on the first call; callers get an implicitly shared copy.
    static const QStringList names = {
        QStringLiteral("Event"),
        QStringLiteral("Site"),
        QStringLiteral("Date"),
        QStringLiteral("Round"),
        QStringLiteral("White"),
        QStringLiteral("Black"),
        QStringLiteral("Result"),
        QStringLiteral("WhiteElo"),
        QStringLiteral("BlackElo"),
        QStringLiteral("EventDate"),
        QStringLiteral("ECO"),
        QStringLiteral("FEN"),
        QStringLiteral("PlyCount"),
        QStringLiteral("Deleted"),
    };
    return names;
}

QString PgnStandard::colorTag(Color c)
{
    return c == White ? QStringLiteral("White") : QStringLiteral("Black");
}

QString PgnStandard::emptyValue(Tag t)
{
    return (t == TagDate || t == TagEventDate) ? QStringLiteral("????.??.??") : QStringLiteral("?");
}

bool PgnStandard::isEmptyValue(Tag t, const QString &v)
{
    return v.isEmpty() || v == emptyValue(t) || v == QLatin1String("-") || v == QLatin1String("0");
}

bool PgnStandard::isEmptyValue(const QString &v)
{
    // Without a tag the date placeholder is not recognised as empty.
    return v.isEmpty() || v == QLatin1String("?") || v == QLatin1String("-") || v == QLatin1String("0");
}
