// Reading numbers in the protocols' texts: a decimal integer that fills the whole text, else 0;
// and seconds with up to three decimals ("5", "0.1", "2.25") as milliseconds, else 0.
#pragma once

#include <QString>

#include <limits>

inline int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

inline qint64 millisecondsOrZero(const QString &seconds)
{
    const qsizetype point = seconds.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? seconds : seconds.left(point);
    const QString fraction = point < 0 ? QString() : seconds.mid(point + 1);
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 3 || (point >= 0 && fraction.isEmpty()))
        return 0;
    for (const QString &digits : {whole, fraction}) {
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return 0;
        }
    }
    bool ok = true;
    const qint64 wholeSeconds = whole.isEmpty() ? 0 : whole.toLongLong(&ok);
    if (!ok || wholeSeconds > std::numeric_limits<int>::max())
        return 0;
    return wholeSeconds * 1000 + (fraction + QStringLiteral("00")).left(3).toInt();
}
