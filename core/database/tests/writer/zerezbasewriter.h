// Test-only writer of ZerezBase databases, built from the format description: the
// header file with its game and text records, the player, tournament and annotator
// files (deleted records included), and game data with set-up positions, moves coded
// through the piece map the reader keeps, variations and annotations. The reader is
// checked against it and against bytes written by hand; benchmarks and the fuzzer
// take their inputs from it. Never part of the application.
#pragma once

#include <game.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace zerezbasetest {

// A 24-bit packed date: year in bits 9 to 20, month in bits 5 to 8, day in bits 0 to 4.
quint32 packDate(int year, int month, int day);

struct Header
{
    int white = 0;
    int black = 0;
    int tournament = 0;
    int annotator = 0;
    quint32 date = 0;
    // 0 Black won, 1 draw, 2 White won, 3 none.
    quint8 result = 3;
    quint8 round = 0;
    quint8 subRound = 0;
    quint16 whiteElo = 0;
    quint16 blackElo = 0;
    // ECO index shifted left by 7.
    quint16 eco = 0;
};

// The byte codes of one game's moves and its annotation entries.
struct EncodedGame
{
    QByteArray position; // 28 bytes for a set-up position, else empty
    QByteArray moves;
    QByteArray annotations; // the entries, without the 14-byte head
};

// Codes the moves of a game the way the reader decodes them; false when a move cannot
// be coded.
bool encodeGame(const Game &game, EncodedGame *encoded);
// The 28-byte set-up position of a board.
QByteArray encodePosition(const Board &board);

// One annotation entry: position p (the entry belongs to the (p + 1)-th move decoded),
// type and the data that follows the 6-byte head.
QByteArray annotationEntry(quint32 position, quint8 type, const QByteArray &data);

class Writer
{
public:
    Writer();

    // Record numbers, counted from 0, deleted ones included.
    int addPlayer(const QByteArray &last, const QByteArray &first, bool deleted = false);
    int addTournament(const QByteArray &title, const QByteArray &place, quint32 date, bool deleted = false);
    int addAnnotator(const QByteArray &name, bool deleted = false);

    bool addGame(const Header &header, const Game &game);
    // A game given as raw data blocks: the words of the game head are made here.
    void addRawGame(const Header &header, const QByteArray &moves, const QByteArray &position = QByteArray(),
        const QByteArray &annotations = QByteArray());
    // An introduction: titles and texts, one per language, with 2- or 4-byte text prefixes.
    void addIntroduction(const QList<QByteArray> &titles, const QList<QByteArray> &texts, bool widePrefix = false);

    // Byte 2 of the header record.
    void setWriterByte(char writer) { m_writerByte = writer; }
    int games() const { return m_records; }

    // Writes base + ".cbh", ".cbg", ".cba", ".cbp", ".cbt", ".cbc"; the extensions in
    // capitals when asked.
    bool write(const QString &basePath, bool capitals = false) const;

    QByteArray headerFile() const;
    QByteArray gameFile() const { return m_gameData; }
    QByteArray annotationFile() const { return m_annotationData; }
    QByteArray playerFile() const { return itemFile(m_players); }
    QByteArray tournamentFile() const { return itemFile(m_tournaments); }
    QByteArray annotatorFile() const { return itemFile(m_annotators); }

private:
    struct Items
    {
        int dataSize = 0;
        int live = 0;
        QList<QByteArray> records;
    };
    static QByteArray itemFile(const Items &items);
    static int addItem(Items &items, const QByteArray &data, bool deleted);
    void addRecord(quint8 flags, quint32 gameOffset, quint32 annotationOffset, const Header &header);

    QByteArray m_records46;
    QByteArray m_gameData;
    QByteArray m_annotationData;
    Items m_players;
    Items m_tournaments;
    Items m_annotators;
    int m_records = 0;
    int m_announced = -1;
    char m_writerByte = ',';
};

} // namespace zerezbasetest
