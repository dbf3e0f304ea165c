// The three built-in databases in the user's "Databases" folder: the work base, the
// games played against an engine and the engine-match games. A SpecialDatabase is a
// short-lived value: it makes sure the file exists (taking over the games of the
// earlier version's PGN store) and appends games, through the database of an open tab
// when there is one and through the file otherwise.
#pragma once

#include <game.h>
#include <paths.h>

#include <QList>
#include <QObject>
#include <QString>

class Database;
class DatabaseList;

using SpecialType = Paths::SpecialType;

class SpecialDatabase : public QObject
{
    Q_OBJECT

public:
    SpecialDatabase(SpecialType type, DatabaseList *list, QObject *parent = nullptr);
    explicit SpecialDatabase(SpecialType type, QObject *parent = nullptr);

    // Creates the file when it is missing.
    void recreate();
    bool isOpen() const { return m_open != nullptr; }
    // True when the game was stored, or kept to be stored as soon as the open database
    // releases the lock of a running operation (indexing, an import, a clean-up).
    bool appendGame(const Game &game);
    QString path() const { return m_path; }
    SpecialType type() const { return m_type; }

private:
    SpecialType m_type;
    QString m_path;
    Database *m_open = nullptr;
};

// Games an open database refused while a lock was held, appended in their order when
// the last lock goes. A child of the database; what it still holds when the database
// goes is appended through the file.
class PendingGames : public QObject
{
    Q_OBJECT

public:
    // The queue of the database, made on first use.
    static PendingGames *of(Database *database);
    ~PendingGames() override;

    void append(const Game &game);
    qsizetype size() const { return m_games.size(); }

signals:
    // Storing failed although no lock was held; the games stay queued for the next try.
    void appendFailed(const QString &message);

private:
    explicit PendingGames(Database *database);
    void flush();

    Database *m_database;
    QString m_path;
    QList<Game> m_games;
};
