// The base of every game writer (PGN, HTML, notation view, diagrams, print, EPUB): the
// walk over a game tree that decides the order of header, moves, numbers, NAGs,
// comments, variations and result; the line writer that collects the pieces and wraps
// them; and the drivers that write a game, its moves, or a set of games to a string,
// a stream or a file. Subclasses change the output only through the hooks.
#pragma once
#include "gamesource.h"

#include <QObject>
#include <QString>
#include <game.h>

#include <functional>
#include <memory>
#include <vector>

class NagSet;
class ProgressOperation;
class QTextStream;
class TagList;

class Format : public QObject
{
    Q_OBJECT

public:
    enum WrapMode { Wrap = 0, NoWrap = 1 };
    enum NextPreviousMove { NextMove = 0, PreviousMove = 1 };

    explicit Format(QObject *parent = nullptr);

    void setMaxLineLength(int length) { m_maxLineLength = length; }
    int maxLineLength() const { return m_maxLineLength; }

    QString saveGame(const Game &game);
    QString saveMoves(const Game &game);

    void writeGame(Game *game);
    void writeLine(Game *game);
    void writeMove(Game *game, NextPreviousMove mode);
    void write(QStringView text, WrapMode mode);

    // Writes every game of the source; false when the operation was cancelled or a game
    // could not be read.
    bool writeStream(QTextStream *stream, const GameSource &games, ProgressOperation *operation);
    // Safe saves: the games go to a temporary file that replaces the target only when
    // everything was written. False (with errorString) when the file cannot be written,
    // the source refuses reading, or the writing was cancelled.
    bool saveDatabase(const GameSource &games, const QString &fileName, const QString &description);
    bool saveFilter(const GameSource &games, const QString &fileName, const QString &description);
    // The games as one text; a null text when the writing failed or was cancelled.
    QString filterToString(const GameSource &games, const QString &description);

    QString errorString() const { return m_errorString; }
    QString output() const { return m_output; }

    // Given, in order, each game's text as this writer wrote it for a stream, file or string,
    // and returns the text to write in its place (a file written back keeps the text its
    // untouched games had). None by default.
    using TextReplacement = std::function<QString(QString written)>;
    void setTextReplacement(TextReplacement replacement) { m_replacement = std::move(replacement); }

protected:
    virtual QString formatHeader(const TagList &tags) const = 0;
    virtual void initializeGame(Game *game);
    virtual QString formatVariationStart(int depth, int flags) const;
    virtual QString formatVariationEnd(int depth) const;
    virtual QString formatMove(const QString &move, unsigned short node, int depth, int flags) const;
    virtual QString formatNags(const NagSet &nags, bool mainLine) const;
    virtual QString formatComment(const QString &comment, unsigned short node, int depth, const QString &fen);
    virtual QString formatPrecomment(
        const QString &comment, unsigned short node, int depth, const QString &fen);
    virtual QString formatResult(const QString &result) const;
    virtual QString formatPreamble() const;
    virtual QString formatPostamble() const;
    virtual bool containsDiagram(const QString &comment) const;
    // A formatted comment that must reach the output unwrapped, because a line break
    // inside it would change its meaning (a PGN rest-of-line comment).
    virtual bool isVerbatim(const QString &formatted) const;
    // Whether this comment after White's move makes Black's reply carry its move number:
    // by default a comment that shows some text.
    virtual bool interruptsMoves(const QString &comment) const;

    void setErrorString(const QString &text) { m_errorString = text; }
    // A writer of the same kind and settings that formats games of a run on another
    // thread; none (the default) when a run keeps state across its games.
    virtual std::unique_ptr<Format> gameWriter() const;

private:
    // The walk of a line knows its depth: asking the game walks back to the start on every move.
    void writeLine(Game *game, int depth);
    void writeMove(Game *game, NextPreviousMove mode, int depth);
    void writeComment(const QString &formatted);
    // The comment of `node` decoded into `buffer`, which is kept from move to move: empty
    // when the node has none.
    static const QString &commentText(const Game &game, unsigned short node, QString &buffer);
    void writePrecomment(Game *game, unsigned short node, const Board &after, int depth);
    bool saveToFile(const GameSource &games, const QString &fileName, ProgressOperation *operation);
    // The text of one game alone.
    QString writtenGame(Game *game);
    // The same text as UTF-8, the buffer of the text kept for the next game.
    QByteArray writtenBytes(Game *game);
    // The games of a run formatted by writers on several threads, written in order.
    bool writeInParallel(QTextStream *stream, GameSource::Reader &rows,
        std::vector<std::unique_ptr<Format>> &writers, ProgressOperation *operation);

    // The text that goes to the stream for a game written as `written`.
    QString replaced(QString written) const
    {
        return m_replacement ? m_replacement(std::move(written)) : written;
    }

    QString m_output;
    // Buffers kept from move to move: a move's text, and its form from the default hook.
    QString m_moveText;
    mutable QString m_formattedMove;
    QString m_comment;
    QString m_previousComment;
    TextReplacement m_replacement;
    int m_maxLineLength = 0;
    int m_column = 0;
    QString m_errorString;
};
