// The extra tags of a database (tags outside the header columns, kept in the annotation
// records): which names occur and in how many games, and their removal from every game
// holding them. scan() and remove() are long: the caller runs them on a task of the
// global thread pool, and the signals reach its thread queued.
#pragma once

#include "gameset.h"

#include <QCoreApplication>
#include <QMap>
#include <QObject>
#include <QStringList>

class Database;

class ExtraTags : public QObject
{
    Q_OBJECT

public:
    ExtraTags(Database *database, QObject *parent = nullptr);

    void scan();
    // Removes the named tags from the games the last scan found.
    void remove(const QStringList &names);
    // Each name found by the last scan with the number of games holding it.
    QMap<QString, int> tags() const { return m_tagCounts; }
    GameSet games() const { return m_games; }

signals:
    void scanned();
    void cancelled();
    void removed(const QStringList &names);

private:
    Database *m_database;
    GameSet m_games;
    QMap<QString, int> m_tagCounts;
};
