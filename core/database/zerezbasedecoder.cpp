/*
 * Turns the coded records of a ZerezBase game into a Game, and an introduction text into a game
 * that carries it as a comment. Moves name a piece by its number within its side, so decoding
 * rests on a shared map from number to square that is kept in step with the board and put back
 * with it when a line ends. A set-up start goes through decodePosition() first, then decodeGame()
 * plays the moves, and decodeAnnotations() needs the finished nodes. A move the board refuses
 * stops the decoding; an annotation for a missing move is only skipped.
 */
#include "zerezbasedecoder.h"

#include <game.h>
#include <log.h>
#include <services.h>

#include <QRegularExpression>

namespace {

// The first number of each kind's group, by piece type (none, king, queen, rook, bishop,
// knight, pawn), and the group's size.
constexpr int groupStart[7] = {-1, ZerezBaseDecoder::King1, ZerezBaseDecoder::Queen1, ZerezBaseDecoder::Rook1,
    ZerezBaseDecoder::Bishop1, ZerezBaseDecoder::Knight1, ZerezBaseDecoder::PawnA};
// One king, three each of queens, rooks, bishops and knights, and eight pawns make 1 + 12 + 8 = 21
// numbers a side, hence the 42 entries of the map.
constexpr int groupSize[7] = {0, 1, 3, 3, 3, 3, 8};

// The standard position's piece map: White then Black.
constexpr std::array<quint8, 42> standardPieceMap()
{
    std::array<quint8, 42> map {};
    for (quint8 &square : map)
        square = ZerezBaseDecoder::NoSquare;
    // Squares count along the ranks from a1 = 0, so the king on e1 is 4. The order is that of the
    // groups, and 100 fills the numbers that have no piece at the start. Adding 56 moves a square
    // from the first rank to the eighth: 4 becomes 60, e8.
    const int white[] = {4, 3, 100, 100, 0, 7, 100, 2, 5, 100, 1, 6};
    for (int i = 0; i < 12; ++i) {
        map[i] = quint8(white[i]);
        map[21 + i] = white[i] == 100 ? 100 : quint8(white[i] + 56);
    }
    for (int file = 0; file < 8; ++file) {
        map[13 + file] = quint8(8 + file);
        map[21 + 13 + file] = quint8(48 + file);
    }
    return map;
}

constexpr std::array<quint8, 42> m_standardPieceMap = standardPieceMap();

// The pieces of a set-up position by their 3-bit code.
constexpr PieceType setupPieces[8] = {NoPieceType, King, Queen, Knight, Bishop, Rook, Pawn, NoPieceType};

void logError(const QString &text)
{
    Services::log()->error(LogArea::ZerezBase, text);
}

} // namespace

// The piece number for each move code, looked up by makeMove() once decodeGame() has taken the
// counter off the byte. Numbers from Multibyte up stand for no piece on the map; of these
// makeMove() accepts only NullMove.
const std::array<quint8, 256> ZerezBaseDecoder::m_pieces = {
2, 2, 7, 25, 3, 5, 7, 11, 8, 18, 6, 16, 24, 3, 11, 3,
    6, 2, 20, 20, 5, 17, 8, 14, 1, 20, 3, 6, 25, 2, 25, 2,
    2, 1, 25, 3, 1, 25, 4, 12, 1, 21, 2, 6, 7, 13, 4, 1,
    4, 2, 5, 20, 11, 8, 17, 7, 3, 0, 19, 9, 25, 10, 9, 8,
    3, 7, 3, 4, 2, 9, 9, 0, 1, 0, 10, 2, 25, 1, 4, 3,
    2, 9, 5, 1, 3, 7, 9, 1, 10, 3, 1, 2, 2, 0, 8, 11,
    2, 4, 1, 4, 14, 25, 9, 2, 5, 6, 3, 1, 3, 8, 1, 4,
    14, 8, 3, 8, 6, 11, 0, 5, 8, 1, 3, 15, 7, 18, 2, 1,
    2, 6, 6, 2, 17, 15, 3, 3, 4, 11, 25, 5, 3, 1, 13, 6,
    16, 9, 2, 8, 2, 2, 1, 7, 5, 1, 6, 12, 4, 6, 18, 25,
    2, 5, 8, 12, 14, 1, 5, 1, 3, 5, 22, 9, 12, 25, 7, 25,
    3, 0, 0, 9, 1, 0, 2, 7, 1, 9, 10, 19, 19, 1, 1, 1,
    12, 13, 0, 7, 11, 16, 4, 25, 9, 12, 2, 1, 25, 6, 3, 25,
    25, 3, 1, 2, 10, 25, 6, 4, 0, 7, 15, 3, 23, 10, 18, 19,
    15, 7, 5, 12, 7, 2, 4, 3, 3, 10, 2, 1, 12, 6, 5, 2,
    3, 3, 8, 8, 3, 13, 8, 25, 4, 16, 10, 5, 9, 9, 11, 17,
};

// The step for the same move code, with files in the high four bits and ranks in the low four. An
// entry here belongs to the piece at the same index above, so the two tables must stay aligned.
const std::array<quint8, 256> ZerezBaseDecoder::m_offsets = {
    102, 7, 17, 0, 38, 32, 23, 118, 51, 1, 6, 2, 0, 4, 18, 3,
    64, 4, 1, 17, 1, 17, 113, 2, 113, 113, 1, 4, 0, 80, 0, 68,
    38, 64, 0, 7, 102, 0, 48, 39, 53, 0, 68, 7, 83, 1, 16, 83,
    80, 6, 96, 2, 39, 23, 113, 113, 51, 17, 113, 68, 0, 18, 53, 34,
    34, 68, 2, 3, 17, 51, 68, 113, 38, 1, 39, 119, 0, 17, 1, 64,
    3, 17, 112, 4, 48, 53, 85, 112, 33, 68, 98, 53, 16, 23, 102, 97,
    113, 96, 68, 5, 1, 0, 38, 23, 3, 96, 98, 6, 119, 53, 68, 112,
    17, 68, 112, 85, 80, 103, 32, 6, 119, 16, 32, 1, 102, 17, 96, 5,
    34, 1, 2, 85, 1, 113, 23, 85, 64, 22, 0, 48, 68, 7, 17, 16,
    17, 102, 83, 68, 2, 32, 119, 34, 80, 80, 3, 33, 6, 5, 2, 0,
    51, 64, 83, 97, 113, 1, 16, 23, 96, 2, 0, 23, 103, 0, 98, 0,
    5, 119, 112, 83, 34, 96, 98, 38, 2, 34, 103, 1, 17, 85, 32, 51,
    18, 2, 7, 85, 33, 1, 32, 0, 113, 118, 48, 3, 0, 32, 83, 0,
    0, 6, 96, 64, 118, 0, 112, 4, 16, 68, 2, 113, 0, 22, 113, 2,
    17, 51, 7, 114, 119, 1, 7, 17, 102, 97, 5, 48, 22, 48, 4, 112,
    16, 53, 38, 98, 80, 113, 17, 0, 2, 113, 114, 5, 98, 119, 114, 2,
};

// A substitution for the two bytes after a multibyte code, not indexed by move code like the
// tables above. decodeGame() joins the two results into the value that makeSpecialMove() takes
// apart.
const std::array<quint8, 256> ZerezBaseDecoder::m_specialMoves = {
    162, 149, 67, 245, 193, 61, 74, 108, 83, 131, 204, 124, 255, 174, 104, 173,
    209, 146, 139, 141, 53, 129, 94, 116, 38, 142, 171, 202, 253, 154, 243, 160,
    165, 21, 252, 177, 30, 237, 48, 234, 34, 235, 167, 205, 78, 111, 46, 36,
    50, 148, 65, 140, 110, 88, 130, 80, 187, 2, 138, 216, 250, 96, 222, 82,
    186, 70, 172, 41, 157, 215, 223, 8, 33, 1, 102, 163, 241, 25, 39, 181,
    145, 213, 66, 14, 180, 76, 217, 24, 95, 188, 37, 166, 150, 4, 86, 106,
    170, 51, 28, 43, 115, 240, 221, 164, 55, 211, 197, 16, 191, 90, 35, 52,
    117, 91, 184, 85, 210, 107, 9, 58, 87, 18, 179, 119, 72, 133, 155, 15,
    158, 199, 200, 161, 127, 122, 192, 189, 49, 109, 246, 62, 195, 17, 113, 206,
    125, 218, 168, 84, 144, 151, 31, 68, 64, 22, 201, 227, 44, 203, 132, 236,
    159, 63, 92, 230, 118, 11, 60, 32, 183, 54, 0, 220, 231, 249, 79, 247,
    175, 6, 7, 224, 26, 10, 169, 75, 12, 214, 99, 135, 137, 29, 19, 27,
    228, 112, 5, 71, 103, 123, 47, 238, 226, 232, 152, 13, 239, 207, 196, 244,
    251, 176, 23, 153, 100, 242, 212, 42, 3, 77, 120, 198, 254, 101, 134, 136,
    121, 69, 59, 229, 73, 143, 45, 185, 190, 98, 147, 20, 233, 208, 56, 156,
    178, 194, 89, 93, 182, 114, 81, 248, 40, 126, 97, 57, 225, 219, 105, 128,
};

// The map starts at the standard position, so only a game with a set-up start needs
// decodePosition().
ZerezBaseDecoder::ZerezBaseDecoder()
    : m_pieceMap(m_standardPieceMap)
{ }

QString ZerezBaseDecoder::pieceName(int number)
{
    // The piece number is the index, so the order must follow the numbering, from the king at 0 to
    // Unused at 25.
    static const char *const names[] = {"King1", "Queen1", "Queen2", "Queen3", "Rook1", "Rook2", "Rook3",
        "Bishop1", "Bishop2", "Bishop3", "Knight1", "Knight2", "Knight3", "PawnA", "PawnB", "PawnC", "PawnD",
        "PawnE", "PawnF", "PawnG", "PawnH", "Multibyte", "NullMove", "StartVariation", "EndVariation", "Unused"};
    return number >= 0 && number <= Unused ? QString::fromLatin1(names[number]) : QString::number(number);
}

// Describes the game at its current position, so an error raised while decoding shows the move
// number and FEN where it stopped: "12." with White to move, "12..." with Black.
QString ZerezBaseDecoder::gameHeader(const Game *game, int gameNumber)
{
    const QString white = game->tag(TagWhite);
    const QString black = game->tag(TagBlack);
    return QStringLiteral("game %1. %2 - %3 (%4%5, %6)")
        .arg(gameNumber)
        .arg(white.isEmpty() ? QStringLiteral("?") : white, black.isEmpty() ? QStringLiteral("?") : black)
        .arg(game->moveNumber())
        .arg(game->sideToMove() == White ? QStringLiteral(".") : QStringLiteral("..."), game->position().toFen());
}

// Finds the lowest number of a group with no piece behind it, in the side's half of the map:
// Black's queens are entries 22 to 24. With the group full it returns -1, and the callers then put
// the piece on the board but not on the map.
int ZerezBaseDecoder::freeNumber(int side, int first, int count) const
{
    for (int number = first; number < first + count; ++number)
        if (m_pieceMap[side * PieceNumbers + number] == NoSquare)
            return number;
    return -1;
}

bool ZerezBaseDecoder::decodePosition(const ZerezBaseRecord &position, Game *game)
{
    // The standard entries must go first, or freeNumber() would find the numbers taken.
    m_pieceMap.fill(NoSquare);
    if (position.byte(0) != 1)
        return false;
    Board board;
    board.clear();
    const quint8 state = position.byte(1);
    const Color toMove = (state & 0x10) ? Black : White;
    // The squares follow the four header bytes as a bit stream, highest bit first. An empty square
    // takes one bit, an occupied one five: presence, colour and a three-bit type. A board with 32
    // pieces thus needs 32 + 160 = 192 bits, or 24 bytes.
    qsizetype bit = 4 * 8;
    const auto readBits = [&position, &bit](int count) {
        int value = 0;
        for (int i = 0; i < count; ++i, ++bit)
            value = (value << 1) | ((position.byte(bit / 8) >> (7 - bit % 8)) & 1);
        return value;
    };
    for (int square = 0; square < 64; ++square) {
        if (!readBits(1))
            continue;
        const int colour = readBits(1);
        const PieceType type = setupPieces[readBits(3)];
        // Codes 0 and 7 name no piece. Their bits have been read by now, so the stream stays in
        // step and the square stays empty.
        if (type == NoPieceType)
            continue;
        const int target = transposed(square);
        board.setAt(target, Pieces::pieceOfColor(type, Color(colour)));
        // Numbers are given out in the order of this loop, which decides what piece a later move
        // code means. Changing the order would make the moves pick the wrong rook or knight.
        const int number = freeNumber(colour, groupStart[type], groupSize[type]);
        if (number >= 0)
            entry(colour, number) = quint8(target);
    }
    board.setSideToMove(toMove);
    // The format's rights: White queen side, White king side, Black queen side, Black king side.
    const quint8 rights = position.byte(2);
    board.setCastlingRights(((rights & 1) ? Board::WhiteQueenSide : 0) | ((rights & 2) ? Board::WhiteKingSide : 0)
        | ((rights & 4) ? Board::BlackQueenSide : 0) | ((rights & 8) ? Board::BlackKingSide : 0));
    // The low four bits hold the file from 1 to 8, or 0 for none. File 5 with White to move gives
    // 5 * 8 + 5 - 1 = 44, e6; with Black to move it gives 20, e3.
    if (const int file = state & 0x0F; file != 0 && file <= 8)
        board.setEnPassantSquare((toMove == White ? 5 : 2) * 8 + file - 1);
    board.moveNumber = quint16(qMax(1, int(position.byte(3))));
    // A position no game can start from (no king, a side in double check ...) would
    // mislead every later step.
    if (board.validate() != Board::Valid)
        return false;
    game->setStartingBoard(board);
    return true;
}

// Plays the coded moves into the game. The piece map must already match the game's start, as it is
// not reset here and is left as the last line changed it.
bool ZerezBaseDecoder::decodeGame(const ZerezBaseRecord &moves, Game *game, int gameNumber)
{
    m_snapshots.clear();
    m_game = game;
    m_gameNumber = gameNumber;
    // Each byte is stored with the number of moves coded before it added, modulo 256. After three
    // moves a byte of 2 therefore means code 255. Only moves raise the counter; start, end and
    // ignored codes do not.
    quint8 counter = 0;
    const auto code = [&moves, &counter](qsizetype pos) { return quint8(moves.byte(pos) - counter); };
    for (qsizetype i = 0; i < moves.size(); ++i) {
        switch (code(i)) {
        case EndCode:
            // An end code with no open snapshot closes the game. Otherwise it closes a line: board
            // and map return to where the snapshot was taken, and the next move becomes an
            // alternative there.
            if (m_snapshots.isEmpty())
                return true;
            {
                const PositionSnapshot snapshot = m_snapshots.takeLast();
                m_game->goToNode(snapshot.node);
                m_pieceMap = snapshot.pieceMap;
                m_variationPending = true;
            }
            break;
        case MultibyteCode: {
            const int high = m_specialMoves[code(i + 1)];
            const int low = m_specialMoves[code(i + 2)];
            // Both operand bytes are decoded with the same counter, and the three bytes together
            // count as one move.
            i += 2;
            if (!makeSpecialMove(high * 256 + low))
                return false;
            ++counter;
            break;
        }
        case IgnoredCode:
            break;
        case StartCode:
            // No game has more open variations than nodes; damaged data could have millions.
            if (m_snapshots.size() >= Game::MaxNodes) {
                logError(QStringLiteral("too many variations in %1").arg(gameHeader(m_game, m_gameNumber)));
                return false;
            }
            // The line that follows directly is the main one. In e4, start, e5, end, c5 the
            // snapshot is taken after e4, e5 continues the game and c5 is added as a variation to
            // it.
            m_snapshots.append({m_game->current(), m_pieceMap});
            break;
        default:
            if (!makeMove(code(i)))
                return false;
            ++counter;
            break;
        }
    }
    // The record ran out before the end code that closes the game. Moves made so far remain in it.
    logError(QStringLiteral("failed to find end of file in %1").arg(gameHeader(m_game, m_gameNumber)));
    return false;
}

bool ZerezBaseDecoder::makeMove(int code)
{
    const int number = m_pieces[code];
    const quint8 steps = m_offsets[code];
    if (number == NullMove)
        return addMove(m_game->position().createNullMove());
    const int side = m_game->sideToMove();
    // Numbers from Multibyte up have no entry in the map and must not be used as an index.
    const int from = number < Multibyte ? entry(side, number) : NoSquare;
    if (from == NoSquare) {
        logError(QStringLiteral("could not find piece %1 (index %2) in %3")
                     .arg(pieceName(number))
                     .arg(code)
                     .arg(gameHeader(m_game, m_gameNumber)));
        return false;
    }
    int fileStep = steps >> 4;
    int rankStep = steps & 0x0F;
    // Pawn steps are coded as seen from the pawn's own side, so Black's are turned round. A pawn
    // on e7 (52) with a rank step of 2 and no file step goes to rank (6 - 2 + 8) % 8 = 4 and file
    // (4 + 8) % 8 = 4, which is 36, e5.
    if (number >= PawnA && number <= PawnH && side == Black) {
        rankStep = -rankStep;
        fileStep = 8 - fileStep;
    }
    // Steps wrap round the board, so two files to the left are coded as 6: from the e-file, (4 +
    // 6) % 8 = 2, the c-file.
    const int to = (((from >> 3) + rankStep + 8) % 8) * 8 + ((from & 7) + fileStep) % 8;
    // These two codes are castling. The king's entry is set after the move like that of any piece,
    // but the rook's would stay behind. On White's king side it goes from 7 to 5; from the
    // standard start that is the second rook, since the first stands on 0.
    if (number == King1 && (code == 118 || code == 181)) {
        const int rank = side == White ? 0 : 56;
        const bool kingSide = fileStep == 2;
        const int rookFrom = rank + (kingSide ? 7 : 0);
        const int rookTo = rank + (kingSide ? 5 : 3);
        if (entry(side, Rook1) == rookFrom)
            entry(side, Rook1) = quint8(rookTo);
        else
            entry(side, Rook1 + 1) = quint8(rookTo);
    }
    // Must be read before the move is made, as afterwards the square holds the moving piece.
    const int captured = m_game->position().pieceTypeAt(to);
    const Move move {quint8(from), quint8(to)};
    if (!addMove(move)) {
        logError(QStringLiteral("illegal move %1 (code %2) in %3")
                     .arg(move.toAlgebraic())
                     .arg(code)
                     .arg(gameHeader(m_game, m_gameNumber)));
        return false;
    }
    entry(side, number) = quint8(to);
    removeCaptured(captured, to);
    return true;
}

// Plays a move that spells out its squares instead of naming a piece: six bits for the origin, six
// for the target and two for the promotion piece. With a pawn reaching the last rank, 1 in the top
// two bits means a rook.
bool ZerezBaseDecoder::makeSpecialMove(int value)
{
    const int from = transposed(value & 63);
    const int to = transposed((value >> 6) & 63);
    const Board &board = m_game->position();
    Move move {quint8(from), quint8(to)};
    if (board.pieceTypeAt(from) == Pawn && (to >> 3 == 0 || to >> 3 == 7)) {
        static constexpr PieceType promoted[4] = {Queen, Rook, Bishop, Knight};
        const PieceType type = promoted[(value >> 12) & 3];
        move.setPromotionPiece(type);
        const int side = m_game->sideToMove();
        // The new piece takes the first free number of its group, so that later one-byte codes can
        // name it.
        const int number = freeNumber(side, groupStart[type], groupSize[type]);
        if (number >= 0)
            entry(side, number) = quint8(to);
    }
    const int captured = board.pieceTypeAt(to);
    if (!addMove(move)) {
        logError(QStringLiteral("illegal move %1 (%2-%3) in game %4")
                     .arg(move.toAlgebraic())
                     .arg(from)
                     .arg(to)
                     .arg(gameHeader(m_game, m_gameNumber)));
        return false;
    }
    removeCaptured(captured, to);
    return true;
}

// Adds a move after the current node, or as a variation when a line has just ended. createMove()
// completes the bare squares from the position and gives a zero move if they do not fit; a null
// move comes here complete. The promotion piece is carried over, since the squares alone do not
// tell it.
bool ZerezBaseDecoder::addMove(Move move)
{
    Move made = move;
    if (!move.isNullMove()) {
        made = m_game->position().createMove(move.from(), move.to());
        if (made.moveIsZero())
            return false;
        if (move.isPromotion() && made.isPromotion())
            made.setPromotionPiece(move.promotedPiece());
    }
    const unsigned short node = m_variationPending ? m_game->addVariation(made) : m_game->addMove(made);
    m_variationPending = false;
    return node != Game::NoNode;
}

// Closes the gap a captured piece leaves in its group, because the pieces behind it move down one
// number. Rooks on 0 and 7 become a single first rook on 7 when the one on 0 is taken. Pawns keep
// their numbers and are not touched. Must be called after the move is made.
void ZerezBaseDecoder::removeCaptured(int pieceType, int square)
{
    if (pieceType < Queen || pieceType > Knight)
        return;
    // The side to move now is the one that lost the piece.
    quint8 *group = &entry(m_game->sideToMove(), groupStart[pieceType]);
    for (int i = 0; i < 3; ++i) {
        if (group[i] != square)
            continue;
        for (int j = i; j < 2; ++j)
            group[j] = group[j + 1];
        group[2] = NoSquare;
        return;
    }
}

// Runs after decodeGame(), which creates the nodes the entries refer to and sets the game number
// used in the warning.
bool ZerezBaseDecoder::decodeAnnotations(const ZerezBaseRecord &annotations, Game *game)
{
    int skipped = 0;
    for (qsizetype entry = 0; entry < annotations.size();) {
        const quint32 position = annotations.value3(entry);
        const int type = annotations.byte(entry + 3);
        const qsizetype length = annotations.value2(entry + 4);
        const qsizetype start = entry;
        // The length covers the whole entry, header included. A length of 0 still moves on by four
        // bytes, or the loop would never end on damaged data.
        entry += length == 0 ? 4 : length;
        if (type != CommentAfter && type != CommentBefore && type != Symbols)
            continue;
        // Positions count from 0 at the first move, nodes from 1. Position 0xFFFFFF wraps to node
        // 0, the start of the game.
        unsigned short node = quint16(position + 1);
        // A comment before the first move belongs to the start of the game, not to node 1.
        if (type == CommentBefore && quint16(position) == 0)
            node = 0;
        if (node != 0 && !game->hasMove(node)) {
            ++skipped;
            continue;
        }
        if (type == Symbols) {
            // Up to two symbols follow the header, and 0 means none.
            if (const int first = annotations.byte(start + 6))
                game->addNag(node, Nag(first));
            if (const int second = annotations.byte(start + 7); start + 7 < annotations.size() && second)
                game->addNag(node, Nag(second));
            continue;
        }
        // The text starts eight bytes into the entry, so a length of 13 leaves 5 bytes of text.
        const QString text = annotations.text(start + 8, length - 8).replace(QLatin1Char('\n'), QLatin1Char(' '));
        // Node 0 has no move to follow, so a comment after it becomes one before the game.
        if (type == CommentAfter)
            node == 0 ? game->appendPrecomment(0, text) : game->appendComment(node, text);
        else
            game->appendPrecomment(node, text);
    }
    // One line per game, however many entries a damaged record holds.
    if (skipped > 0)
        Services::log()->warning(LogArea::ZerezBase,
            QStringLiteral("%1 annotations for missing moves skipped in %2").arg(skipped).arg(gameHeader(game, m_gameNumber)));
    return true;
}

// Reads the titles, one for each language, then the texts in the same number. The first title that
// is not empty becomes the White tag, and the texts are joined into one comment at the start.
bool ZerezBaseDecoder::decodeIntroduction(const ZerezBaseRecord &text, Game *game, int gameNumber)
{
    game->clear();
    const int languages = int(text.leValue(2, 2));
    qsizetype pos = 4;
    for (int i = 0; i < languages; ++i) {
        const qsizetype length = text.leValue(pos, 2);
        const QString title = text.text(pos + 2, length);
        if (game->tag(TagWhite).isEmpty() && !title.isEmpty())
            game->setTag(TagWhite, title);
        // Two length bytes and the title: from 4, a title of 5 bytes leads to 11.
        pos += 2 + length;
    }
    const qsizetype textOffset = text.byte(pos + 1) == 8 ? 6 : 4;
    pos += 3;
    QStringList texts;
    for (int i = 0; i < languages && pos < text.size(); ++i) {
        const qsizetype length = text.leValue(pos + 2, 2);
        const QString plain = removeHtml(text.text(pos + textOffset, length));
        if (!plain.isEmpty())
            texts.append(plain);
        const qsizetype after = pos + textOffset + length;
        // Behind each text lies a block with its own four-byte length, which is passed over
        // unread.
        pos = after + 4 + qsizetype(text.leValue(after, 4));
    }
    if (!texts.isEmpty())
        game->setPrecomment(game->current(), texts.join(QStringLiteral("\n\n")));
    // A text that is empty once its markup is gone counts as missing here. The introduction is
    // kept all the same.
    if (texts.size() < languages)
        Services::log()->warning(LogArea::ZerezBase,
            QStringLiteral("expected %1 languages but found %2 in %3")
                .arg(languages)
                .arg(texts.size())
                .arg(gameHeader(game, gameNumber)));
    return true;
}

QString ZerezBaseDecoder::removeHtml(QString text)
{
    if (text.isEmpty() || !text.contains(QLatin1Char('<')))
        return text;
    // Has to come first: the line breaks added below would be lost otherwise, and the dot in the
    // patterns does not match across lines.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    for (const char *tag : {"head", "style", "script", "a", "button"})
        text.remove(QRegularExpression(QStringLiteral("<%1[^>]*>.*?</%1>").arg(QLatin1String(tag)),
            QRegularExpression::CaseInsensitiveOption));
    // Closing tags of blocks become line breaks before the remaining tags are removed, so
    // paragraphs stay apart: "<p>a</p><p>b</p>" ends as a and b on two lines.
    for (const char *tag : {"h1", "h2", "h3", "h4", "tr", "li", "p"})
        text.replace(QStringLiteral("</%1>").arg(QLatin1String(tag)), QStringLiteral("\n"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // A letter must follow the bracket, so a text such as "1 < 2" is left as it is.
    static const QRegularExpression tags(
        QStringLiteral("</?[a-z][^>]*>"), QRegularExpression::CaseInsensitiveOption);
    text.remove(tags);
    return text.trimmed();
}
