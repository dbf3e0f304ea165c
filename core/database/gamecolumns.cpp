/*
 * Holds per-game values in parallel lists, where game n sits at index n - 1, so every write must
 * keep the lists equally long. Main lines share one byte buffer that is only appended to;
 * replacing or cutting off games merely counts their bytes as unused until packLines() rewrites
 * the buffer. DepartureTest turns a position's missing home pawns into masks that are compared
 * with the nibbles pawnDepartures() made for each game.
 */
#include "gamecolumns.h"

#include <QtEndian>

#include <algorithm>

GameColumns::GameColumns()
{
    clear();
}

void GameColumns::clear()
{
    m_codes.clear();
    m_departures.clear();
    m_headers.clear();
    m_lines.clear();
    m_lineBytes = {};
    m_unusedLineBytes = 0;
    // The entry at index 0 stands for NullText, so real texts are numbered from 1.
    m_texts = {QByteArray()};
    m_numbers.clear();
    m_overflow = false;
}

quint16 GameColumns::codeOf(const QByteArray &text)
{
    // Entry 0 is not in the hash, so an empty but non-null text gets a number of its own and stays
    // distinct from NULL.
    const auto found = m_numbers.constFind(text);
    if (found != m_numbers.constEnd())
        return found.value();
    // Number 65535 is the last that fits. The next new text sets the overflow flag, which stays
    // set until clear(), while known texts are still found above.
    if (m_texts.size() > 0xFFFF) {
        m_overflow = true;
        return NullText;
    }
    const quint16 code = quint16(m_texts.size());
    m_texts.append(text);
    m_numbers.insert(text, code);
    return code;
}

void GameColumns::append(const QString &eco, const QVariant &fen, const QByteArray &mainline, const Header &header)
{
    m_codes.append(codeOf(eco));
    m_departures.append(pawnDepartures(fen, mainline));
    m_headers.append(header);
    m_lines.append(Line());
    // size() counts m_codes, which has already grown, so this addresses the new game. Its fresh
    // Line holds NoLine, so setLine() counts no bytes as unused.
    setLine(size(), fen, mainline);
}

void GameColumns::appendStored(
    const QByteArray &utf8, bool isNull, const QVariant &fen, const QByteArray &mainline, const Header &header)
{
    m_codes.append(isNull ? NullText : codeOf(utf8));
    m_departures.append(pawnDepartures(fen, mainline));
    m_headers.append(header);
    m_lines.append(Line());
    setLine(size(), fen, mainline);
}

void GameColumns::replace(int n, const QString &eco, const QVariant &fen, const QByteArray &mainline, const Header &header)
{
    if (n < 1 || n > size())
        return;
    m_codes[n - 1] = codeOf(eco);
    m_departures[n - 1] = pawnDepartures(fen, mainline);
    m_headers[n - 1] = header;
    setLine(n, fen, mainline);
}

void GameColumns::truncate(int n)
{
    if (n >= 0 && n < size()) {
        // The sizes must be added up before the lists shrink. Cutting five games to three counts
        // the lines of games 4 and 5 as unused; their bytes stay in the buffer for now.
        for (int game = n + 1; game <= size(); ++game) {
            if (m_lines.at(game - 1).size != NoLine)
                m_unusedLineBytes += m_lines.at(game - 1).size;
        }
        m_codes.resize(n);
        m_departures.resize(n);
        m_headers.resize(n);
        m_lines.resize(n);
    }
}

void GameColumns::squeeze()
{
    m_codes.squeeze();
    m_departures.squeeze();
    m_headers.squeeze();
    m_lines.squeeze();
    m_lineBytes.shrink_to_fit();
}

void GameColumns::movePlayer(int fromId, int toId)
{
    for (Header &header : m_headers) {
        if (header.white == fromId)
            header.white = toId;
        if (header.black == fromId)
            header.black = toId;
    }
}

bool GameColumns::mainline(int n, QByteArray &line) const
{
    const Line &kept = m_lines.at(n - 1);
    if (kept.size == NoLine)
        return false;
    // The result points into m_lineBytes, which setLine() may reallocate or packLines() replace.
    line = QByteArray::fromRawData(m_lineBytes.data() + kept.start, kept.size);
    return true;
}

qint64 GameColumns::memoryBytes() const
{
    qint64 texts = 0;
    // The list and the hash each hold a QByteArray sharing one buffer, hence the object counted
    // twice and the capacity once.
    for (const QByteArray &text : m_texts)
        texts += text.capacity() + 2 * qint64(sizeof(QByteArray)) + 2 * qint64(sizeof(quint16));
    return m_codes.capacity() * qint64(sizeof(quint16)) + m_departures.capacity() * qint64(sizeof(quint64))
        + m_headers.capacity() * qint64(sizeof(Header)) + m_lines.capacity() * qint64(sizeof(Line))
        + qint64(m_lineBytes.capacity()) + texts;
}

// The line passed in must not be a view from mainline(), since packing or growing the buffer would
// invalidate it while it is being copied.
void GameColumns::setLine(int n, const QVariant &fen, const QByteArray &mainline)
{
    Line &line = m_lines[n - 1];
    if (line.size != NoLine)
        m_unusedLineBytes += line.size;
    // Resetting the entry before packing makes packLines() skip the old bytes, in step with the
    // unused count just raised.
    line = Line();
    // A set-up game is read from its row, as is a line past what the offsets can name.
    if ((!fen.isNull() && !fen.toString().isEmpty()) || quint64(m_lineBytes.size()) + quint64(mainline.size()) >= NoLine)
        return;
    // A line the buffer no longer fits on is written after the lines still held are packed.
    if (m_lineBytes.size() + size_t(mainline.size()) > m_lineBytes.capacity()
        && m_unusedLineBytes > qint64(m_lineBytes.size()) / 2)
        packLines();
    // The start is taken only here because packing shortens the buffer. With 1000 bytes full and
    // 600 unused, the new line starts at 400.
    line.start = quint32(m_lineBytes.size());
    line.size = quint32(mainline.size());
    m_lineBytes.insert(m_lineBytes.end(), mainline.cbegin(), mainline.cend());
}

void GameColumns::packLines()
{
    std::vector<char> packed;
    packed.reserve(m_lineBytes.size() - size_t(m_unusedLineBytes));
    for (Line &line : m_lines) {
        if (line.size == NoLine)
            continue;
        const quint32 start = quint32(packed.size());
        packed.insert(packed.end(), m_lineBytes.cbegin() + line.start, m_lineBytes.cbegin() + line.start + line.size);
        // The old start is the source of the copy above, so it is overwritten only afterwards.
        line.start = start;
    }
    m_lineBytes = std::move(packed);
    m_unusedLineBytes = 0;
}

quint64 GameColumns::pawnDepartures(const QVariant &fen, const QByteArray &mainline)
{
    if (!fen.isNull() && !fen.toString().isEmpty())
        return 0;
    // A stored ply is two bytes, from-square in bits 6-11 and to-square in bits 0-5. A pawn leaves
    // home when a move starts on its square while it stands there, or captures on it; one ply
    // cannot do both for two pawns (a pawn from home never lands on a home square).
    quint16 home = 0xFFFF;
    // Each nibble starts at 8, meaning no place among the kept departures. After e2-e4 and e7-e5,
    // codes 4 and 12 hold 0 and 1, giving 0x8881888888808888.
    quint64 places = 0x8888888888888888ull;
    int count = 0;
    const auto leave = [&](int square) {
        const int rank = square / 8;
        const int code = rank == 1 ? square % 8 : rank == 6 ? 8 + square % 8 : -1;
        if (code < 0 || !(home & (1u << code)))
            return false;
        home &= quint16(~(1u << code));
        places &= ~(quint64(0xF) << (4 * code));
        places |= quint64(qMin(count, KeptDepartures)) << (4 * code);
        ++count;
        return true;
    };
    const uchar *ply = reinterpret_cast<const uchar *>(mainline.constData());
    for (qsizetype i = 0; i + 1 < mainline.size() && count < KeptDepartures; i += 2) {
        const quint16 stored = quint16(ply[i] << 8 | ply[i + 1]);
        // The target square is tried only if no home pawn moved. A cleared home bit keeps later
        // pieces on that square from counting again.
        if (!leave((stored >> 6) & 0x3F))
            leave(stored & 0x3F);
    }
    return places;
}

quint16 GameColumns::leftHome(quint64 whitePawns, quint64 blackPawns)
{
    // White's home squares are bits 8-15 and Black's 48-55. If only the e2 pawn is gone, the
    // result is 0x0010.
    const quint16 home = quint16((whitePawns >> 8) & 0xFF) | quint16(((blackPawns >> 48) & 0xFF) << 8);
    return quint16(~home);
}

// ---- DepartureTest

DepartureTest::DepartureTest(quint16 left)
{
    set(0, left);
}

DepartureTest::DepartureTest(quint16 left, quint16 orLeft)
    : m_alternatives(2)
{
    set(0, left);
    set(1, orLeft);
}

// Up to eight gone pawns are tested themselves, beyond that the ones still at home. With only the
// e2 pawn gone, 7 is added to each nibble: place 0 gives 7 and fits, place 1 gives 8 and sets bit
// 3.
void DepartureTest::set(int i, quint16 left)
{
    int gone = 0;
    for (int code = 0; code < 16; ++code)
        gone += (left >> code) & 1;
    m_many[i] = gone > GameColumns::KeptDepartures;
    const quint16 tested = m_many[i] ? quint16(~left) : left;
    m_mask[i] = 0;
    for (int code = 0; code < 16; ++code) {
        if (tested & (1u << code))
            m_mask[i] |= quint64(0x8) << (4 * code);
    }
    // With at least one pawn gone the sum is at most 8 + 7 = 15, so no nibble carries into the
    // next. With none gone the mask is 0 and every game passes.
    m_add[i] = m_many[i] ? 0 : quint64(GameColumns::KeptDepartures - gone) * 0x1111111111111111ull;
}
