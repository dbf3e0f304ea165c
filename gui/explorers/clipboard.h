// The application's side of the system clipboard: games, sets of games, positions, move
// lists and diagram images go on it; what it holds is recognised for the paste entries; pasted
// text is read into a game. Reached through Services::clipboard().
#pragma once

#include <game.h>

#include <QObject>
#include <QString>

class Database;
class GameSet;
class QAction;
class QImage;

struct ClipboardContent
{
    enum Type { None = 0, Games = 1, OneGame = 2, Position = 3 };
    Type type = None;
    // The lines of a games reference.
    QString databaseName;
    int gameCount = 0;
    QString databaseFile;
    QString gameSet;
};

class Clipboard : public QObject
{
    Q_OBJECT

public:
    static const QString &gamesType();
    static const QString &pgnType();
    static const QString &fenType();
    // Sets up to this size also carry their games as PGN.
    static constexpr int maxPgnGames = 100;

    explicit Clipboard(QObject *parent = nullptr);

    ClipboardContent content() const;
    void configurePasteAction(QAction *action, Database *target) const;
    void configureMergeAction(QAction *action) const;

    void copy(const Game &game);
    void copy(const GameSet &games);
    void copyPosition(const QString &fen);
    void copyMoves(const Game &game);
    void copyImage(const QImage &image);

    Game game() const { return m_game; }
    bool parseGame(const QString &text);
    bool parsePgn(const QString &text);
    bool parseText(const QString &text);
    bool appendTo(const Game &game, const QString &text);
    bool parseMoves(const Game &game, const QString &text);
    bool parsePosition(const QString &fen);

    static QString gamePgn(const Game &game);

private:
    bool readPgn(const QString &text, Game *game) const;
    bool readText(const QString &text, Game *game) const;

    Game m_game;
};
