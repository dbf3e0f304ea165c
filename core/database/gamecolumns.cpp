#include "gamecolumns.h"

#include <QtEndian>

GameColumns::GameColumns()
{
    clear();
}

void GameColumns::clear()
{
    m_codes.clear();
    m_departures.clear();
    m_texts = {QByteArray()};
    m_numbers.clear();
    m_overflow = false;
}

quint16 GameColumns::codeOf(const QByteArray &text)
{
    const auto found = m_numbers.constFind(text);
    if (found != m_numbers.constEnd())
        return found.value();
    if (m_texts.size() > 0xFFFF) {
        m_overflow = true;
        return NullText;
    }
    const quint16 code = quint16(m_texts.size());
    m_texts.append(text);
    m_numbers.insert(text, code);
    return code;
}

void GameColumns::append(const QString &eco, const QVariant &fen, const QByteArray &mainline)
{
    m_codes.append(codeOf(eco));
    m_departures.append(pawnDepartures(fen, mainline));
}

void GameColumns::appendStored(const QByteArray &utf8, bool isNull, const QVariant &fen, const QByteArray &mainline)
{
    m_codes.append(isNull ? NullText : codeOf(utf8));
    m_departures.append(pawnDepartures(fen, mainline));
}

void GameColumns::replace(int n, const QString &eco, const QVariant &fen, const QByteArray &mainline)
{
    if (n < 1 || n > size())
        return;
    m_codes[n - 1] = codeOf(eco);
    m_departures[n - 1] = pawnDepartures(fen, mainline);
}

void GameColumns::truncate(int n)
{
    if (n >= 0 && n < size()) {
        m_codes.resize(n);
        m_departures.resize(n);
    }
}

quint64 GameColumns::pawnDepartures(const QVariant &fen, const QByteArray &mainline)
{
    if (!fen.isNull() && !fen.toString().isEmpty())
        return 0;
    // A stored ply is two bytes, from-square in bits 6-11 and to-square in bits 0-5. A pawn leaves
    // home when a move starts on its square while it stands there, or captures on it; one ply
    // cannot do both for two pawns (a pawn from home never lands on a home square).
    quint16 home = 0xFFFF;
    quint64 order = 0;
    int count = 0;
    const auto leave = [&](int square) {
        const int rank = square / 8;
        const int code = rank == 1 ? square % 8 : rank == 6 ? 8 + square % 8 : -1;
        if (code < 0 || !(home & (1u << code)))
            return false;
        home &= quint16(~(1u << code));
        if (count < KeptDepartures)
            order |= quint64(code) << (4 * count);
        ++count;
        return true;
    };
    const uchar *ply = reinterpret_cast<const uchar *>(mainline.constData());
    for (qsizetype i = 0; i + 1 < mainline.size() && home; i += 2) {
        const quint16 stored = quint16(ply[i] << 8 | ply[i + 1]);
        if (!leave((stored >> 6) & 0x3F))
            leave(stored & 0x3F);
    }
    return (quint64(1) << 40) | (quint64(count) << 32) | order;
}

// Bits set in a 16-bit word, in plain arithmetic: the build targets processors without a
// population-count instruction, where the library's count is a call per game of a search.
static int departureBitCount(quint16 bits)
{
    unsigned v = bits;
    v = v - ((v >> 1) & 0x5555u);
    v = (v & 0x3333u) + ((v >> 2) & 0x3333u);
    v = (v + (v >> 4)) & 0x0F0Fu;
    return int((v + (v >> 8)) & 0x1Fu);
}

bool GameColumns::canReachDepartures(quint64 departures, quint16 left)
{
    if (!hasDepartures(departures))
        return true;
    const int wanted = departureBitCount(left);
    const int count = departureCount(departures);
    if (count < wanted)
        return false;
    quint16 first = 0;
    for (int i = 0; i < qMin(wanted, KeptDepartures); ++i)
        first |= quint16(1u << departure(departures, i));
    return wanted <= KeptDepartures ? first == left : (first & ~left) == 0;
}

quint16 GameColumns::leftHome(quint64 whitePawns, quint64 blackPawns)
{
    const quint16 home = quint16((whitePawns >> 8) & 0xFF) | quint16(((blackPawns >> 48) & 0xFF) << 8);
    return quint16(~home);
}
