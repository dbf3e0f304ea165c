// Static text helpers shared across the application: short number and duration
// forms, HTML escaping, and guessing the 8-bit code page of foreign texts.
#pragma once

#include <QByteArray>
#include <QString>

class Text
{
public:
    static QString prefixNumber(qint64 n);
    static QString time(int ms);
    static QString escape(const QString &text, const QString &lineBreak);

    static bool isUtf8(const char *s);
    static bool isUtf8(const QByteArray &bytes);
    static bool isCyrillic(const char *s);
    static bool isCyrillic(const QByteArray &bytes);
    static QString fromCyrillic(const char *s);
    static QString fromCyrillic(const QByteArray &bytes);

    static QString prepareCyrillicConversionTable();
    static QByteArray prepareCyrillicDetectionTable();

private:
    static const QString &cyrillicConversion();
    static const QByteArray &cyrillicDetection();
};
