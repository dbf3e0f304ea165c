// Completion of header values while the user types: players, sites and events from the open
// database's name caches, opening names and earlier quick searches. Without a fixed tag one
// list mixes every category, each row marked by an icon, and each row also holds the text the
// quick search reads (its user role); with a fixed tag only that category is offered.
#pragma once

#include <QAbstractListModel>
#include <QCompleter>
#include <QList>
#include <QPixmap>
#include <QStringList>

class Database;

class TagCompletionModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum TagCategory { History = 0, Players = 1, Sites = 2, Events = 3, Openings = 4, NoCategory = 5 };

    TagCompletionModel(const Database *database, QObject *parent = nullptr);
    TagCompletionModel(const Database *database, const QString &tag, QObject *parent = nullptr);

    // Refills the rows for a prefix: "-name" completes players keeping the "-", "Tag: value"
    // completes that tag's values.
    void setPrefix(QString prefix);

    QStringList values(TagCategory category, const QString &prefix) const;
    // The entries of the search history that contain the prefix, in stored order.
    static QStringList history(const QString &prefix);
    // The text the quick search reads for a value: quoted when it holds a space or a double
    // quote, after the tag and a colon unless the tag is a player's, after "-" when the
    // prefix began with it.
    QString query(const QString &tag, const QString &value) const;
    static TagCategory tagToCategory(const QString &tag);
    static QString categoryToTag(TagCategory category);
    TagCategory rowToTag(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // A value as one word of a quick-search query.
    static QString quoted(const QString &value);

private:
    static void initializeIcons();

    const Database *m_database;
    QStringList m_values;
    int m_boundaries[5] = {0, 0, 0, 0, 0};
    QString m_modifier;
    QString m_tag;
    QString m_fixedTag;

    static QList<QPixmap> m_icons;
};

class TagCompleter : public QCompleter
{
    Q_OBJECT

public:
    TagCompleter(const Database *database, QWidget *widget);
    TagCompleter(const Database *database, const QString &tag, QWidget *widget);

    void setPrefix(const QString &prefix);
    bool hasMatches() const;

private:
    void configure(QWidget *widget);

    TagCompletionModel *m_model;
};
