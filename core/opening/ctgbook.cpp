/*
 * Finds positions in a CTG book file, which is read one page at a time. A lookup needs a
 * successful open(); it takes a canonical board with White to move, encodes it, gets a page number
 * from the index by hash and walks that page's records until one decodes to the same position.
 * Page buffer, file and cursor are shared by these steps without a lock, while the open flag,
 * path, game count and rows are guarded by the mutex. Moves and squares pass between real and
 * canonical boards through one flip that undoes itself.
 */
#include "ctgbook.h"

#include "ctgindex.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QtEndian>

#include <cstring>

namespace {

constexpr int PageSize = CtgBook::m_pageSize;
// Page bytes 0-1: the number of records; the records start at byte 4.
constexpr int FirstRecord = 4;
constexpr int GameCountOffset = 28;
constexpr int StatisticsSize = CtgBook::m_statisticsSize;

// Maps eight bits to the piece whose code they begin with, so that decoding takes one lookup per
// square. The white king's code "100000" leaves two bits free, which gives 128 to 131. Values
// below 128 begin with "0" and stay Empty.
std::array<Piece, 256> encodedPieces()
{
    std::array<Piece, 256> pieces {};
    // Ranges of the byte values whose high bits are one piece's code.
    struct Range {
        int first, last;
        Piece piece;
    };
    static const Range ranges[] = {{128, 131, WhiteKing}, {132, 135, BlackKing}, {136, 139, WhiteQueen},
        {140, 143, BlackQueen}, {144, 151, WhiteKnight}, {152, 159, BlackKnight}, {160, 167, WhiteBishop},
        {168, 175, BlackBishop}, {176, 183, WhiteRook}, {184, 191, BlackRook}, {192, 223, WhitePawn},
        {224, 255, BlackPawn}};
    for (const Range &range : ranges)
        for (int byte = range.first; byte <= range.last; ++byte)
            pieces[byte] = range.piece;
    return pieces;
}

std::array<unsigned char, 256> encodedBits()
{
    std::array<unsigned char, 256> bits {};
    // The code lengths for the same ranges: 1 for an empty square, 6 for kings and queens, 5 for
    // knights, bishops and rooks, 3 for pawns.
    for (int byte = 0; byte < 256; ++byte)
        bits[byte] = byte < 128 ? 1 : byte < 144 ? 6 : byte < 192 ? 5 : 3;
    return bits;
}

// The eight bits that start at a bit position of the page; bits past its end read as zero.
unsigned window(const unsigned char *page, int bit)
{
    // Bit 13, for example, takes the last three bits of byte 1 and the first five of byte 2.
    const int byte = bit >> 3;
    const unsigned high = byte < PageSize ? page[byte] : 0;
    const unsigned low = byte + 1 < PageSize ? page[byte + 1] : 0;
    return ((high << 8 | low) >> (8 - (bit & 7))) & 0xFF;
}

// Counts the piece codes alone. The encoded length would not do, as it includes padding,
// en-passant and castling bits.
int boardBitCount(const Board &board)
{
    int bits = 0;
    for (int square = 0; square < 64; ++square)
        bits += int(std::strlen(CtgBoard::m_huffmanCodes[board.pieceAt(square)]));
    return bits;
}

// Whether the record at `start` places the pieces as the encoding does: the piece codes are
// prefix-free, so equal placements are exactly equal leading board bits.
bool samePlacement(const unsigned char *page, int start, const QByteArray &encoding, int boardBits)
{
    const int wholeBytes = boardBits / 8;
    const int restBits = boardBits % 8;
    if (start + 1 + wholeBytes + (restBits ? 1 : 0) > PageSize)
        return false;
    // Skips the header byte, whose length and flags say nothing about the pieces.
    const auto *code = reinterpret_cast<const unsigned char *>(encoding.constData()) + 1;
    if (std::memcmp(page + start + 1, code, size_t(wholeBytes)) != 0)
        return false;
    // Keeps the leading bits of the last, partly used byte: 4 rest bits give 0xF0. With none the
    // mask is 0 and the comparison holds.
    const unsigned mask = (0xFF00u >> restBits) & 0xFF;
    return ((page[start + 1 + wholeBytes] ^ code[wholeBytes]) & mask) == 0;
}

} // namespace

const std::array<Piece, 256> CtgBook::m_encodedPieces = encodedPieces();
const std::array<unsigned char, 256> CtgBook::m_encodedBits = encodedBits();

CtgBook::CtgBook(QObject *parent)
    : QObject(parent)
{ }

CtgBook::~CtgBook() = default;

void CtgBook::open(const QString &path)
{
    {
        // Marked closed before the file is touched, so another thread never sees the new path
        // together with the old rows or count.
        QMutexLocker locker(&m_mutex);
        m_open = false;
        m_games = 0;
        m_moves.clear();
        m_path = path;
    }
    m_file.close();
    m_pagePosition = 0;
    m_cursor = 0;
    m_page.fill(0);
    m_extendedAnnotations = false;
    m_file.setFileName(path);
    m_lastError.clear();

    if (path.isEmpty() || !QFileInfo::exists(path))
        return fail(QT_TR_NOOP("Book file is missing"));
    // Pages are read at random, so the file's own read-ahead buffer would only cost copies.
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !readPage(0))
        return fail(QT_TR_NOOP("Cannot open CTG book"));
    m_index = std::make_unique<CtgIndex>(path);
    if (!m_index->open())
        return fail(QT_TR_NOOP("Cannot open CTG index"));
    {
        QMutexLocker locker(&m_mutex);
        // The buffer still holds page 0 from the check above; another readPage() would replace it.
        m_games = qFromBigEndian<quint32>(m_page.data() + GameCountOffset);
        m_open = true;
    }
    // Sent after the lock is released, so that a directly connected slot can call isOpen() or
    // gameCount(), which take the same mutex.
    emit opened();
}

// Ends a failed open(), which has already cleared the open flag. The message is only marked for
// translation by the caller and is translated here.
void CtgBook::fail(const char *message)
{
    m_file.close();
    m_index.reset();
    m_pagePosition = 0;
    m_lastError = tr(message);
    emit error(m_lastError);
}

// The path is kept, so description() still names the file. The index stays too, but lookups fail
// because readPage() refuses a closed file.
void CtgBook::close()
{
    {
        QMutexLocker locker(&m_mutex);
        m_open = false;
        m_games = 0;
        m_moves.clear();
    }
    m_file.close();
    m_pagePosition = 0;
    m_cursor = 0;
    m_page.fill(0);
}

bool CtgBook::isOpen() const
{
    QMutexLocker locker(&m_mutex);
    return m_open;
}

quint32 CtgBook::gameCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_games;
}

BookDescription CtgBook::description() const
{
    QString path;
    quint32 games = 0;
    {
        // Only the copies are made under the lock; the file system is asked after it is released.
        QMutexLocker locker(&m_mutex);
        path = m_path;
        games = m_games;
    }
    const QFileInfo info(path);
    BookDescription description;
    description.setId(info.completeBaseName());
    description.setName(info.completeBaseName());
    description.setType(tr("CTG book"));
    description.setLocation(info.canonicalFilePath());
    description.setLastModified(info.lastModified().date());
    // Clipped, because a count above 2147483647 would turn negative and properties() would drop
    // its row.
    description.setGames(qint32(qMin(games, quint32(INT_MAX))));
    return description;
}

MoveDataList CtgBook::moves() const
{
    QMutexLocker locker(&m_mutex);
    return m_moves;
}

void CtgBook::setMoves(const MoveDataList &rows)
{
    QMutexLocker locker(&m_mutex);
    m_moves = rows;
}

bool CtgBook::readPage(qint64 k)
{
    m_cursor = 0;
    if (k < 0 || !m_file.isOpen())
        return false;
    // Reading the page after the last one read needs no seek.
    if (k != m_pagePosition && !m_file.seek(k * PageSize)) {
        // No valid page number equals -1, so the next read cannot skip its seek.
        m_pagePosition = -1;
        return false;
    }
    if (m_file.read(reinterpret_cast<char *>(m_page.data()), PageSize) != PageSize) {
        // The file position is unknown now: the next read seeks.
        m_pagePosition = -1;
        return false;
    }
    // The page the file now stands at, which is what the next call compares with.
    m_pagePosition = k + 1;
    return true;
}

// On success the cursor is left behind the position record, at the length byte of its move block,
// and the page stays in the buffer.
bool CtgBook::findPosition(const Board &canonical)
{
    if (!m_index)
        return false;
    const CtgBoard encoding(canonical);
    const qint32 k = m_index->pageOfHash(CtgIndex::hash(encoding.encoded()));
    // Page 0 is the file's own header, so the index's page 0 is page 1 of the file.
    if (k < 0 || !readPage(qint64(k) + 1))
        return false;
    const int records = qFromBigEndian<quint16>(m_page.data());
    const int boardBits = boardBitCount(canonical);
    m_cursor = FirstRecord;
    for (int record = 0; record < records; ++record) {
        const int start = m_cursor;
        if (start >= PageSize)
            return false;
        const int length = m_page[start] & CtgBoard::LengthMask;
        // The byte behind the position record must still lie in the page, as it is read next as
        // the move block's length. A length of 0 cannot be right, since the header counts itself.
        if (length == 0 || start + length >= PageSize)
            return false;
        // The move block's length byte counts itself; the statistics follow it.
        const int end = start + length + m_page[start + length] + StatisticsSize;
        // Comparing bits first spares decoding most records that differ. Equal pieces are not
        // enough, though, so the decoded board's key and side to move are compared as well.
        if (samePlacement(m_page.data(), start, encoding.encoded(), boardBits)) {
            const Board stored = readPosition();
            if (stored.getKey() == canonical.getKey() && stored.sideToMove() == canonical.sideToMove())
                return end <= PageSize;
        }
        // Set from `end`, since readPosition() may have moved the cursor. A record at 4 with
        // length 22 and a move block of 9 has its moves at 26 and its statistics at 35.
        m_cursor = end;
    }
    return false;
}

Board CtgBook::readPosition()
{
    return decodePosition(m_page.data(), m_cursor);
}

// Moves `cursor` behind the record. A bad start or length sets it to the page size instead, which
// ends a walk over the page, and returns a board without pieces set from the page.
Board CtgBook::decodePosition(const unsigned char *page, int &cursor)
{
    Board board;
    const int start = cursor;
    if (start < 0 || start >= PageSize) {
        cursor = PageSize;
        return board;
    }
    const unsigned header = page[start];
    const int length = int(header & CtgBoard::LengthMask);
    if (length == 0 || start + length > PageSize) {
        cursor = PageSize;
        return board;
    }
    int bit = (start + 1) * 8;
    for (const unsigned char square : m_transposedBoard) {
        // The longest code has six bits, so eight always hold a whole one. The cursor then moves
        // on only by the bits that code used.
        const unsigned bits = window(page, bit);
        if (m_encodedPieces[bits] != Empty)
            board.setAt(square, m_encodedPieces[bits]);
        bit += m_encodedBits[bits];
    }
    if (header & (CtgBoard::CastlingFlag | CtgBoard::EnPassantFlag)) {
        // With both parts present the low four bits are the rights and the next three the file:
        // 0x4F means all four rights and, after the shift, file 4.
        unsigned last = page[start + length - 1];
        if (header & CtgBoard::CastlingFlag) {
            unsigned char rights = 0;
            if (last & 8)
                rights |= Board::BlackKingSide;
            if (last & 4)
                rights |= Board::BlackQueenSide;
            if (last & 2)
                rights |= Board::WhiteKingSide;
            if (last & 1)
                rights |= Board::WhiteQueenSide;
            board.setCastlingRights(rights);
            last >>= 4;
        } else {
            board.setCastlingRights(0);
        }
        // White is to move, so the square is on the sixth rank: 40 is a6, and file 4 gives 44, e6.
        if (header & CtgBoard::EnPassantFlag)
            board.setEnPassantSquare(40 + int(last & 7));
    } else {
        board.setCastlingRights(0);
    }
    board.moveNumber = 1;
    cursor = start + length;
    return board;
}

// Black to move always flips the ranks. The files are flipped as well to bring the mover's king to
// files e to h, but not while either side may castle, since a mirrored board has no such castling.
// A black king on c8 without rights lands on f1.
CtgBook::FlipBoard CtgBook::transposeMethod(const Board &board)
{
    const Color side = board.sideToMove();
    const bool kingSideFiles = (board.kingPosition(side) & 7) >= 4;
    const bool castling = board.castling & 15;
    if (side == Black)
        return castling || kingSideFiles ? FlipRanks : FlipRanksAndFiles;
    return castling || kingSideFiles ? NoFlip : FlipFiles;
}

unsigned char CtgBook::oppositeSquare(FlipBoard mode, unsigned char square)
{
    if (square > 63)
        return square;
    // Exclusive or with 56 turns the rank, a2 to a7, and with 7 the file, a2 to h2. Doing it twice
    // restores the square, so one function serves both directions.
    if (mode & FlipRanks)
        square ^= 56;
    if (mode & FlipFiles)
        square ^= 7;
    return square;
}

Board CtgBook::normalizedBoard(const Board &board)
{
    const FlipBoard mode = transposeMethod(board);
    const bool black = board.sideToMove() == Black;
    Board canonical;
    if (mode == NoFlip) {
        canonical = board;
    } else {
        for (unsigned char square = 0; square < 64; ++square) {
            // Colours are swapped only for Black; a plain file flip keeps them.
            const Piece piece = board.pieceAt(oppositeSquare(mode, square));
            if (piece != Empty)
                canonical.setAt(square, black ? Pieces::oppositePiece(piece) : piece);
        }
        // After Black's flip the square moves as well: e3, 20, becomes e6, 44.
        if (board.epSquare)
            canonical.setEnPassantSquare(oppositeSquare(mode, board.epSquare));
    }
    // Fixed values, so that the same position reached at different moves gives the same canonical
    // board.
    canonical.moveNumber = 1;
    canonical.halfMoveClock = 0;
    unsigned char rights = board.castling & 15;
    if (black) {
        // The rights change colour but keep their wing, because the files are never flipped while
        // a right exists.
        rights = (unsigned char)(((rights & Board::WhiteKingSide) ? Board::BlackKingSide : 0)
            | ((rights & Board::BlackKingSide) ? Board::WhiteKingSide : 0)
            | ((rights & Board::WhiteQueenSide) ? Board::BlackQueenSide : 0)
            | ((rights & Board::BlackQueenSide) ? Board::WhiteQueenSide : 0));
    }
    canonical.setCastlingRights(rights);
    return canonical;
}

// `board` is the real position, not the canonical one. With Black to move and castling rights
// left, e2-e4 from the book becomes e7-e5.
Move CtgBook::normalizedMove(const Board &board, Move move)
{
    const FlipBoard mode = transposeMethod(board);
    if (mode == NoFlip)
        return move;
    return board.createMove(oppositeSquare(mode, move.from()), oppositeSquare(mode, move.to()));
}

// Uses a book object of its own, so one that is open elsewhere is not disturbed. Finding the start
// position tests index, page reading and decoding together.
bool CtgBook::verify(const QString &path)
{
    CtgBook book;
    book.open(path);
    return book.isOpen() && book.findPosition(normalizedBoard(Board::p_standardBoard));
}

void CtgBook::queryFen(const QString &fen)
{
    Board board;
    if (!board.fromFen(fen)) {
        // An unreadable FEN also ends with finished(), so a listener is not left waiting. The rows
        // are emptied first, as a slot may read moves() at once.
        setMoves(MoveDataList());
        emit finished();
        return;
    }
    query(board);
}
