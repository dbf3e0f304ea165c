// Columns of every game of a database held in memory, in game order, for the searches that
// test them without reading a row:
// - the ECO text: each distinct text is kept once and every game holds the number of its
//   text (number 0 for a NULL column);
// - the pawn departures: the order in which the sixteen pawns first leave their home squares
//   (moved or captured) in the main line. Pawns never return, so a position's pawns on their
//   home squares tell which have left by then, and a game can reach the position only where
//   the first departures of its line are exactly those. Each pawn holds its place in that
//   order, so that one search's test of a game is a few word operations (DepartureTest);
// - the ids of the two players' names, of the event and of the site, and the date integer, as
//   the rows hold them;
// - the stored main line of every game from the standard start, so that the searches that
//   replay main lines and the opening tree read no row for them. The lines lie one after the
//   other in one buffer; a replaced line is written anew at its end, and the buffer is packed
//   once the lines no game holds any more outweigh the rest.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

class GameColumns
{
public:
    static constexpr quint16 NullText = 0;
    // The departures one game keeps in order; later ones are only counted.
    static constexpr int KeptDepartures = 8;

    GameColumns();

    // Games 1 to size().
    int size() const { return int(m_codes.size()); }
    // False once more distinct texts came than numbers exist: the columns then answer nothing.
    bool isUsable() const { return !m_overflow; }
    void clear();
    // The name ids and the date integer of one row.
    struct Header
    {
        qint32 white = 0;
        qint32 black = 0;
        qint32 event = 0;
        qint32 site = 0;
        qint32 date = 0;
    };

    // A game's ECO text as the database stores it (a null string for NULL), its start (a null
    // or empty FEN for the standard start), its stored main line and its header columns.
    void append(const QString &eco, const QVariant &fen, const QByteArray &mainline, const Header &header);
    // The same with the ECO text as the file holds it (UTF-8), or NULL.
    void appendStored(
        const QByteArray &utf8, bool isNull, const QVariant &fen, const QByteArray &mainline, const Header &header);
    // Game n, 1 to size().
    void replace(int n, const QString &eco, const QVariant &fen, const QByteArray &mainline, const Header &header);
    void truncate(int n);
    // Gives back the room kept for more games, once the columns are read.
    void squeeze();
    // Every game of one player's name id now names the other id (names merged).
    void movePlayer(int fromId, int toId);
    // Game n's event id, site id or date, where given (a tag edit of some games).
    void setEvent(int n, int eventId) { m_headers[n - 1].event = eventId; }
    void setSite(int n, int siteId) { m_headers[n - 1].site = siteId; }
    void setDate(int n, int date) { m_headers[n - 1].date = date; }

    int whiteId(int n) const { return m_headers.at(n - 1).white; }
    int blackId(int n) const { return m_headers.at(n - 1).black; }
    const Header &header(int n) const { return m_headers.at(n - 1); }

    // Game n's stored main line, without a copy; false for a game from a set-up position,
    // whose line is not kept. Valid until the next write.
    bool mainline(int n, QByteArray &line) const;
    // The bytes the kept lines take, those of replaced lines included.
    qint64 mainlineBytes() const { return qint64(m_lineBytes.size()); }
    // The bytes the columns take in memory, per game and in all.
    qint64 memoryBytes() const;

    // The number of a game's ECO text, and the distinct texts (UTF-8) by number.
    quint16 code(int n) const { return m_codes.at(n - 1); }
    int textCount() const { return int(m_texts.size()); }
    const QByteArray &text(quint16 code) const { return m_texts.at(code); }

    // Home squares as departure codes: 0-7 White's a- to h-pawn, 8-15 Black's. The departures
    // of game n hold in the nibble of each code the pawn's place among the first departures
    // (0 to KeptDepartures - 1), KeptDepartures for a later one or none; 0 for a game from a
    // set-up position (a real line never has two pawns in the same place).
    quint64 departures(int n) const { return m_departures.at(n - 1); }
    static quint64 pawnDepartures(const QVariant &fen, const QByteArray &mainline);
    // The home squares left by a position with these pawns (as departure codes).
    static quint16 leftHome(quint64 whitePawns, quint64 blackPawns);

private:
    quint16 codeOf(const QByteArray &text);
    quint16 codeOf(const QString &eco) { return eco.isNull() ? NullText : codeOf(eco.toUtf8()); }

    void setLine(int n, const QVariant &fen, const QByteArray &mainline);
    void packLines();

    QList<quint16> m_codes;
    QList<quint64> m_departures;
    QList<Header> m_headers;
    // Where each game's line starts in m_lineBytes and its length; NoLine for a set-up game.
    static constexpr quint32 NoLine = 0xFFFFFFFF;
    struct Line
    {
        quint32 start = 0;
        quint32 size = NoLine;
    };
    QList<Line> m_lines;
    std::vector<char> m_lineBytes;
    // The bytes of m_lineBytes no game holds any more.
    qint64 m_unusedLineBytes = 0;
    QList<QByteArray> m_texts;
    QHash<QByteArray, quint16> m_numbers;
    bool m_overflow = false;
};

// Whether a game's departures fit a position's pawns that left exactly the home squares of a
// mask (departure codes), or those of a second mask; built once per search, asked per game.
// A default test passes every game.
class DepartureTest
{
public:
    DepartureTest() = default;
    explicit DepartureTest(quint16 left);
    DepartureTest(quint16 left, quint16 orLeft);

    bool passes(quint64 departures) const
    {
        return fits(departures, 0) || (m_alternatives > 1 && fits(departures, 1));
    }

private:
    // With w pawns gone, at most KeptDepartures: every gone pawn's place is below w, so
    // adding 8 - w to each nibble leaves bit 3 clear in theirs. With more gone: no pawn still
    // home may be among the first KeptDepartures (bit 3 set in its nibble), and a set-up game
    // passes.
    bool fits(quint64 departures, int i) const
    {
        return m_many[i] ? departures == 0 || (departures & m_mask[i]) == m_mask[i]
                         : ((departures + m_add[i]) & m_mask[i]) == 0;
    }
    void set(int i, quint16 left);

    quint64 m_add[2] = {0, 0};
    quint64 m_mask[2] = {0, 0};
    bool m_many[2] = {false, false};
    int m_alternatives = 1;
};
