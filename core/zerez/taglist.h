// A game header: fifteen fixed slots numbered by Tag plus extra tags by name,
// with the display forms shown above the notation and in lists.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include "pgnstandard.h"
#include "tag.h"

class TagList
{
public:
    TagList();

    QString value(Tag tag) const;
    // The value without a copy, valid until the list changes.
    QStringView view(Tag tag) const
    {
        return tag >= 0 && tag < m_values.size() ? QStringView(m_values.at(tag)) : QStringView();
    }
    QString value(const QString &name, const QString &defaultValue) const;
    int indexOf(const QString &name) const;
    bool contains(Tag tag) const;
    bool contains(const QString &name) const;

    void setValue(Tag tag, const QString &value);
    void setValue(const QString &name, const QString &value);
    void remove(Tag tag);
    void remove(const QString &name);
    void removeDifferent(const TagList &other);
    void clear();

    QList<QString> tags() const;
    bool hasExtraTags() const { return !m_extraIndex.isEmpty(); }
    QList<QString> extraTags() const { return m_extraIndex.keys(); }
    QList<QString> tagValues() const { return m_values; }
    bool isEmpty() const;

    bool operator==(const TagList &other) const;
    bool operator!=(const TagList &other) const { return !(*this == other); }

    static bool isStandardTag(const QString &name);
    static QMap<QString, Tag> standardTagMap();

    QString htmlHeader() const;
    QString extraHtmlHeader() const;
    QString header() const;
    QString gameInformation() const;
    QString players(const QString &separator) const;
    QString player(Color color) const;
    static QString formatTag(const QString &format, const QString &value, const QString &defaultValue);
    static QString formatPlayer(const QString &name);

private:
    static const QMap<QString, Tag> &tagNames();
    QString eventLine(bool html) const;

    QList<QString> m_values;
    QMap<QString, int> m_extraIndex;
};

// The standard tag names with their fixed codes 1 to 46, which the native
// database stores in place of extra-tag names: never renumber them.
class StandardTags
{
public:
    static int standardCode(const QString &name);
    static QList<int> standardCodes(const QList<QString> &names);
    static QString standardTag(int code);
    static QString toStandardSpelling(const QString &name);
    static QList<QString> extraTags();
    static QHash<QString, int> standardCodes();

private:
    static const QList<QString> &standardTags();
    static const QHash<QString, int> &codes();
};
