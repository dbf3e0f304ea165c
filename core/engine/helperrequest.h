// A typed question to the helper process and the parsers of its answers. A requester owns one
// HelperRequest per kind of question (usually as a child object); the request goes through the
// helper client that serves its type, remembers what runs, aborts what is no longer wanted, and
// emits the reply lines when the answer arrives. HelperResponse turns reply lines into book moves,
// merits, a best move or a result guess.
#pragma once

#include "meritlist.h"
#include "movedata.h"

#include "board.h"

#include <QList>
#include <QObject>
#include <QString>

class TorvexHelper;

class HelperRequest : public QObject
{
    Q_OBJECT

public:
    enum Type : int {
        NoType = 0,
        // Position requests (the position client), with the position's FEN.
        BookMoves = 1,
        MoveMerits = 2,
        HintMove = 3,
        PositionResult = 4,
        // Text requests (the text client), with a text its requester builds.
        GameEvaluation = 5, // "elo %1 %2": the rating setting and the game's UCI position command
        GameAnnotation = 6, // the game's UCI position command: one book verdict per ply
        SurpriseMoves = 7, // "depth 8 %1": annotation lines, the kind word last
    };

    explicit HelperRequest(QObject *parent = nullptr);

    Type type() const { return m_type; }
    int id() const { return m_id; }
    bool isActive() const { return m_id > 0; }

    // Asks about a position, unless the same question for it is running already.
    void query(Type type, const Board &board);
    // Asks about a text; a running request is aborted first.
    void query(Type type, const QString &text);
    void abort();
    // Aborts and forgets the position.
    void reset();
    // The answer of the helper client: the request is idle again, then `received` is emitted.
    void setResponse(const QList<QString> &lines);

signals:
    void received(const QList<QString> &lines);

private:
    TorvexHelper *client() const;

    quint64 m_positionKey = 0;
    Type m_type = NoType;
    int m_id = 0;
};

class HelperResponse
{
public:
    static MoveDataList bookMoves(const QList<QString> &lines, const Board &board);
    static MeritList merits(const QList<QString> &lines, const Board &board);
    static Move bestMove(const QList<QString> &lines, const Board &board);
    // White wins from "Evaluation/win" centipawns (White's view) on, Black wins below minus that.
    static Result result(const QList<QString> &lines);
};
