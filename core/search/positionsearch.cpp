#include "positionsearch.h"
#include "searchquery.h"

#include <boardstored.h>
#include <game.h>
#include <gamecolumns.h>
#include <signaturefold.h>
#include <simplegame.h>

#include <QRegularExpression>

namespace {

// Material is tested where it has settled: at the start and on the second quiet ply after
// a capture or promotion, never inside an exchange.
constexpr int SettledPlies = 2;

void buildMaterial(const QString &text, Color color, GameSignature &pattern, MaterialConstraints &constraints)
{
    const Board board;
    pattern = GameSignature();
    constraints.clear();
    board.setMaterialConstraints(constraints, text.toLatin1().constData());
    board.enumerateMaterialCombinations(pattern, constraints, color);
}

// Where material has settled: at the start and on the second quiet ply after a capture or
// promotion (every quiet ply from there on when asked).
class SettledMaterial
{
public:
    explicit SettledMaterial(bool everyQuietPly)
        : m_everyQuietPly(everyQuietPly)
    { }
    bool isTested() const { return m_quiet == SettledPlies || (m_everyQuietPly && m_quiet > SettledPlies); }
    bool hasSettled() const { return m_quiet >= SettledPlies; }
    void played(Move move) { m_quiet = move.isTactical() ? 0 : m_quiet + 1; }

private:
    bool m_everyQuietPly;
    int m_quiet = SettledPlies;
};

// Replays the main line and tests the positions where material has settled. A test answers
// 0 when no later position can match, 1 for a match, 2 to go on; the result is the number of
// plies played before the matching position.
template<class Test>
quint16 findSettled(const SimpleGame &game, bool everyQuietPly, Test test)
{
    Board board = game.startingPosition();
    if (game.plyCount() == 0)
        return test(board) == 1 ? 0 : IndexBasedSearch::NotFound;
    SettledMaterial settled(everyQuietPly);
    quint16 ply = 0;
    for (const Move stored : game) {
        if (settled.isTested()) {
            const int answer = test(board);
            if (answer == 0)
                return IndexBasedSearch::NotFound;
            if (answer == 1)
                return ply;
        }
        // Material is compared on the men alone, never by the position's key.
        const Move move = board.playStoredUnkeyed(stored);
        if (move.moveIsZero())
            break;
        ++ply;
        settled.played(move);
    }
    if (!settled.hasSettled())
        return IndexBasedSearch::NotFound;
    return test(board) == 1 ? ply : IndexBasedSearch::NotFound;
}

// The same tests along the start of a game that the opening index knows (its end unknown):
// the answer of the first position that decides, ReadGame when none does.
template<class Test>
quint8 findSettledInLine(const QList<Move> &moves, bool everyQuietPly, quint16 &ply, Test test)
{
    Board board = Board::p_standardBoard;
    SettledMaterial settled(everyQuietPly);
    for (ply = 0;; ++ply) {
        if (settled.isTested()) {
            const int answer = test(board);
            if (answer == 0)
                return IndexBasedSearch::NoMatch;
            if (answer == 1)
                return IndexBasedSearch::Match;
        }
        if (ply == moves.size())
            return IndexBasedSearch::ReadGame;
        board.doMove(moves.at(ply));
        settled.played(moves.at(ply));
    }
}

} // namespace

// ---- PositionSearch

PositionSearch::PositionSearch(SearchMode mode, QObject *parent)
    : IndexBasedSearch(parent)
    , m_mode(mode)
{ }

void PositionSearch::setQuery(const QString &fen)
{
    setQuery(Board(fen));
}

void PositionSearch::setQuery(const Board &board)
{
    m_board = board;
    m_template = board.buildSignatures();
    m_openings = OpeningIndex::positionSignature(board.storedKey());
    m_hasOpenings = m_openings.isValid();
    m_leftHome = GameColumns::leftHome(board.pieces(White, Pawn), board.pieces(Black, Pawn));
}

int PositionSearch::cost(const GameSet &) const
{
    return m_mode == WithVariations ? 10000 : 1000;
}

int PositionSearch::columns() const
{
    const int columns = IndexBasedSearch::columns();
    return m_mode == WithVariations ? columns | DatabaseQuery::column(DatabaseQuery::GameIndex) : columns;
}

quint8 PositionSearch::checkSignature(const GameSignature &signature) const
{
    if (m_mode == WithVariations && signature.containsAttribute(GameSignature::Variations))
        return ReadGame;
    // The opening index decides unread only the games it knows passed through the position, and
    // those it knows cannot reach it; games that left its lines and may come here are read. Its
    // two bit tests come first, as they are cheaper than the signature's test.
    if (m_hasOpenings && signature.hasOpeningData()) {
        if (OpeningIndex::surelyReached(m_openings, signature.opening()))
            return Match;
        if (!OpeningIndex::containsPosition(m_openings, signature.opening()))
            return NoMatch;
    }
    return signature.canContain(m_template) ? ReadGame : NoMatch;
}

DepartureTest PositionSearch::departureTest() const
{
    // The position's own pawns tell which have left home; variations may leave in another order.
    return m_mode == MainLine ? DepartureTest(m_leftHome) : DepartureTest();
}

quint8 PositionSearch::checkLine(const QList<Move> &moves, quint16 &ply) const
{
    // As the main line's own search does, ahead of the rest of the game.
    ply = 0;
    const quint64 whiteHome = m_board.pieces(White, Pawn) & SignatureFold::Rank2;
    const quint64 blackHome = m_board.pieces(Black, Pawn) & SignatureFold::Rank7;
    Board board = Board::p_standardBoard;
    for (qsizetype i = 0;; ++i) {
        if (board.storedKey() == m_board.storedKey() && board.isPositionSame(m_board))
            return Match;
        if (!m_board.isPositionReachableFrom(whiteHome, blackHome, board))
            return NoMatch;
        if (i == moves.size())
            return ReadGame;
        board.doMove(moves.at(i));
    }
}

quint16 PositionSearch::checkGame(const DatabaseQuery &query)
{
    if (m_mode == WithVariations && query.hasExtraInformation()) {
        const unsigned short node = query.game().findPosition(m_board, ComparePlacementAndSide);
        return node == Game::NoNode ? NotFound : node;
    }
    return checkMoves(query.gameMoves());
}

quint16 PositionSearch::checkMoves(const SimpleGame &game) const
{
    return game.contains(m_board) ? 0 : NotFound;
}

FilterDescription PositionSearch::description() const
{
    return FilterDescription(FilterDescription::Position, m_board.toFen());
}

// ---- MaterialSearch

MaterialSearch::MaterialSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

void MaterialSearch::setQuery(const QString &text)
{
    const SearchQuery query(text);
    QString material = query.material();
    if (!material.isEmpty()) {
        m_color = query.ignoreColor() ? NoColor : White;
    } else {
        static const QRegularExpression versus(QStringLiteral("\\s*v\\s*"));
        material = QString(text).replace(versus, QStringLiteral(" v "));
        m_color = material.startsWith(QLatin1String("W:")) ? White
            : material.startsWith(QLatin1String("B:"))    ? Black
                                                           : NoColor;
    }
    buildMaterial(material, m_color, m_template, m_constraints);
}

quint8 MaterialSearch::checkSignature(const GameSignature &signature) const
{
    return signature.canContainMaterial(m_template, m_constraints) ? ReadGame : NoMatch;
}

int MaterialSearch::checkMaterial(const Board &board) const
{
    return board.materialMatch(m_template, m_constraints, m_color);
}

quint16 MaterialSearch::checkGame(const DatabaseQuery &query)
{
    return checkMoves(query.gameMoves());
}

quint16 MaterialSearch::checkMoves(const SimpleGame &game) const
{
    return findSettled(game, false, [this](const Board &board) { return checkMaterial(board); });
}

quint8 MaterialSearch::checkLine(const QList<Move> &moves, quint16 &ply) const
{
    return findSettledInLine(moves, false, ply, [this](const Board &board) { return checkMaterial(board); });
}

FilterDescription MaterialSearch::description() const
{
    return FilterDescription(FilterDescription::Material, QString());
}

// ---- PawnSearch

PawnSearch::PawnSearch(QObject *parent)
    : IndexBasedSearch(parent)
{ }

void PawnSearch::setQuery(const QString &text)
{
    const SearchQuery query(text);
    m_template = GameSignature();
    query.enumeratePawns(m_template, m_flags);
    m_sensitivity = query.ignoreColor() ? AnyColors : ExactColors;
    m_description = FilterDescription(FilterDescription::PawnStructure, query.fen());
    // An exact structure is matched only by the very same pawns, so exactly the home squares it
    // leaves empty have been left by then.
    const bool exact = m_flags & 0x1000;
    const quint16 left = GameColumns::leftHome(m_template.whitePawns(), m_template.blackPawns());
    const quint16 exchanged = GameColumns::leftHome(m_template.blackPawns(), m_template.whitePawns());
    m_departures = !exact             ? DepartureTest()
        : m_sensitivity == AnyColors ? DepartureTest(left, exchanged)
                                     : DepartureTest(left);
}

DepartureTest PawnSearch::departureTest() const
{
    return m_departures;
}

quint8 PawnSearch::checkSignature(const GameSignature &signature) const
{
    return signature.canContainPawns(m_template, m_sensitivity, m_flags) ? ReadGame : NoMatch;
}

int PawnSearch::checkPosition(const Board &board) const
{
    return board.pawnStructureMatch(m_template, NoColor, m_sensitivity, m_flags);
}

quint16 PawnSearch::checkGame(const DatabaseQuery &query)
{
    return checkMoves(query.gameMoves());
}

quint16 PawnSearch::checkMoves(const SimpleGame &game) const
{
    Board board = game.startingPosition();
    quint16 ply = 0;
    for (SimpleGame::iterator it = game.begin();; ++it) {
        const int answer = checkPosition(board);
        if (answer == 0)
            return NotFound;
        if (answer == 1)
            return ply;
        if (it == game.end())
            return NotFound;
        // Pawn structures are compared on the men alone, never by the position's key.
        if (board.playStoredUnkeyed(*it).moveIsZero())
            return NotFound;
        ++ply;
    }
}

quint8 PawnSearch::checkLine(const QList<Move> &moves, quint16 &ply) const
{
    Board board = Board::p_standardBoard;
    for (ply = 0;; ++ply) {
        const int answer = checkPosition(board);
        if (answer == 0)
            return NoMatch;
        if (answer == 1)
            return Match;
        if (ply == moves.size())
            return ReadGame;
        board.doMove(moves.at(ply));
    }
}

// ---- PawnMaterialSearch

PawnMaterialSearch::PawnMaterialSearch(QObject *parent)
    : PawnSearch(parent)
{ }

void PawnMaterialSearch::setQuery(const QString &text)
{
    PawnSearch::setQuery(text);
    const SearchQuery query(text);
    m_color = query.ignoreColor() ? NoColor : White;
    m_materialTemplate = GameSignature();
    buildMaterial(query.material(), m_color, m_materialTemplate, m_constraints);
}

quint8 PawnMaterialSearch::checkSignature(const GameSignature &signature) const
{
    return PawnSearch::checkSignature(signature) == ReadGame
            && signature.canContainMaterial(m_materialTemplate, m_constraints)
        ? ReadGame
        : NoMatch;
}

int PawnMaterialSearch::checkPawnsAndMaterial(const Board &board) const
{
    const int material = board.materialMatch(m_materialTemplate, m_constraints, m_color);
    return material == 1 ? checkPosition(board) : material;
}

quint16 PawnMaterialSearch::checkMoves(const SimpleGame &game) const
{
    return findSettled(game, true, [this](const Board &board) { return checkPawnsAndMaterial(board); });
}

quint8 PawnMaterialSearch::checkLine(const QList<Move> &moves, quint16 &ply) const
{
    return findSettledInLine(moves, true, ply, [this](const Board &board) { return checkPawnsAndMaterial(board); });
}
