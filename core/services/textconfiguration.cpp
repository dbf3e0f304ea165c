#include "textconfiguration.h"

#include <QStringList>

TextConfiguration::TextConfiguration(const QString &text)
{
    if (!text.isEmpty())
        fromString(text);
}

void TextConfiguration::fromString(const QString &text)
{
    const QStringList items = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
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
        items << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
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
