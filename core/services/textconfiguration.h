// The small settings object that a panel, a tab or a search carries as one line of
// "key=value" items joined by ";"; a ";" or backslash inside a value is escaped by a backslash.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

class TextConfiguration
{
public:
    TextConfiguration(const QString &text = QString());

    void fromString(const QString &text);
    QString toString() const;

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);
    void clear();

private:
    QMap<QString, QVariant> m_values;
};
