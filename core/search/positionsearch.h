// The searches that look at the board: a position reached in the main line (or in
// variations too), a material balance, a pawn structure, or a pawn structure together with
// a material balance. Each pre-tests the game's signature against a pattern built from the
// query and replays only the candidate games.
#pragma once

#include "indexbasedsearch.h"

#include <board.h>
#include <gamesignature.h>
#include <materialconstraints.h>
#include <openingindex.h>

class PositionSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    enum SearchMode { MainLine = 0, WithVariations = 1 };

    explicit PositionSearch(SearchMode mode, QObject *parent = nullptr);

    // The query is a FEN.
    void setQuery(const QString &fen) override;
    void setQuery(const Board &board);
    int cost(const GameSet &set) const override;
    int columns() const override;
    quint8 checkSignature(const GameSignature &signature) const override;
    quint16 checkGame(const DatabaseQuery &query) override;
    bool decidesByMainLine() const override { return m_mode == MainLine; }
    quint16 checkMoves(const SimpleGame &game) const override;
    quint8 checkLine(const QList<Move> &moves, quint16 &ply) const override;
    bool decidesByLine() const override { return m_mode == MainLine; }
    DepartureTest departureTest() const override;
    FilterDescription description() const override;

private:
    SearchMode m_mode;
    OpeningIndex::OpeningIndexSignature m_openings;
    bool m_hasOpenings = false;
    GameSignature m_template;
    Board m_board;
    // The home squares the position's pawns have left.
    quint16 m_leftHome = 0;
};

class MaterialSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    explicit MaterialSearch(QObject *parent = nullptr);

    // A SearchQuery with a material text, or a material text itself ("W:" or "B:" in front
    // fixes the side that has the first part).
    void setQuery(const QString &text) override;
    int cost(const GameSet &) const override { return 1000; }
    quint8 checkSignature(const GameSignature &signature) const override;
    quint16 checkGame(const DatabaseQuery &query) override;
    bool decidesByMainLine() const override { return true; }
    quint16 checkMoves(const SimpleGame &game) const override;
    quint8 checkLine(const QList<Move> &moves, quint16 &ply) const override;
    bool decidesByLine() const override { return true; }
    FilterDescription description() const override;

private:
    int checkMaterial(const Board &board) const;

    GameSignature m_template;
    MaterialConstraints m_constraints;
    Color m_color = NoColor;
};

class PawnSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    explicit PawnSearch(QObject *parent = nullptr);

    void setQuery(const QString &text) override;
    int cost(const GameSet &) const override { return 2000; }
    quint8 checkSignature(const GameSignature &signature) const override;
    quint16 checkGame(const DatabaseQuery &query) override;
    bool decidesByMainLine() const override { return true; }
    quint16 checkMoves(const SimpleGame &game) const override;
    quint8 checkLine(const QList<Move> &moves, quint16 &ply) const override;
    bool decidesByLine() const override { return true; }
    DepartureTest departureTest() const override;
    FilterDescription description() const override { return m_description; }
    // 0 cannot match any more, 1 matches, 2 not yet.
    int checkPosition(const Board &board) const;

protected:
    // For an exact structure, the departures its pawns need, as it stands or with the colours
    // exchanged; a test that passes every game for any other.
    DepartureTest m_departures;
    GameSignature m_template;
    int m_flags = 0;
    ColorSensivity m_sensitivity = ExactColors;
    FilterDescription m_description;
};

class PawnMaterialSearch : public PawnSearch
{
    Q_OBJECT

public:
    explicit PawnMaterialSearch(QObject *parent = nullptr);

    void setQuery(const QString &text) override;
    int cost(const GameSet &set) const override { return 2 * PawnSearch::cost(set); }
    quint8 checkSignature(const GameSignature &signature) const override;
    quint16 checkMoves(const SimpleGame &game) const override;
    quint8 checkLine(const QList<Move> &moves, quint16 &ply) const override;

private:
    int checkPawnsAndMaterial(const Board &board) const;

    GameSignature m_materialTemplate;
    MaterialConstraints m_constraints;
    Color m_color = NoColor;
};
