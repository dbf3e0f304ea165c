// What each database file looked like when it was last closed: its game history, tab
// layout, game-list state and tab settings, kept in "sessions.db" in the
// configuration folder and mirrored in memory for the whole process.
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class SqliteDatabase;

enum class DatabaseSection : int { History = 0, Layout = 1, GameList = 2, Settings = 3 };

class Sessions
{
public:
    Sessions();
    ~Sessions();
    Sessions(const Sessions &) = delete;
    Sessions &operator=(const Sessions &) = delete;

    QString value(const QString &filename, DatabaseSection section) const;
    void setValue(const QString &filename, DatabaseSection section, const QString &text);
    void setValues(const QString &filename, QList<QString> &sections);
    void addDatabase(const QString &filename, const QList<QString> &sections);
    void updateDatabase(const QString &filename, DatabaseSection section, const QString &text);
    void forget(const QString &filename);
    void cleanup();
    void updateFilename(const QString &oldFilename, const QString &newFilename);

    QList<QString> filenames() const;
    bool isEmpty() const;
    QList<QString> emptyConfiguration() const;

    QString path() const;
    SqliteDatabase *database();

    // Forgets the in-memory copy, so that the next Sessions object reads the file
    // again (as a new run of the application would).
    static void discardCache();

private:
    static const QStringList m_columns;
    static QMap<QString, QList<QString>> m_cache;
    static bool m_cacheInitialized;

    std::unique_ptr<SqliteDatabase> m_database;
};
