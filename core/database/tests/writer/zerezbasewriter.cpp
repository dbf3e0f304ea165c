/*
 * Builds a chess database in memory and saves it as six files that share a base path. Players,
 * tournaments and annotators go in first, because a game's header refers to them by the item
 * numbers their add methods return. A game then passes through encodeGame, where MoveCoder walks
 * the move tree and yields move bytes plus a move number for each node, from which the annotation
 * entries get their positions. addRawGame appends these bytes to the game and annotation data and
 * stores their offsets in a fixed-size record. write() puts the file heads in front of the
 * collected bytes.
 */
#include "zerezbasewriter.h"

#include <zerezbasedecoder.h>

#include <QFile>
#include <QHash>

namespace zerezbasetest {

namespace {

using Decoder = ZerezBaseDecoder;
using PieceMap = std::array<quint8, 42>;

constexpr quint8 none = Decoder::NoSquare;
// Indexed by piece type: the first number of its group within a side's 21 entries, so rooks hold
// numbers 4 to 6 and pawns 13 to 20. Index 0 stands for an empty square.
constexpr int groupStart[7] = {-1, 0, 1, 4, 7, 10, 13};
constexpr int groupSize[7] = {0, 1, 3, 3, 3, 3, 8};
constexpr int castleKingSide = 118;
constexpr int castleQueenSide = 181;
constexpr int nullMoveCode = 170;

// Overwrites bytes in place, most significant first, so the array must already reach pos + length.
// Value bits beyond the given length are dropped.
void putBig(QByteArray &bytes, int pos, quint32 value, int length)
{
    for (int i = length - 1; i >= 0; --i, value >>= 8)
        bytes[pos + i] = char(value & 0xFF);
}

void appendLittle(QByteArray &bytes, quint32 value, int length)
{
    for (int i = 0; i < length; ++i, value >>= 8)
        bytes.append(char(value & 0xFF));
}

void putLittle(QByteArray &bytes, int pos, quint32 value, int length)
{
    for (int i = 0; i < length; ++i, value >>= 8)
        bytes[pos + i] = char(value & 0xFF);
}

// Turns a square counted rank by rank into one counted file by file: e4 is 28 on the board and
// becomes 4 * 8 + 3 = 35. Applying it twice gives the square back, so it serves both directions.
int formatSquare(int square)
{
    return (square % 8) * 8 + square / 8;
}

// The one-byte code of each piece number and step, and the inverse of the two-byte table.
struct Tables
{
    Tables()
    {
        // -1 marks a step that has no one-byte code, which sends move() to the longer form.
        for (auto &row : oneByte)
            row.fill(-1);
        for (int code = 0; code < 256; ++code) {
            // Codes with a meaning of their own, such as line marks and castling, are left out
            // whatever piece number the table gives them.
            const int number = Decoder::m_pieces[code];
            if (number > 20 || code == Decoder::EndCode || code == Decoder::MultibyteCode
                || code == Decoder::IgnoredCode || code == Decoder::StartCode || code == castleKingSide
                || code == castleQueenSide)
                continue;
            // Where several codes mean the same piece and step, the lowest one is kept.
            if (oneByte[number][Decoder::m_offsets[code]] < 0)
                oneByte[number][Decoder::m_offsets[code]] = code;
        }
        for (int i = 0; i < 256; ++i)
            inverse[Decoder::m_specialMoves[i]] = quint8(i);
    }
    std::array<std::array<int, 256>, 21> oneByte;
    std::array<quint8, 256> inverse {};
};

// Built on the first call and shared by later ones.
const Tables &tables()
{
    static const Tables instance;
    return instance;
}

PieceMap standardMap()
{
    PieceMap map;
    map.fill(none);
    // Squares by piece number: king, three queens, three rooks, three bishops, three knights. 100
    // marks a number that is free at the start and can be taken by a promoted piece.
    const int white[] = {4, 3, 100, 100, 0, 7, 100, 2, 5, 100, 1, 6};
    for (int i = 0; i < 12; ++i) {
        map[i] = quint8(white[i]);
        map[21 + i] = white[i] == 100 ? none : quint8(white[i] + 56);
    }
    for (int file = 0; file < 8; ++file) {
        map[13 + file] = quint8(8 + file);
        map[34 + file] = quint8(48 + file);
    }
    return map;
}

// The result is valid UTF-8 on both paths, since plain ASCII has the same bytes in Latin-1.
QByteArray textBytes(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7F)
            return text.toUtf8();
    return text.toLatin1();
}

// Codes moves as the reader decodes them, keeping the same piece map.
class MoveCoder
{
public:
    MoveCoder(const Game &game, EncodedGame *out)
        : m_game(game)
        , m_out(out)
        , m_map(standardMap())
    { }

    // Numbers the pieces in the order they are met going up the a-file, then the b-file and so on,
    // the order in which encodePosition writes them. A piece that finds its group full, such as a
    // fourth queen, gets no number and is later moved with the two-byte form.
    bool setPosition(const Board &board)
    {
        m_map.fill(none);
        for (int square = 0; square < 64; ++square) {
            const int target = formatSquare(square);
            const Piece piece = board.pieceAt(target);
            if (piece == Empty)
                continue;
            const int side = Pieces::color(piece);
            const int type = Pieces::pieceType(piece);
            for (int n = groupStart[type]; n < groupStart[type] + groupSize[type]; ++n)
                if (entry(side, n) == none) {
                    entry(side, n) = quint8(target);
                    break;
                }
        }
        return true;
    }

    // Writes what follows a node, without the closing end code, which is left to the caller. With
    // 1. e4 e5 and the alternative 1. d4 the output is start, e4, e5, end, d4, and finish() adds
    // the last end.
    bool line(unsigned short node)
    {
        const unsigned short next = m_game.nextMove(node);
        if (next == Game::NoNode)
            return true;
        const QList<unsigned short> alternatives = m_game.variations(node);
        // Copied before the main move changes the map, because each alternative starts from the
        // same position. The counter is not restored: it runs on through all lines in the order
        // they are written.
        const PieceMap saved = m_map;
        for (qsizetype i = 0; i < alternatives.size(); ++i)
            putCode(Decoder::StartCode);
        if (!move(node, next) || !line(next))
            return false;
        for (const unsigned short alternative : alternatives) {
            putCode(Decoder::EndCode);
            m_map = saved;
            if (!move(node, alternative) || !line(alternative))
                return false;
        }
        return true;
    }

    void finish() { putCode(Decoder::EndCode); }
    // The decoded node number of each node of the game.
    const QHash<unsigned short, int> &decoded() const { return m_decoded; }

private:
    // White's numbers fill entries 0 to 20, Black's 21 to 41.
    quint8 &entry(int side, int number) { return m_map[side * 21 + number]; }
    // Each byte is shifted by the count of moves written so far, modulo 256. Line marks are
    // shifted too but do not advance the count.
    void putCode(int code) { m_out->moves.append(char(quint8(code + m_counter))); }
    void emitMove(int code)
    {
        putCode(code);
        ++m_counter;
    }

    bool move(unsigned short parent, unsigned short node)
    {
        const Board board = m_game.position(parent);
        const Move m = m_game.move(node);
        // Moves are numbered from 1 in writing order, so a main line is counted to its end before
        // its alternatives.
        m_decoded.insert(node, ++m_moves);
        const int side = board.sideToMove();
        if (m.isNullMove()) {
            emitMove(nullMoveCode);
            return true;
        }
        const int from = m.from(), to = m.to();
        const int type = board.pieceTypeAt(from);
        const int captured = board.pieceTypeAt(to);
        if (m.isCastle()) {
            // The rook's squares follow from the direction of the king: White's king side moves it
            // from 7 to 5, h1 to f1. The map must follow the rook too, since later moves look a
            // piece up by its square.
            const bool kingSide = to > from;
            const int rank = side == 0 ? 0 : 56;
            const int rookFrom = rank + (kingSide ? 7 : 0), rookTo = rank + (kingSide ? 5 : 3);
            if (entry(side, 4) == rookFrom)
                entry(side, 4) = quint8(rookTo);
            else
                entry(side, 5) = quint8(rookTo);
            emitMove(kingSide ? castleKingSide : castleQueenSide);
            entry(side, 0) = quint8(rank + (kingSide ? 6 : 2));
            return true;
        }
        if (!m.isPromotion()) {
            for (int n = groupStart[type]; n < groupStart[type] + groupSize[type]; ++n) {
                if (entry(side, n) != from)
                    continue;
                // Steps wrap around the board to stay between 0 and 7. Knight b1-a3 gives file 7
                // and rank 2, hence the key 0x72.
                int fileDelta = ((to & 7) - (from & 7) + 8) % 8;
                int rankDelta = ((to >> 3) - (from >> 3) + 8) % 8;
                // Black's pawn steps are mirrored so that both sides share codes: e7-e5 has rank
                // step 6, which becomes 2, the same as e2-e4. The final modulo keeps a step of 0
                // at 0.
                if (type == Pawn && side == 1) {
                    fileDelta = (8 - fileDelta) % 8;
                    rankDelta = (8 - rankDelta) % 8;
                }
                const int code = tables().oneByte[n][fileDelta << 4 | rankDelta];
                if (code < 0)
                    break;
                emitMove(code);
                entry(side, n) = quint8(to);
                removeCaptured(1 - side, captured, to);
                return true;
            }
        }
        // Two bytes: promotions and pieces that have no number (or no code for the step).
        static constexpr int promotion[7] = {0, 0, 0, 1, 2, 3, 0};
        // Six bits for the origin, six for the target and two for the promotion piece. e7-e8 gives
        // 38 | 39 << 6 = 0x9E6, and promoting to a rook makes it 0x19E6.
        quint32 value = quint32(formatSquare(from)) | quint32(formatSquare(to)) << 6;
        if (m.isPromotion()) {
            const int promoted = m.promotedPiece();
            value |= quint32(promotion[promoted]) << 12;
            // The new piece takes the first free number of its group, if there is one, so that its
            // later moves can use one byte.
            for (int n = groupStart[promoted]; n < groupStart[promoted] + 3; ++n)
                if (entry(side, n) == none) {
                    entry(side, n) = quint8(to);
                    break;
                }
        }
        // The marker and both value bytes are shifted by the same count, which then advances once,
        // as for any other move.
        putCode(Decoder::MultibyteCode);
        putCode(tables().inverse[value >> 8]);
        putCode(tables().inverse[value & 0xFF]);
        ++m_counter;
        removeCaptured(1 - side, captured, to);
        return true;
    }

    // Closes the gap a captured piece leaves, so later pieces of its group move down a number:
    // rooks on 0, 7 and 27 become 7, 27 and none after a capture on 0. Kings, pawns and empty
    // squares are passed over, and a piece without a number changes nothing.
    void removeCaptured(int side, int type, int square)
    {
        if (type < Queen || type > Knight)
            return;
        quint8 *group = &entry(side, groupStart[type]);
        for (int i = 0; i < 3; ++i)
            if (group[i] == square) {
                for (int j = i; j < 2; ++j)
                    group[j] = group[j + 1];
                group[2] = none;
                return;
            }
    }

    const Game &m_game;
    EncodedGame *m_out;
    PieceMap m_map;
    // Wraps from 255 to 0, in step with the byte arithmetic of putCode().
    quint8 m_counter = 0;
    int m_moves = 0;
    QHash<unsigned short, int> m_decoded;
};

} // namespace

quint32 packDate(int year, int month, int day)
{
    return quint32(year) << 9 | quint32(month) << 5 | quint32(day);
}

QByteArray encodePosition(const Board &board)
{
    // Four head bytes and 24 for the board. An empty square takes one bit and a piece five, so 32
    // pieces need 32 + 160 = 192 bits, which fills the 24 bytes exactly; more pieces would run
    // past the end.
    QByteArray bytes(28, '\0');
    bytes[0] = 1;
    int ep = 0;
    // The en passant file is stored as 1 to 8, with 0 for none.
    if (board.epSquare)
        ep = (board.epSquare & 7) + 1;
    bytes[1] = char((board.sideToMove() == Black ? 0x10 : 0) | ep);
    const unsigned char c = board.castling;
    bytes[2] = char(((c & Board::WhiteQueenSide) ? 1 : 0) | ((c & Board::WhiteKingSide) ? 2 : 0)
        | ((c & Board::BlackQueenSide) ? 4 : 0) | ((c & Board::BlackKingSide) ? 8 : 0));
    bytes[3] = char(board.moveNumber);
    // Indexed by piece type, whose order differs from the stored one: a rook is written as 5 and a
    // knight as 3.
    static constexpr int codes[7] = {0, 1, 2, 5, 4, 3, 6};
    int bit = 32;
    // Writes the highest bit first and sets ones only, relying on the zero-filled array. A white
    // rook on a1 starts the board with 1, 0, 101.
    const auto put = [&bytes, &bit](int value, int count) {
        for (int i = count - 1; i >= 0; --i, ++bit)
            if ((value >> i) & 1)
                bytes[bit / 8] = char(bytes[bit / 8] | (0x80 >> (bit % 8)));
    };
    for (int square = 0; square < 64; ++square) {
        const Piece piece = board.pieceAt(formatSquare(square));
        if (piece == Empty) {
            put(0, 1);
            continue;
        }
        put(1, 1);
        put(Pieces::color(piece), 1);
        put(codes[Pieces::pieceType(piece)], 3);
    }
    return bytes;
}

// The stored length includes the six head bytes, so two bytes of symbols give 8. It has 16 bits,
// which limits data to 65529 bytes.
QByteArray annotationEntry(quint32 position, quint8 type, const QByteArray &data)
{
    QByteArray entry(6, '\0');
    putBig(entry, 0, position, 3);
    entry[3] = char(type);
    putBig(entry, 4, quint32(6 + data.size()), 2);
    return entry + data;
}

bool encodeGame(const Game &game, EncodedGame *encoded)
{
    *encoded = EncodedGame();
    MoveCoder coder(game, encoded);
    if (game.hasNonstandardPosition()) {
        encoded->position = encodePosition(game.startingPosition());
        coder.setPosition(game.startingPosition());
    }
    // Must run before the annotations are built, because it fills the node numbers they are placed
    // by.
    if (!coder.line(0))
        return false;
    coder.finish();
    const auto text = [](const QString &comment) { return QByteArray(2, '\0') + textBytes(comment); };
    // Node 0 is no move and so is missing from the decoded numbers; its comments get the special
    // position 0xFFFF instead.
    if (!game.comment(0).isEmpty())
        encoded->annotations += annotationEntry(0xFFFF, Decoder::CommentAfter, text(game.comment(0)));
    if (!game.precomment(0).isEmpty())
        encoded->annotations += annotationEntry(0xFFFF, Decoder::CommentAfter, text(game.precomment(0)));
    // The hash has no defined order, so entries of different moves may come out in any sequence;
    // each carries its own position, counted from 0.
    for (auto it = coder.decoded().cbegin(); it != coder.decoded().cend(); ++it) {
        const quint32 position = quint32(it.value() - 1);
        if (!game.precomment(it.key()).isEmpty())
            encoded->annotations
                += annotationEntry(position, Decoder::CommentBefore, text(game.precomment(it.key())));
        if (!game.comment(it.key()).isEmpty())
            encoded->annotations += annotationEntry(position, Decoder::CommentAfter, text(game.comment(it.key())));
        const NagSet nags = game.nags(it.key());
        // Two symbols share an entry. Three make two entries, the second with a zero in its last
        // byte.
        for (int i = 0; i < nags.nagCount(); i += 2) {
            QByteArray symbols(2, '\0');
            symbols[0] = char(nags.nag(i));
            if (i + 1 < nags.nagCount())
                symbols[1] = char(nags.nag(i + 1));
            encoded->annotations += annotationEntry(position, Decoder::Symbols, symbols);
        }
    }
    return true;
}

Writer::Writer()
{
    // Offset 0 of the annotation file means "none": real data starts later.
    m_gameData = QByteArray(26, '\0');
    m_annotationData = QByteArray(26, '\0');
    // Payload bytes per item; addItem puts nine head bytes in front of them.
    m_players.dataSize = 50;
    m_tournaments.dataSize = 90;
    m_annotators.dataSize = 45;
}

// Returns the item's index, which counts deleted items as well. A deleted item keeps its place in
// the file but carries -999 instead of its index and is not counted as live.
int Writer::addItem(Items &items, const QByteArray &data, bool deleted)
{
    QByteArray record(items.dataSize + 9, '\0');
    putLittle(record, 0, deleted ? quint32(-999) : quint32(items.records.size()), 4);
    record.replace(9, data.size(), data);
    // Cuts data that is too long back to the fixed record size; shorter data leaves zeros behind
    // it.
    items.records.append(record.left(items.dataSize + 9));
    if (!deleted)
        ++items.live;
    return int(items.records.size() - 1);
}

int Writer::addPlayer(const QByteArray &last, const QByteArray &first, bool deleted)
{
    QByteArray data(50, '\0');
    // Cut to 29 of 30 bytes, and the first name to 19 of 20, so a zero byte follows each.
    data.replace(0, qMin<qsizetype>(last.size(), 29), last.left(29));
    data.replace(30, qMin<qsizetype>(first.size(), 19), first.left(19));
    return addItem(m_players, data, deleted);
}

int Writer::addTournament(const QByteArray &title, const QByteArray &place, quint32 date, bool deleted)
{
    QByteArray data(90, '\0');
    data.replace(0, qMin<qsizetype>(title.size(), 39), title.left(39));
    data.replace(40, qMin<qsizetype>(place.size(), 29), place.left(29));
    // Little-endian here, whereas the game record stores its date big-endian.
    putLittle(data, 70, date, 3);
    return addItem(m_tournaments, data, deleted);
}

int Writer::addAnnotator(const QByteArray &name, bool deleted)
{
    return addItem(m_annotators, name.left(44), deleted);
}

void Writer::addRecord(quint8 flags, quint32 gameOffset, quint32 annotationOffset, const Header &header)
{
    QByteArray record(46, '\0');
    record[0] = char(flags);
    putBig(record, 1, gameOffset, 4);
    putBig(record, 5, annotationOffset, 4);
    putBig(record, 9, quint32(header.white), 3);
    putBig(record, 12, quint32(header.black), 3);
    putBig(record, 15, quint32(header.tournament), 3);
    putBig(record, 18, quint32(header.annotator), 3);
    putBig(record, 24, header.date, 3);
    record[27] = char(header.result);
    record[29] = char(header.round);
    record[30] = char(header.subRound);
    putBig(record, 31, header.whiteElo, 2);
    putBig(record, 33, header.blackElo, 2);
    putBig(record, 35, header.eco, 2);
    m_records46 += record;
    ++m_records;
}

// Takes the parts as they are, so callers can store bytes that encodeGame would not produce. The
// annotation offset stays 0 when there are no annotations.
void Writer::addRawGame(
    const Header &header, const QByteArray &moves, const QByteArray &position, const QByteArray &annotations)
{
    const quint32 gameOffset = quint32(m_gameData.size());
    QByteArray head(4, '\0');
    const quint32 length = quint32(4 + position.size() + moves.size());
    // The length includes the four head bytes, and bit 30 tells that a position precedes the
    // moves: 10 move bytes give 14, or 0x4000002A with a 28-byte position.
    putBig(head, 0, length | (position.isEmpty() ? 0 : 0x40000000u), 4);
    m_gameData += head + position + moves;
    quint32 annotationOffset = 0;
    if (!annotations.isEmpty()) {
        annotationOffset = quint32(m_annotationData.size());
        QByteArray annotationHead(14, '\0');
        putBig(annotationHead, 10, quint32(14 + annotations.size()), 4);
        m_annotationData += annotationHead + annotations;
    }
    addRecord(0, gameOffset, annotationOffset, header);
}

// On failure nothing has been appended, so the collected files stay consistent.
bool Writer::addGame(const Header &header, const Game &game)
{
    EncodedGame encoded;
    if (!encodeGame(game, &encoded))
        return false;
    addRawGame(header, encoded.moves, encoded.position, encoded.annotations);
    return true;
}

// Stores a text record among the games, told apart by the flag 0x02 and a default header. Its
// inner counts are little-endian, but the length in its head is big-endian. The wide form puts two
// more zero bytes between a text's length and the text.
void Writer::addIntroduction(const QList<QByteArray> &titles, const QList<QByteArray> &texts, bool widePrefix)
{
    QByteArray body(2, '\0');
    appendLittle(body, quint32(titles.size()), 2);
    for (const QByteArray &title : titles) {
        appendLittle(body, quint32(title.size()), 2);
        body += title;
    }
    body += QByteArray(1, '\0') + QByteArray(1, widePrefix ? '\x08' : '\x01') + QByteArray(1, '\0');
    for (const QByteArray &text : texts) {
        body += QByteArray(2, '\x01');
        appendLittle(body, quint32(text.size()), 2);
        if (widePrefix)
            body += QByteArray(2, '\0');
        body += text;
        // Three bytes of whatever follows a text, skipped by their count.
        appendLittle(body, 3, 4);
        body += QByteArray("xyz");
    }
    const quint32 offset = quint32(m_gameData.size());
    QByteArray head(4, '\0');
    putBig(head, 1, quint32(4 + body.size()), 3);
    m_gameData += head + body;
    addRecord(0x02, offset, 0, Header());
}

QByteArray Writer::headerFile() const
{
    QByteArray header(46, '\0');
    header[2] = m_writerByte;
    // Normally one more than the number of records; a non-negative m_announced replaces it, so the
    // head can state a count that differs from the records that follow.
    putBig(header, 6, quint32(m_announced >= 0 ? m_announced : m_records + 1), 4);
    return header + m_records46;
}

// The head gives the number of live items, though deleted ones are written too. Records start at
// byte 32, after the 28 fixed bytes and the four further ones.
QByteArray Writer::itemFile(const Items &items)
{
    QByteArray file(28, '\0');
    putLittle(file, 12, quint32(items.dataSize), 4);
    putLittle(file, 20, quint32(items.live), 4);
    // A few further header bytes, which readers skip by their count.
    putLittle(file, 24, 4, 4);
    file += QByteArray(4, '\x55');
    for (const QByteArray &record : items.records)
        file += record;
    return file;
}

// Stops at the first file that cannot be written and leaves those before it on disk. Existing
// files are replaced, and capitals affects the extension, not the base path.
bool Writer::write(const QString &basePath, bool capitals) const
{
    const auto save = [&](const char *extension, const QByteArray &bytes) {
        QString name = QString::fromLatin1(extension);
        QFile file(basePath + QLatin1Char('.') + (capitals ? name.toUpper() : name));
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    };
    return save("cbh", headerFile()) && save("cbg", m_gameData) && save("cba", m_annotationData)
        && save("cbp", playerFile()) && save("cbt", tournamentFile()) && save("cbc", annotatorFile());
}

} // namespace zerezbasetest
