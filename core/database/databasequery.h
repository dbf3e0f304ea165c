// Row-by-row reading of many games of a native database: one SELECT over a chosen set
// of columns, over all games or the games of a set, in the set's order when asked.
// Each row is read through typed accessors or becomes a header, a compact main line or
// a whole game. The query reads through its own delayed connection, so on any thread
// it uses that thread's connection; it belongs to the thread that executes it.
//
// Rows of a set in its own order are matched to their games by number: a number the
// table lacks is skipped and a repeated one repeated. Large sets go through a temporary
// table of the query's own, dropped when the query ends.
#pragma once

#include <delayedconnection.h>

#include <board.h>
#include <game.h>
#include <partialdate.h>
#include <simplegame.h>

#include <QByteArray>
#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <memory>

class GameSet;

class DatabaseQuery
{
public:
    // Bit i of a column set selects column i.
    enum Index {
        GameIdIndex = 0,
        WhiteIndex = 1,
        BlackIndex = 2,
        EventIndex = 3,
        SiteIndex = 4,
        ResultIndex = 5,
        RoundIndex = 6,
        DateIndex = 7,
        EventDateIndex = 8,
        WhiteEloIndex = 9,
        BlackEloIndex = 10,
        EcoIndex = 11,
        LengthIndex = 12,
        FenIndex = 13,
        MainlineIndex = 14,
        GameIndex = 15,
        WhiteIdIndex = 16,
        BlackIdIndex = 17,
        EventIdIndex = 18,
        SiteIdIndex = 19,
        ExtraIndex = 20,
        IndexCount = 21,
    };
    static constexpr int column(Index index) { return 1 << index; }
    // The columns of a whole game: every column of the view of games with their names
    // (the id columns and the computed extra are not in it).
    static constexpr int AllColumns = (1 << WhiteIdIndex) - 1;

    // 0: rows in the order of the game set (ascending game number over all games);
    // 1: no ordering clause, rows in the table's storage order.
    enum QueryOrder { SetOrder = 0, StorageOrder = 1 };

    // Sets up to this size are written into the statement; larger ones go through a
    // temporary table.
    static constexpr qint64 InlineLimit = 10000;
    // The same for a set read in its own order, whose rows SQLite sorts by entry before it
    // hands out the first when the set is written into the statement; a temporary table
    // gives them in entry order as they are read.
    static constexpr qint64 OrderedInlineLimit = 1000;

    explicit DatabaseQuery(const DelayedConnection &connection, QueryOrder order = SetOrder);
    DatabaseQuery(DatabaseQuery &&other) noexcept;
    DatabaseQuery &operator=(DatabaseQuery &&other) noexcept;
    ~DatabaseQuery();

    // All games.
    bool exec(int columns);
    // The games of a set; an empty set executes nothing.
    bool exec(int columns, const GameSet &set);
    // A caller's statement, "%where" replaced by the set's clause; its result columns
    // come in the order of the bits of columns.
    bool exec(const QString &statement, int columns, const GameSet &set);
    // A caller's statement with its values bound in order; result columns as above.
    bool exec(const QString &statement, int columns, const QVariantList &values);
    // One game, stepped onto; false when it does not exist.
    bool exec(int columns, int game);
    void defineColumns(int columns);
    void setDeleted(const QSet<int> &deleted) { m_deleted = deleted; }
    // The next row; a read that SQLite ends on a malformed page is logged as a damaged file.
    bool next();
    // The last next() ended on a malformed page rather than at the end of the rows.
    bool endedOnDamage() const { return m_endedOnDamage; }

    // The statement last executed, and the temporary table this query owns (empty
    // when none).
    QString statement() const { return m_query.lastQuery(); }
    QString temporaryTable() const { return m_temporaryTable; }
    static QString selectStatement(int columns);

    // Accessors of the current row; a column that was not selected reads as null.
    QVariant queryValue(Index index) const;
    int id() const { return intValue(GameIdIndex); }
    int whiteId() const { return intValue(WhiteIdIndex); }
    int blackId() const { return intValue(BlackIdIndex); }
    int whiteElo() const { return intValue(WhiteEloIndex); }
    int blackElo() const { return intValue(BlackEloIndex); }
    int elo(Color color) const { return color == White ? whiteElo() : blackElo(); }
    int plyCount() const { return intValue(LengthIndex); }
    // The length in full moves.
    int length() const { return (plyCount() + 1) / 2; }
    Result result() const { return Result(intValue(ResultIndex)); }
    QString white() const { return textValue(WhiteIndex); }
    QString black() const { return textValue(BlackIndex); }
    QString player(Color color) const { return color == White ? white() : black(); }
    QString event() const { return textValue(EventIndex); }
    QString site() const { return textValue(SiteIndex); }
    QString round() const { return textValue(RoundIndex); }
    QString eco() const { return textValue(EcoIndex); }
    QString fen() const { return textValue(FenIndex); }
    PartialDate date() const { return PartialDate::fromInt(intValue(DateIndex)); }
    PartialDate eventDate() const { return PartialDate::fromInt(intValue(EventDateIndex)); }
    QByteArray gameData() const { return queryValue(GameIndex).toByteArray(); }
    bool hasExtraInformation() const { return !gameData().isEmpty(); }
    QVariant extra() const { return queryValue(ExtraIndex); }
    bool isDeleted() const { return m_deleted.contains(id()); }

    // The row's stored moves and annotations, copied out of the query: they complete the
    // row's header() on any thread.
    struct StoredMoves
    {
        QByteArray mainline;
        QByteArray annotations;
        bool deleted = false;
        void addTo(Game *game, GameSignature *signature = nullptr) const;
    };

    // A game without moves holding the row's header.
    Game header() const;
    StoredMoves storedMoves() const;
    // The header with the stored moves and annotations; with a signature, the game's
    // search-index signature too, built while the moves are decoded.
    Game game(GameSignature *signature = nullptr) const;
    // The stored main line from the row's start position.
    SimpleGame gameMoves() const;

private:
    int intValue(Index index) const { return queryValue(index).toInt(); }
    QString textValue(Index index) const { return queryValue(index).toString(); }
    bool coversDatabase(const GameSet &set) const;
    // The clause that restricts a statement to the set's numbers, in any order.
    QString setClause(const GameSet &set);
    QString createTemporaryTable(const GameSet &set);
    bool run(const QString &statement);
    void release();

    // Declared before the query, so that the query goes first.
    std::unique_ptr<DelayedConnection> m_connection;
    QSqlQuery m_query;
    QSet<int> m_deleted;
    int m_columns[IndexCount];
    QString m_temporaryTable;
    QueryOrder m_order;
    bool m_endedOnDamage = false;
};
