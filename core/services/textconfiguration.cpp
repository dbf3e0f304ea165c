#include "textconfiguration.h"

#include <QStringList>

namespace {

// A value may hold ";" (a path, a file name): it is written as \; and the escape character
// itself as \\. A backslash before any other character is an ordinary character, so texts
// written before values were escaped read as they always did.
QString escaped(const QString &value)
{
    QString result = value;
    result.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    result.replace(QLatin1Char(';'), QLatin1String("\\;"));
    return result;
}

// The items of a text, split at every ";" that is not escaped, with the escapes removed.
QStringList splitItems(const QString &text)
{
    QStringList items;
    QString item;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < text.size()
            && (text.at(i + 1) == QLatin1Char(';') || text.at(i + 1) == QLatin1Char('\\'))) {
            item += text.at(++i);
        } else if (c == QLatin1Char(';')) {
            if (!item.isEmpty())
                items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.isEmpty())
        items << item;
    return items;
}

} // namespace

TextConfiguration::TextConfiguration(const QString &text)
{
    if (!text.isEmpty())
        fromString(text);
}

void TextConfiguration::fromString(const QString &text)
{
    const QStringList items = splitItems(text);
    for (const QString &item : items) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0)
            m_values.insert(item, QString());
        else
            m_values.insert(item.left(equals), item.mid(equals + 1));
    }
}

QString TextConfiguration::toString() const
{
    QStringList items;
    items.reserve(m_values.size());
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        items << QStringLiteral("%1=%2").arg(it.key(), escaped(it.value().toString()));
    return items.join(QLatin1Char(';'));
}

QVariant TextConfiguration::value(const QString &key, const QVariant &defaultValue) const
{
    return m_values.value(key, defaultValue);
}

void TextConfiguration::setValue(const QString &key, const QVariant &value)
{
    m_values.insert(key, value);
}

bool TextConfiguration::contains(const QString &key) const
{
    return m_values.contains(key);
}

void TextConfiguration::remove(const QString &key)
{
    m_values.remove(key);
}

void TextConfiguration::clear()
{
    m_values.clear();
}
