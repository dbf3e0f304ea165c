#include "formatpgn.h"

#include <nagset.h>
#include <pgnstandard.h>
#include <taglist.h>

#include <QRegularExpression>

FormatPgn::FormatPgn(QObject *parent)
    : Format(parent)
{
    setMaxLineLength(80);
}

QString FormatPgn::formattedKeyValue(const QString &key, const QString &value)
{
    return QStringLiteral("[%1 \"%2\"]\n").arg(key, formatTagValue(value));
}

QString FormatPgn::formatTagValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            escaped += QLatin1Char('\\');
        // A line break would end the tag line; the tag stays one line.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            escaped += QLatin1Char(' ');
        else
            escaped += c;
    }
    return escaped;
}

QString FormatPgn::pgnResult(const QString &result)
{
    if (result == QLatin1String("1-0") || result == QLatin1String("0-1") || result == QLatin1String("*"))
        return result;
    if (result == QStringLiteral("\u00bd-\u00bd") || result == QLatin1String("1/2-1/2"))
        return QStringLiteral("1/2-1/2");
    return QStringLiteral("*");
}

QString FormatPgn::formatHeader(const TagList &tags) const
{
    static const QStringList names = PgnStandard::tagNames();
    const QList<QString> values = tags.tagValues();
    QString header;
    for (int t = TagEvent; t <= TagDeleted; ++t) {
        QString value = values.value(t);
        if (t <= TagResult) {
            if (value.isEmpty() && t != TagResult)
                value = PgnStandard::emptyValue(Tag(t));
        } else if (value.isEmpty()) {
            continue;
        }
        if (t == TagResult)
            value = pgnResult(value);
        header += formattedKeyValue(names.value(t), value);
        if (t == TagFEN)
            header += QStringLiteral("[SetUp \"1\"]\n");
    }
    for (const QString &name : tags.extraTags())
        header += formattedKeyValue(name, tags.value(name, QString()));
    header += QLatin1Char('\n');
    return header;
}

QString FormatPgn::formatVariationStart(int, int) const
{
    return QStringLiteral(" (");
}

QString FormatPgn::formatVariationEnd(int) const
{
    return QStringLiteral(" ) ");
}

QString FormatPgn::formatNags(const NagSet &nags, bool) const
{
    return nags.toPgn();
}

QString FormatPgn::formatComment(const QString &comment, unsigned short, int, const QString &)
{
    static const QRegularExpression lineBreaks(QStringLiteral(" *\n+"));
    QString text = comment;
    text.remove(QLatin1Char('\r'));
    if (text.contains(QLatin1Char('}'))) {
        // A closing brace would end a brace comment early (an opening one is plain text
        // there). A rest-of-line comment keeps every character; it cannot hold a line
        // break, so a comment with both keeps its closing braces as parentheses, as the
        // comment editor stores them.
        if (!text.contains(QLatin1Char('\n')))
            return QStringLiteral(" ;%1\n").arg(text.trimmed());
        text.replace(QLatin1Char('}'), QLatin1Char(')'));
    }
    text.replace(lineBreaks, QStringLiteral("\n\n"));
    return QStringLiteral(" {%1} ").arg(text);
}

bool FormatPgn::isVerbatim(const QString &formatted) const
{
    return formatted.startsWith(QLatin1String(" ;"));
}

QString FormatPgn::formatResult(const QString &result) const
{
    return QStringLiteral(" %1\n\n").arg(pgnResult(result));
}
