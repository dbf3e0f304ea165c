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
    m_players.clear();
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

void GameColumns::append(const QString &eco, const QVariant &fen, const QByteArray &mainline, int whiteId, int blackId)
{
    m_codes.append(codeOf(eco));
    m_departures.append(pawnDepartures(fen, mainline));
    m_players.append({whiteId, blackId});
}

void GameColumns::appendStored(const QByteArray &utf8, bool isNull, const QVariant &fen, const QByteArray &mainline,
    int whiteId, int blackId)
{
    m_codes.append(isNull ? NullText : codeOf(utf8));
    m_departures.append(pawnDepartures(fen, mainline));
    m_players.append({whiteId, blackId});
}

void GameColumns::replace(
    int n, const QString &eco, const QVariant &fen, const QByteArray &mainline, int whiteId, int blackId)
{
    if (n < 1 || n > size())
        return;
    m_codes[n - 1] = codeOf(eco);
    m_departures[n - 1] = pawnDepartures(fen, mainline);
    m_players[2 * (n - 1)] = whiteId;
    m_players[2 * (n - 1) + 1] = blackId;
}

void GameColumns::truncate(int n)
{
    if (n >= 0 && n < size()) {
        m_codes.resize(n);
        m_departures.resize(n);
        m_players.resize(2 * n);
    }
}

void GameColumns::movePlayer(int fromId, int toId)
{
    std::replace(m_players.begin(), m_players.end(), qint32(fromId), qint32(toId));
}

quint64 GameColumns::pawnDepartures(const QVariant &fen, const QByteArray &mainline)
{
    if (!fen.isNull() && !fen.toString().isEmpty())
        return 0;
    // A stored ply is two bytes, from-square in bits 6-11 and to-square in bits 0-5. A pawn leaves
    // home when a move starts on its square while it stands there, or captures on it; one ply
    // cannot do both for two pawns (a pawn from home never lands on a home square).
    quint16 home = 0xFFFF;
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
        if (!leave((stored >> 6) & 0x3F))
            leave(stored & 0x3F);
    }
    return places;
}

quint16 GameColumns::leftHome(quint64 whitePawns, quint64 blackPawns)
{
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
    m_add[i] = m_many[i] ? 0 : quint64(GameColumns::KeptDepartures - gone) * 0x1111111111111111ull;
}
