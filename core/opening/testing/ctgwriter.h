// Test-only writer of CTG books (ctg pages, cto page index, ctb hash bounds), made from the format
// description so that tests, the benchmark and the fuzz seeds have books of their own. It writes
// what the reader reads: canonical records in 4096-byte pages, each page in the first slot of
// its positions' hash path, buckets split one hash bit deeper while they overflow a page.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

#include "board.h"
#include "ctgbook.h"

class CtgWriter
{
public:
    static constexpr int PageSize = 4096;

    // The statistics of a record are given as the reader returns them (its moves apart), the
    // recommendation 1 and 2 stored as the bits 0x40 and 0x80.
    using Statistics = CtgBook::CtgPosition;

    // A position with either side to move and book moves on that board; stored in its canonical
    // form. Moves that no move byte can express are left out. Adding a position again adds its
    // new moves and replaces its statistics.
    void addPosition(const Board &board, const QList<Move> &moves, const Statistics &statistics,
        const QList<quint8> &annotations = {});
    // A canonical record with raw move block pairs (move byte, annotation byte).
    void addRecord(const Board &canonical, const QByteArray &movePairs, const Statistics &statistics);
    void setGameCount(quint32 games) { m_games = games; }
    int positionCount() const { return int(m_order.size()); }
    bool write(const QString &ctgPath) const;

    // The move byte of a canonical move, -1 when there is none.
    static int moveByte(const Board &canonical, Move move);
    static QByteArray record(const Board &canonical, const QByteArray &movePairs, const Statistics &statistics);
    static QByteArray page(const QList<QByteArray> &records);
    // Page 0 (the header with the game count) followed by the given pages.
    static bool writeBook(const QString &ctgPath, quint32 games, const QList<QByteArray> &pages);
    static bool writeIndex(
        const QString &ctoPath, const QList<qint32> &pageSlots, std::optional<qint32> announced = std::nullopt);
    static bool writeBounds(const QString &ctbPath, quint32 lower, quint32 upper);
    static QString companion(const QString &ctgPath, const QString &extension);

private:
    struct Entry
    {
        Board canonical;
        QByteArray movePairs;
        Statistics statistics;
    };
    bool place(quint32 mask, quint32 bits, const QList<int> &members, const QList<QByteArray> &records,
        const QList<quint32> &hashes, QList<qint32> &pageSlots, QList<QByteArray> &pages) const;

    QHash<quint64, int> m_entryOf;
    QList<Entry> m_order;
    quint32 m_games = 0;
    quint32 m_minimumMask = 0;
};

// A book of random games from the start position: every position reached, with the moves played
// from it, until the book holds `positions` positions. Returns the real positions in the order
// first reached, each once.
QList<Board> addRandomGames(CtgWriter &writer, int positions, unsigned seed);
