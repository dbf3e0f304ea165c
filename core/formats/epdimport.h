// Reads an EPD file, one position per line, into games: the position becomes the
// starting position, and the known operations become moves, variations, comments and
// tags. Lines that do not begin with a valid position are skipped.
#pragma once

#include "abstractimport.h"

#include <game.h>

#include <QFile>
#include <QTextStream>

class EpdImport : public AbstractImport
{
    Q_OBJECT

public:
    static constexpr int maxLineLength = 1048576;

    explicit EpdImport(QObject *parent = nullptr);

    // As every importer: asking twice reads nothing more; next() hands out the game found.
    bool hasNext() override;
    Game next() override;
    int progress() const override;
    IOStatus prepare() override;

    bool parseLine(const QString &line);
    void addMove(Game *game, const QString &moves);
    void addMoves(Game *game, const QString &moves);
    void addVariation(Game *game, const QString &moves);
    void addComment(Game *game, const QString &text);

private:
    QString readLine();
    void applyOperation(const QString &operation);

    QFile m_file;
    QTextStream m_stream;
    Game m_game;
    bool m_gameWaiting = false;
};
