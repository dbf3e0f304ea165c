/*
 * Keeps a game's summary in bit words and answers from them alone whether a position or another
 * game can match. The signature of a search pattern has the same layout, so the tests compare word
 * with word: counts must not be below the game's, some masks must be contained in the game's and
 * others must share a bit. A failed test gives false at once, while true means only that nothing
 * spoke against a match. The whole object is copied and compared as raw bytes, so its memory
 * layout is also its exported form.
 */
#include "gamesignature.h"
#include "openingindex.h"

#include <QCoreApplication>

#include <bit>
#include <cstring>

namespace {

constexpr quint64 SquareBits = 0x00FFFFFFFFFFFF00ull; // ranks 2-7
constexpr quint64 Rank2 = 0x000000000000FF00ull;
constexpr quint64 Rank7 = 0x00FF000000000000ull;
constexpr quint64 AttributeBits = 0x3F00000000000000ull; // bits 56-61 of the pawn words

// The four masks down to DetailBits divide the material word without gap or overlap. OutsideTable
// lies inside PieceClassBits.
constexpr quint64 PieceClassBits = 0x0000000007FFFFFFull; // bits 0-26
constexpr quint64 BalanceBits = 0x00000003F0000000ull; // bits 28-33
constexpr quint64 PawnDifferenceBits = 0x0000007C00000000ull; // bits 34-38
constexpr quint64 DetailBits = 0xFFFFFF8008000000ull; // bit 27 and bits 39-63
constexpr quint64 OutsideTable = 0x4000000ull; // bit 26

int pieceCount(quint64 pawnWord)
{
    return int(pawnWord & 0xF);
}
int pawnCount(quint64 pawnWord)
{
    return int((pawnWord >> 4) & 0xF);
}

// The squares where a game's pawns of one colour may stand: the squares they
// visited plus the whole home rank, since the home-rank bits record absence.
quint64 gameSquareSet(quint64 pawnWord, int color)
{
    return color == 0 ? (pawnWord & 0x00FFFFFFFFFF0000ull) | Rank2
                      : (pawnWord & 0x0000FFFFFFFFFF00ull) | Rank7;
}

// An empty set shares nothing, so a pattern without bits fails here, while it passes subset().
bool shares(quint64 a, quint64 b)
{
    return (a & b) != 0;
}
bool subset(quint64 a, quint64 b)
{
    return (a & ~b) == 0;
}

GameSignature makeEmpty()
{
    return GameSignature();
}

} // namespace

// The value 0x8F starts each side with 8 in the pawn count, bits 4-7, and 15 in the piece count,
// bits 0-3.
GameSignature::GameSignature()
    : m_pawns {0x8F, 0x8F}
    , m_pieces {0, 0}
    , m_combo {0, 0}
    , m_openingWord(0)
    , m_ratingYearWord(0)
    , m_material(0)
{ }

GameSignature::GameSignature(const QByteArray &bytes)
    : GameSignature()
{
    // Bytes of another length are ignored and leave the empty signature.
    if (bytes.size() == size())
        std::memcpy(static_cast<void *>(this), bytes.constData(), size());
}

QByteArray GameSignature::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(this), size());
}

const GameSignature &GameSignature::empty()
{
    static const GameSignature m_empty = makeEmpty();
    return m_empty;
}

bool GameSignature::operator==(const GameSignature &other) const
{
    return std::memcmp(static_cast<const void *>(this), static_cast<const void *>(&other), size()) == 0;
}

quint64 GameSignature::data64(Offset offset) const
{
    quint64 v;
    std::memcpy(&v, reinterpret_cast<const char *>(this) + offset, sizeof(v));
    return v;
}

quint32 GameSignature::data32(Offset offset) const
{
    quint32 v;
    std::memcpy(&v, reinterpret_cast<const char *>(this) + offset, sizeof(v));
    return v;
}

void GameSignature::setData32(Offset offset, quint32 value)
{
    std::memcpy(reinterpret_cast<char *>(this) + offset, &value, sizeof(value));
}

void GameSignature::setAttribute(Attribute attribute, bool on)
{
    // Attributes are written to the first pawn word alone. The cast widens the mask before it is
    // inverted, so that the upper bits of the word survive.
    if (on)
        m_pawns[0] |= attribute;
    else
        m_pawns[0] &= ~quint64(attribute);
}

void GameSignature::setMetadata(Result result, int whiteElo, int blackElo, int year)
{
    // The result takes the two lowest bits and leaves the rest of the word alone. Ratings are
    // limited to 4095 because each has 12 bits.
    m_openingWord = (m_openingWord & ~3u) | (quint32(result) & 3u);
    const quint32 white = quint32(qBound(0, whiteElo, 4095));
    const quint32 black = quint32(qBound(0, blackElo, 4095));
    quint32 code;
    // Years are squeezed into one byte: 1 to 1800 give 1, 1801 gives 2, 2024 gives 225, 2053 gives
    // 254 and later years 255; 0 stands for no year.
    if (year <= 0)
        code = 0;
    else if (year <= 1800)
        code = 1;
    else if (year <= 2053)
        code = quint32(year - 1799);
    else
        code = 255;
    m_ratingYearWord = black | (white << 12) | (code << 24);
}

QString GameSignature::attributesToString() const
{
    const bool comments = containsAttribute(Comments);
    const bool variations = containsAttribute(Variations);
    if (comments && variations)
        return QCoreApplication::translate(
            "GameSignature", "CV", "Game list symbol for games with comments and variations");
    if (comments)
        return QCoreApplication::translate("GameSignature", "C", "Game list symbol for games with comments");
    if (variations)
        return QCoreApplication::translate(
            "GameSignature", "V", "Game list symbol for games with variations");
    return QString();
}

void GameSignature::setPawnCount(Color c, int n)
{
    quint64 &word = m_pawns[c == White ? 0 : 1];
    // The pawn count can only fall here: 0x8F with n 5 becomes 0x5F, and a later 7 leaves it so.
    // When n is not below it, the piece count is raised to n if it is smaller.
    if (n < pawnCount(word))
        word = (word & ~quint64(0xF0)) | (quint64(n & 0xF) << 4);
    else if (pieceCount(word) < n)
        word = (word & ~quint64(0x0F)) | quint64(n & 0xF);
}

void GameSignature::setPawnFileMask(Color c, BoardFile file)
{
    // The constant holds the squares of the first file on ranks 2-7. File 4 shifts it to bits 12,
    // 20 and so on up to 52, clear of the counts and attributes.
    m_pawns[c == White ? 0 : 1] |= (0x0001010101010100ull << (int(file) & 7));
}

void GameSignature::removePawnFileMask(Color c, BoardFile file)
{
    m_pawns[c == White ? 0 : 1] &= ~(0x0001010101010100ull << (int(file) & 7));
}

void GameSignature::setPawnFileMask(BoardFile file)
{
    setPawnFileMask(White, file);
    setPawnFileMask(Black, file);
}

void GameSignature::removePawnFileMask(BoardFile file)
{
    removePawnFileMask(White, file);
    removePawnFileMask(Black, file);
}

void GameSignature::setPawnSquareMask(Color c, int square)
{
    m_pawns[c == White ? 0 : 1] |= quint64(1) << (square & 63);
}

void GameSignature::removePawnSquareMask(Color c, int square)
{
    m_pawns[c == White ? 0 : 1] &= ~(quint64(1) << (square & 63));
}

bool GameSignature::canContain(const GameSignature &pattern) const
{
    for (int c = 0; c < 2; ++c) {
        const quint64 game = m_pawns[c];
        const quint64 pat = pattern.m_pawns[c];
        // A game's pawn count falls as pawns go, so a pattern with 2 pawns is impossible in a game
        // that kept 3, while one with 5 may have occurred earlier.
        if (pieceCount(pat) < pieceCount(game) || pawnCount(pat) < pawnCount(game))
            return false;
        if (!subset(pat & SquareBits, game))
            return false;
        if (!subset(pattern.m_pieces[c], m_pieces[c]))
            return false;
        if (!shares(pattern.m_combo[c], m_combo[c]))
            return false;
    }
    // For the attribute bytes, the game must have each bit of the pattern; for the pattern sets
    // and gap lanes below, one common bit per index is enough.
    for (int i = 0; i < 16; ++i) {
        if (!subset(pattern.m_pawnStructure.attributeByte(i), m_pawnStructure.attributeByte(i)))
            return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (!shares(pattern.m_pawnStructure.patternSet(i), m_pawnStructure.patternSet(i)))
            return false;
    }
    for (int i = 0; i < 8; ++i) {
        if (!shares(pattern.m_gaps.lane(i), m_gaps.lane(i)))
            return false;
    }
    return true;
}

bool GameSignature::materialFlagsPass(quint64 patternWord, quint64 flags)
{
    const quint64 common = patternWord & flags;
    // When both words have this bit, the other groups are not examined and the game passes.
    if (common & OutsideTable)
        return true;
    // In each group one common bit is needed, so a group empty in either word fails. The detail
    // bits are stricter: the game must have each one the pattern sets.
    if (!(common & PawnDifferenceBits) || !(common & BalanceBits) || !(common & PieceClassBits))
        return false;
    return subset(patternWord & DetailBits, flags);
}

bool GameSignature::canContainMaterial(
    const GameSignature &pattern, const MaterialConstraints &constraints) const
{
    // Flags that may vary are taken out of the pattern, so they are not demanded of the game among
    // the detail bits.
    return materialFlagsPass(pattern.m_material & ~constraints.varyingFlags, m_material);
}

bool GameSignature::canContainPawns(const GameSignature &pattern, ColorSensivity sensitivity, int flags) const
{
    const quint64 patW = pattern.m_pawns[0] & SquareBits;
    const quint64 patB = pattern.m_pawns[1] & SquareBits;
    const int patWCount = pawnCount(pattern.m_pawns[0]);
    const int patBCount = pawnCount(pattern.m_pawns[1]);
    const int gameWCount = pawnCount(m_pawns[0]);
    const int gameBCount = pawnCount(m_pawns[1]);
    const quint64 gameWSet = gameSquareSet(m_pawns[0], 0);
    const quint64 gameBSet = gameSquareSet(m_pawns[1], 1);
    const PawnStructure &pps = pattern.m_pawnStructure;
    const PawnStructure &gps = m_pawnStructure;

    if (sensitivity == ExactColors) {
        if (patWCount < gameWCount || patBCount < gameBCount)
            return false;
        // The home ranks are left out of this comparison because those bits record absence in the
        // game's word.
        if (flags & 0x3000) {
            if (!subset(patW & 0x00FFFFFFFFFF0000ull, m_pawns[0])
                || !subset(patB & 0x0000FFFFFFFFFF00ull, m_pawns[1]))
                return false;
        } else if (flags & 0x4000) {
            if (bitCount(patW & gameWSet) < patWCount || bitCount(patB & gameBSet) < patBCount)
                return false;
        }
        for (int w = 0; w < 4; ++w) {
            // Bit 0x100 << w selects a pair of pattern sets, one for each colour: 0x200 compares
            // sets 2 and 3. In the loop after this one, bit 8 compares attribute bytes 6 and 7.
            if (!(flags & (0x100 << w)))
                continue;
            if (!shares(pps.patternSet(2 * w), gps.patternSet(2 * w))
                || !shares(pps.patternSet(2 * w + 1), gps.patternSet(2 * w + 1)))
                return false;
        }
        for (int a = 0; a < 8; ++a) {
            if (!(flags & (1 << a)))
                continue;
            if (!subset(pps.attributeByte(2 * a), gps.attributeByte(2 * a))
                || !subset(pps.attributeByte(2 * a + 1), gps.attributeByte(2 * a + 1)))
                return false;
        }
        return true;
    }

    // With any other sensitivity the colours may be exchanged. A pattern of 5 against 3 pawns
    // fails a game of 2 against 5 as it stands but passes exchanged. Each test below decides this
    // for itself, so passing them does not prove one consistent assignment.
    const bool countsAsIs = patWCount >= gameWCount && patBCount >= gameBCount;
    const bool countsExchanged = patWCount >= gameBCount && patBCount >= gameWCount;
    if (!countsAsIs && !countsExchanged)
        return false;
    if (flags & 0x3000) {
        const bool asIs = subset(patW, gameWSet) && subset(patB, gameBSet);
        const bool exchanged = subset(patW, gameBSet) && subset(patB, gameWSet);
        if (!asIs && !exchanged)
            return false;
    } else if (flags & 0x4000) {
        const int a = bitCount(patW & gameWSet);
        const int b = bitCount(patB & gameBSet);
        if (!(a >= patWCount && b >= patBCount) && !(a >= patBCount && b >= patWCount))
            return false;
    }
    for (int w = 0; w < 4; ++w) {
        if (!(flags & (0x100 << w)))
            continue;
        const quint16 pw = pps.patternSet(2 * w), pb = pps.patternSet(2 * w + 1);
        const quint16 gw = gps.patternSet(2 * w), gb = gps.patternSet(2 * w + 1);
        if (!(shares(pw, gw) && shares(pb, gb)) && !(shares(pw, gb) && shares(pb, gw)))
            return false;
    }
    for (int a = 0; a < 8; ++a) {
        if (!(flags & (1 << a)))
            continue;
        const quint8 pw = pps.attributeByte(2 * a), pb = pps.attributeByte(2 * a + 1);
        const quint8 gw = gps.attributeByte(2 * a), gb = gps.attributeByte(2 * a + 1);
        if (!(subset(pw, gw) && subset(pb, gb)) && !(subset(pw, gb) && subset(pb, gw)))
            return false;
    }
    return true;
}

bool GameSignature::canBeSameGame(const GameSignature &other) const
{
    return opening() == other.opening() && yearCode() == other.yearCode() && m_material == other.m_material
        && (m_pawns[0] & ~AttributeBits) == (other.m_pawns[0] & ~AttributeBits)
        && (m_pawns[1] & ~AttributeBits) == (other.m_pawns[1] & ~AttributeBits)
        && m_pieces[0] == other.m_pieces[0] && m_pieces[1] == other.m_pieces[1]
        && m_combo[0] == other.m_combo[0] && m_combo[1] == other.m_combo[1]
        && m_pawnStructure == other.m_pawnStructure && m_gaps == other.m_gaps;
}

bool GameSignature::canBeSimilarGame(quint64 a, quint64 b)
{
    // An empty word says nothing and does not exclude similarity. Otherwise one must contain the
    // other, as when one game goes on longer: 3 and 7 pass, 3 and 5 do not.
    if (a == 0 || b == 0)
        return true;
    return subset(a, b) || subset(b, a);
}

bool GameSignature::canBeSimilarGame(const GameSignature &other) const
{
    return canBeSimilarGame(m_pieces[0], other.m_pieces[0])
        && canBeSimilarGame(m_pieces[1], other.m_pieces[1])
        && canBeSimilarGame(m_pawns[0] & SquareBits, other.m_pawns[0] & SquareBits)
        && canBeSimilarGame(m_pawns[1] & SquareBits, other.m_pawns[1] & SquareBits);
}

quint64 GameSignature::gameHash() const
{
    auto swapOuterLanes = [](quint64 v) {
        const quint64 low = v & 0xFFFF;
        const quint64 high = v >> 48;
        return (v & 0x0000FFFFFFFF0000ull) | (low << 48) | high;
    };
    quint64 patterns = 0;
    // Eight sets of 16 bits are folded into four lanes, so sets 1 and 5 meet in bits 16-31.
    for (int i = 0; i < 8; ++i)
        patterns ^= quint64(m_pawnStructure.patternSet(i)) << (16 * (i & 3));
    // Games accepted by canBeSameGame() get equal hashes, as each part used here is compared
    // there; equal hashes do not prove equal games.
    return m_pieces[0] ^ m_pieces[1] ^ m_material ^ ((m_pawns[0] ^ m_pawns[1]) & ~AttributeBits)
        ^ ((quint64(m_combo[0]) << 32) | m_combo[1]) ^ swapOuterLanes(m_gaps.half[0])
        ^ swapOuterLanes(m_gaps.half[1]) ^ patterns;
}

bool GameSignature::isTrivialGame() const
{
    // Without the child lookup no game counts as trivial.
    return OpeningIndex::childLookup() && opening() <= 1;
}

int GameSignature::bitCount(quint64 value)
{
    return std::popcount(value);
}
