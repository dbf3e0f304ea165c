// The private world of a gallery program: settings, documents and cache in a temporary folder,
// the program's data folder beside the gallery, nobody called on the service server, message
// boxes answered without a person, the fonts the pictures are meant with, fixture games and
// databases, and the folder the pictures go to.
#pragma once

#include <zereztab.h>

#include <QString>
#include <QTemporaryDir>

class Database;
class QWidget;

class GalleryRoot
{
public:
    // Made after the application object; the pictures go to the folder (made when missing).
    explicit GalleryRoot(const QString &folder);
    ~GalleryRoot();

    QString path(const QString &name) const { return m_root.filePath(name); }
    QString binDir() const;
    // Saves the widget's picture as name.png; a failure is counted and said.
    void save(QWidget *widget, const QString &name);
    // Something the gallery waited for in vain: counted and said.
    void fail(const QString &what);
    int failures() const { return m_failures; }

    // A game of the two players after the moves (SAN, separated by blanks), at its start.
    static Game game(const QString &white, const QString &black, const QString &moves);
    // A native database of the games in the temporary folder, open; the caller owns it.
    Database *database(const QString &name, const QList<Game> &games);

private:
    QTemporaryDir m_root;
    QString m_folder;
    int m_failures = 0;
};

// A tab that hosts a panel for its picture: its game moves on as the puzzle panel asks.
class GalleryTab : public ZerezTab
{
public:
    explicit GalleryTab(Database *database = nullptr);

    int mode() const override { return DatabaseMode; }
    Database *database() const override { return m_database; }
    void handleAction(const Action &action) override;

private:
    Database *m_database;
};
