// The game-list model: its cells, the busy row, sorting through the view's clicks, the
// custom order, the selection and the database's change signals, each under Qt's model
// tester; a long list in a real table view, reading headers only for what it shows; and
// random clicks and filters against the headers of a plain query, stably sorted.
#include "databasetestsupport.h"

#include <database.h>
#include <databasequery.h>
#include <filtermodel.h>
#include <gameset.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>

#include <algorithm>
#include <random>

namespace {

using namespace databasetest;

// Tells which rows the model hands to the view's style, and for which role.
class MarkingStyle : public GameListStyle
{
public:
    // The role is put into the returned text, so a test can tell from a cell's value which of the
    // two hooks was asked and for what role.
    QVariant deletedGame(int role) const override { return QStringLiteral("deleted %1").arg(role); }
    QVariant busyRow(int role) const override { return QStringLiteral("busy %1").arg(role); }
};

// Collects what the model tester reports.
class TesterMessages
{
public:
    // The list is static and outlives the object, so it is emptied first, before the new handler
    // can add to it. A second object created while one is alive would clear the first one's
    // messages.
    TesterMessages()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&TesterMessages::handle);
    }
    // The earlier handler goes back in when the object ends, so later tests log as before.
    ~TesterMessages() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    // Qt takes a plain function pointer as message handler, hence a static function and a static
    // list.
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        // The category can be null, so it is tested before the comparison. Messages of other
        // categories are dropped and not passed on to the earlier handler while this one is
        // installed.
        if (context.category && QByteArray(context.category) == "qt.modeltest")
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

// White counts down while the other tags count up: game 1 is W10 against B1 in event E1, game 10
// is W1 against B10 in E10. Sorting by White and by event therefore gives clearly different
// orders, and the missing leading zeros show that names compare as text.
QString filteredGamePgn(int n, const QString &extraTags = QString())
{
    return QStringLiteral(
        "[Event \"E%1\"]\n[White \"W%2\"]\n[Black \"B%1\"]\n[Round \"%1\"]\n[Result \"1-0\"]\n%3\n"
        "1. e4 e5 1-0\n\n")
        .arg(n)
        .arg(11 - n)
        .arg(extraTags);
}

class FilterModelTest : public DatabaseTest
{
protected:
    // Waits for the index of the still empty database before importing. The file is always
    // list.tqp in the test's folder, so a test can close the database and open the same file
    // again.
    std::unique_ptr<Database> database(const QString &pgn)
    {
        auto database = std::make_unique<Database>(path(QStringLiteral("list.tqp")));
        EXPECT_TRUE(database->create());
        EXPECT_TRUE(waitForIndexing(*database));
        EXPECT_TRUE(importAll(*database, gamesFromPgn(pgn)));
        return database;
    }
    std::unique_ptr<Database> tenGames()
    {
        QString pgn;
        for (int n = 1; n <= 10; ++n)
            pgn += filteredGamePgn(n);
        return database(pgn);
    }
    // Reads the number column through data(), as a view would, so it checks the cells shown rather
    // than the filter behind them.
    static QList<int> rows(const FilterModel &model)
    {
        QList<int> numbers;
        for (int row = 0; row < model.rowCount(); ++row)
            numbers.append(model.data(model.index(row, 1)).toInt());
        return numbers;
    }
    template<class Model>
    void walkThroughEveryChange();
};

template<class Model>
void FilterModelTest::walkThroughEveryChange()
{
    const auto db = tenGames();
    // Declared before the model and the tester, so it is destroyed after them and also catches
    // what the tester says while they are set up or torn down.
    TesterMessages messages;
    Model model(db.get());
    // In warning mode the tester logs a broken model rule instead of stopping the program; the
    // messages are compared at the end of the walk.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    // White names run W10 .. W1 against the numbers.
    model.sort(2, Qt::AscendingOrder);
    // Names sort as text: W1 (game 10), W10 (game 1), W2 (game 9) and so on up to W9 (game 2).
    EXPECT_EQ(rows(model), QList<int>({10, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 1, 10}));
    model.sort(1, Qt::AscendingOrder);
    EXPECT_TRUE(model.filter().isLinearAll());

    // The target row is counted in the list before the games are taken out. Row 7 holds game 8, so
    // games 2 and 9 leave their places and land just in front of it.
    model.reorderGames(7, GameSet(db.get(), {2, 9}));
    EXPECT_EQ(rows(model), QList<int>({1, 3, 4, 5, 6, 7, 2, 9, 8, 10}));
    // The header columns run from 0 to 13; 14 is one past them and marks the custom order.
    EXPECT_EQ(model.sortSequence().column, 14);

    // These selection calls have no checks on the marks themselves. They run so that the model
    // tester sees the signals of each; the results are checked in the SelectionMarks test.
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    model.selectAll();
    model.reverseSelection();
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    model.clearSelection();

    // The custom order sorts a new filter too.
    model.setFilter(GameSet(db.get(), {8, 2, 5}), true);
    // The filter was given as 8, 2, 5, but in the custom order above 5 comes before 2 and 2 before
    // 8.
    EXPECT_EQ(rows(model), QList<int>({5, 2, 8}));
    model.sort(6, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QList<int>({8, 5, 2}));

    // Growth: new games join an explicit filter at its end, then the list is sorted again.
    ASSERT_TRUE(db->appendGame(gameFromPgn(filteredGamePgn(11))));
    // Sorting agrees with appending here: by event descending, the text E11 comes after E8, E5 and
    // E2.
    EXPECT_EQ(rows(model), QList<int>({8, 5, 2, 11}));
    // Shrinking drops vanished numbers and their selection.
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    // Row 0, checked just above, is game 8. Cutting the database to six games removes 8 and 11, so
    // rows 5 and 2 stay and the only selected game is gone.
    db->truncate(6);
    emit db->sizeChanged(6);
    EXPECT_EQ(rows(model), QList<int>({5, 2}));
    EXPECT_EQ(model.selectedCount(), 0);

    model.updateAll();
    db->lock(DatabaseProtection::Copying);
    // Lets queued signals of the lock reach the model before the rows are counted; the list is
    // then replaced by the single busy row.
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1);
    db->unlock(DatabaseProtection::Copying);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 2);
    // Comparing with an empty list, rather than testing for emptiness, prints the tester's
    // complaints when the check fails.
    EXPECT_EQ(messages.messages(), QStringList());
}

TEST_F(FilterModelTest, BothModelsGoThroughEveryChangeWithoutComplaint)
{
    walkThroughEveryChange<FilterModel>();
}

TEST_F(FilterModelTest, GameSetModelToo)
{
    walkThroughEveryChange<GameSetFilterModel>();
}

TEST_F(FilterModelTest, CellsOfHeaderFields)
{
    // Game 1 has values that are partly unknown, a comment and three plies; game 2 has a White
    // name and no moves. Between them they cover the shortened and the empty cells.
    const auto db
        = database(QStringLiteral("[Event \"Open\"]\n[Round \"?\"]\n[White \"??\"]\n[Date \"1999.03.??\"]\n"
                                  "[Result \"1-0\"]\n\n1. e4 {c} e5 2. Nf3 1-0\n\n"
                                  "[White \"X\"]\n\n*\n"));
    FilterModel model(db.get());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 14);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nr"));
    EXPECT_EQ(model.headerData(13, Qt::Horizontal).toString(), QStringLiteral("Flags"));
    EXPECT_FALSE(model.headerData(1, Qt::Horizontal, Qt::ToolTipRole).isValid());
    const auto cell = [&model](int row, int column) { return model.data(model.index(row, column)); };
    EXPECT_EQ(cell(0, 1), QVariant(1));
    // A name of two question marks is shown as it stands, while the single question mark of the
    // round below gives an empty cell.
    EXPECT_EQ(cell(0, 2).toString(), QStringLiteral("??"));
    EXPECT_EQ(cell(0, 6).toString(), QStringLiteral("Open"));
    EXPECT_EQ(cell(0, 8).toString(), QString());
    // The unknown day is cut off, and year and month stay.
    EXPECT_EQ(cell(0, 9).toString(), QStringLiteral("1999.03"));
    EXPECT_EQ(cell(0, 10).toString(), QStringLiteral("1-0"));
    // The column counts full moves, rounded up: three plies (e4, e5, Nf3) make (3 + 1) / 2 = 2.
    EXPECT_EQ(cell(0, 12), QVariant(2));
    EXPECT_EQ(cell(0, 13).toString(), QStringLiteral("C"));
    EXPECT_EQ(cell(1, 12), QVariant(0));
    // Column 0 holds just the check box, so it has no text to display.
    EXPECT_FALSE(cell(0, 0).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    // A game marked deleted takes the font and colour of the view's style for them.
    const MarkingStyle style;
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::FontRole).isValid());
    ASSERT_TRUE(db->toggleDeleted(2, true));
    QCoreApplication::processEvents();
    // The game is now deleted, but no style has been set, so the font is still left to the view.
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::FontRole).isValid());
    model.setStyle(&style);
    EXPECT_EQ(model.data(model.index(1, 2), Qt::FontRole).toString(), QStringLiteral("deleted %1").arg(Qt::FontRole));
    EXPECT_EQ(model.data(model.index(1, 4), Qt::ForegroundRole).toString(),
        QStringLiteral("deleted %1").arg(Qt::ForegroundRole));
    // Game 1 is not deleted, so even with the style set it gets no colour.
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::ForegroundRole).isValid());
}

// The flags come from the search index, which a reopened database builds in the background:
// rows shown before it was complete get their flags once it is.
TEST_F(FilterModelTest, FlagsFollowTheIndexOfAReopenedDatabase)
{
    // Resetting the returned pointer destroys the database object at once, so the file is no
    // longer held by it when it is opened again below.
    database(QStringLiteral("[White \"A\"]\n\n1. e4 {c} e5 *\n\n[White \"B\"]\n\n1. d4 *\n")).reset();
    Database reopened(path(QStringLiteral("list.tqp")));
    ASSERT_TRUE(reopened.open());
    FilterModel model(&reopened);
    // The spy has to be connected before the wait, since the signal looked for is sent while the
    // index is being completed.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(waitForIndexing(reopened));
    const bool flagsRefreshed = std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &arguments) {
        const QModelIndex first = arguments.at(0).toModelIndex();
        const QModelIndex last = arguments.at(1).toModelIndex();
        // The change must span both rows and include the flags column 13. It may start at an
        // earlier column or end at a later one, so refreshing whole rows passes too.
        return first.row() == 0 && last.row() == 1 && first.column() <= 13 && last.column() >= 13;
    });
    EXPECT_TRUE(flagsRefreshed);
    EXPECT_EQ(model.data(model.index(0, 13)).toString(), QStringLiteral("C"));
}

TEST_F(FilterModelTest, BusyRowWhileReadingIsRefused)
{
    const auto db = tenGames();
    FilterModel model(db.get());
    const MarkingStyle style;
    model.setStyle(&style);
    // This lock refuses reading. The model then shows one row with its text in column 2, leaves
    // the number cell empty and rejects check marks, as there is no game behind the row.
    db->lock(DatabaseProtection::Cleanup);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("The database is busy..."));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::ForegroundRole).toString(),
        QStringLiteral("busy %1").arg(Qt::ForegroundRole));
    EXPECT_FALSE(model.data(model.index(0, 1)).isValid());
    EXPECT_FALSE(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    db->unlock(DatabaseProtection::Cleanup);
    EXPECT_EQ(model.rowCount(), 10);
    // A lock that refuses only writing leaves the list as it is.
    db->lock(DatabaseProtection::Indexing);
    EXPECT_EQ(model.rowCount(), 10);
    db->unlock(DatabaseProtection::Indexing);
}

TEST_F(FilterModelTest, ClicksSortReverseOrDoNothing)
{
    const auto db = tenGames();
    FilterModel model(db.get());
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(model.filter().first(), 10);
    EXPECT_FALSE(model.filter().isLinearAll());
    // A click on the check box column counts as one on the number column.
    model.sort(0, Qt::AscendingOrder);
    EXPECT_TRUE(model.filter().isLinearAll());

    // Event names E1, E10, E2, ...: the same click twice changes nothing, the other
    // direction reverses.
    model.sort(6, Qt::AscendingOrder);
    const QList<int> ascending = rows(model);
    EXPECT_EQ(ascending, QList<int>({1, 10, 2, 3, 4, 5, 6, 7, 8, 9}));
    model.sort(6, Qt::AscendingOrder);
    EXPECT_EQ(rows(model), ascending);
    model.sort(6, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QList<int>({9, 8, 7, 6, 5, 4, 3, 2, 10, 1}));
    // Column 14 cannot be chosen by sorting, so the call is ignored and the sort by event stays.
    model.sort(14, Qt::AscendingOrder);
    EXPECT_EQ(model.sortSequence().column, 6);

    // An unchanged value keeps the order; a changed one (or one whose old value was not
    // cached) invalidates it: the next click sorts anew.
    model.data(model.index(0, 6));
    const Game same = db->game(9);
    ASSERT_TRUE(db->replace(9, same));
    EXPECT_FALSE(model.sortSequence().invalidated);
    Game changed = db->game(9);
    changed.setTag(TagEvent, QStringLiteral("A"));
    ASSERT_TRUE(db->replace(9, changed));
    EXPECT_TRUE(model.sortSequence().invalidated);
    model.sort(6, Qt::AscendingOrder);
    // Event A sorts before E1, so game 9 leads. Just reversing the old descending list would have
    // put game 1 first, which shows that the list was sorted anew.
    EXPECT_EQ(rows(model).first(), 9);
    EXPECT_FALSE(model.sortSequence().invalidated);
}

TEST_F(FilterModelTest, SelectionMarks)
{
    const auto db = tenGames();
    FilterModel model(db.get());
    model.setFilter(GameSet(db.get(), {4, 7, 9}), false);
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    // Checking a game that is already checked changes nothing and returns false, as does checking
    // any column but the first.
    EXPECT_FALSE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.selection().toList(), QList<int>({9}));
    model.reverseSelection();
    EXPECT_EQ(model.selectedCount(), 2);
    // Reversing works within the filter: of games 4, 7 and 9 the unmarked ones become marked, and
    // games outside the list stay out.
    EXPECT_EQ(model.selection().toList(), QList<int>({4, 7}));

    // The state tells how many of the selected games are deleted: none gives unchecked, game 4
    // alone partially checked, games 4 and 7 together checked.
    EXPECT_EQ(model.selectionCheckState(), Qt::Unchecked);
    ASSERT_TRUE(db->toggleDeleted(4, true));
    EXPECT_EQ(model.selectionCheckState(), Qt::PartiallyChecked);
    ASSERT_TRUE(db->toggleDeleted(7, true));
    EXPECT_EQ(model.selectionCheckState(), Qt::Checked);
    model.clearSelection();
    // With nothing selected the state is partial. At this point the list holds two deleted games
    // and one that is not.
    EXPECT_EQ(model.selectionCheckState(), Qt::PartiallyChecked);
}

TEST_F(FilterModelTest, LongListReadsHeadersOnlyForShownRows)
{
    auto db = std::make_unique<Database>(path(QStringLiteral("long.tqp")));
    ASSERT_TRUE(db->create());
    ASSERT_TRUE(waitForIndexing(*db));
    ASSERT_TRUE(importAll(*db, numberedGames(20000)));
    FilterModel model(db.get());
    QTableView view;
    view.setModel(&model);
    view.resize(900, 400);
    view.show();
    QCoreApplication::processEvents();
    view.scrollToBottom();
    // Grabbing paints the viewport at once, so the bottom rows really ask for their cells before
    // the reads are counted.
    view.viewport()->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_GT(model.headerReads(), 0);
    // The bound leaves room for the rows at the top and at the bottom of a view 400 pixels high,
    // but is far below the 20000 games of the list.
    EXPECT_LT(model.headerReads(), 100);

    // No events are processed from here to the last check, so repaints of the view cannot add
    // reads and a difference would come from sorting itself.
    const qint64 before = model.headerReads();
    model.sort(2, Qt::AscendingOrder);
    model.sort(2, Qt::DescendingOrder);
    model.sort(9, Qt::AscendingOrder);
    EXPECT_EQ(model.headerReads(), before);
}

// Games with headers that tie, differ only in case, lack values or hold odd rounds, some
// with comments and variations.
QList<Game> variedGames(int count, std::mt19937 &rng)
{
    // Both bounds of the distribution are inclusive, hence the size less one. The list must not be
    // empty.
    const auto any = [&rng](const QStringList &values) {
        return values.at(std::uniform_int_distribution<int>(0, int(values.size()) - 1)(rng));
    };
    const auto chance
        = [&rng](int percent) { return std::uniform_int_distribution<int>(0, 99)(rng) < percent; };
    // The two spellings of adams tell a comparison by case from one without. The single question
    // mark and the empty name look alike in a cell but sort as different texts.
    const QStringList names = {QStringLiteral("adams"), QStringLiteral("Adams"), QStringLiteral("Zeller"),
        QStringLiteral("?"), QStringLiteral("??"), QStringLiteral("Ärger"), QStringLiteral("van Wely"),
        QStringLiteral("Carlsen, M"), QString()};
    // Rounds sort by number, part by part: 3.2 comes before 3.10, which text order would turn
    // round. The last two lack a leading number and count as 0.
    const QStringList rounds
        = {QString(), QStringLiteral("?"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10"),
            QStringLiteral("3.2"), QStringLiteral("3.10"), QStringLiteral(".5"), QStringLiteral("x")};
    const QStringList dates = {QStringLiteral("????.??.??"), QStringLiteral("1990.??.??"),
        QStringLiteral("1990.05.??"), QStringLiteral("1990.05.17"), QStringLiteral("1991.01.02"),
        QStringLiteral("1989.12.31"), QStringLiteral("2001.07.??")};
    const QStringList elos = {QString(), QStringLiteral("2200"), QStringLiteral("2450"),
        QStringLiteral("2451"), QStringLiteral("2800")};
    const QStringList ecos = {QString(), QStringLiteral("A00"), QStringLiteral("B12"), QStringLiteral("E99")};
    QList<Game> games;
    for (int i = 0; i < count; ++i) {
        Game game;
        game.setTag(TagWhite, any(names));
        game.setTag(TagBlack, any(names));
        game.setTag(TagEvent, any(names));
        game.setTag(TagSite, any(names));
        game.setTag(TagRound, any(rounds));
        game.setTag(TagDate, any(dates));
        game.setTag(TagWhiteElo, any(elos));
        game.setTag(TagBlackElo, any(elos));
        game.setTag(TagECO, any(ecos));
        game.setResult(Result(std::uniform_int_distribution<int>(0, 3)(rng)));
        const int plies = std::uniform_int_distribution<int>(0, 9)(rng);
        for (int ply = 0; ply < plies; ++ply) {
            MoveBuffer moves;
            // Random play can end in mate or stalemate, which leaves no move to choose from; the
            // game then just stays shorter.
            const int n = game.position().generateLegalMoves(moves);
            if (n == 0)
                break;
            game.addMove(moves.moves[std::uniform_int_distribution<int>(0, n - 1)(rng)]);
        }
        if (plies > 1 && chance(25)) {
            // Moves to the node of the first move, so the comment belongs to that move.
            game.goToNode(game.nextMove(0));
            game.setComment(QStringLiteral("a comment"));
        }
        if (plies > 2 && chance(25)) {
            game.goToStart();
            MoveBuffer moves;
            const int n = game.position().generateLegalMoves(moves);
            const Move played = game.move(game.nextMove(0));
            for (int k = 0; k < n; ++k) {
                // Takes the first legal move that differs from the played one in its start or
                // target square, so the variation is a real alternative.
                if (moves.moves[k].from() != played.from() || moves.moves[k].to() != played.to()) {
                    EXPECT_NE(game.addVariation(moves.moves[k]), Game::NoNode);
                    break;
                }
            }
        }
        game.goToStart();
        games.append(game);
    }
    return games;
}

// What a plain query of every game gives for the sort keys of each column.
struct HeaderKeys
{
    QList<QStringList> texts; // by game number: White, Black, Event, Site, ECO, flags
    QList<QList<int>> numbers; // by game number: WhiteElo, BlackElo, year, month, day, result, plies, round
};

HeaderKeys plainKeys(Database &db)
{
    HeaderKeys keys;
    // An unused entry for number 0, as games are numbered from 1; the lists can then be indexed by
    // game number directly.
    keys.texts.append(QStringList());
    keys.numbers.append(QList<int>());
    DatabaseQuery query(db.connection());
    query.exec(DatabaseQuery::AllColumns);
    const auto integer = [](const QString &text) {
        bool ok = false;
        const int value = text.toInt(&ok);
        return ok ? value : 0;
    };
    while (query.next()) {
        // Entries are appended without their number, so the query must return the games as 1, 2, 3
        // and on without gaps, or keys would be read for the wrong game.
        EXPECT_EQ(query.id(), keys.texts.size());
        const Game game = query.game();
        bool comments = false, variations = false;
        // Walks the nodes of the whole game tree, so comments and variations count wherever they
        // stand.
        for (unsigned short node = 0; node < game.nodeCount(); ++node) {
            comments |= !game.comment(node).isEmpty() || !game.precomment(node).isEmpty();
            variations |= !game.variations(node).isEmpty();
        }
        const QString flags = QLatin1String(comments ? "C" : "") + QLatin1String(variations ? "V" : "");
        keys.texts.append({game.tag(TagWhite), game.tag(TagBlack), game.tag(TagEvent), game.tag(TagSite),
            game.tag(TagECO), flags});
        const QStringList date = game.tag(TagDate).split(QLatin1Char('.'));
        const QString round = game.tag(TagRound);
        const qsizetype dot = round.indexOf(QLatin1Char('.'));
        // The order of these values is fixed by the field numbers used in compareBy. A round of
        // 3.10 gives 3 and 10, .5 gives 0 and 5, and x gives 0 and 0.
        keys.numbers.append({integer(game.tag(TagWhiteElo)), integer(game.tag(TagBlackElo)),
            integer(date.value(0)), integer(date.value(1)), integer(date.value(2)), int(game.result()),
            integer(game.tag(TagPlyCount)), integer(dot < 0 ? round : round.left(dot)),
            dot < 0 ? 0 : integer(round.mid(dot + 1))});
    }
    return keys;
}

// Below zero when game a sorts before game b by the column, ascending.
int compareBy(const HeaderKeys &keys, int column, int a, int b)
{
    // The first field that differs decides; later ones, such as the month after the year, count
    // only on a tie.
    const auto numbers = [&](std::initializer_list<int> fields) {
        for (const int field : fields) {
            const int x = keys.numbers.at(a).at(field), y = keys.numbers.at(b).at(field);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return 0;
    };
    const auto text = [&](int field) {
        const QString &x = keys.texts.at(a).at(field), &y = keys.texts.at(b).at(field);
        // QString compares by code unit, so Adams and Zeller come before adams, and Ärger comes
        // after van Wely.
        return x < y ? -1 : y < x ? 1 : 0;
    };
    switch (column) {
    case 2:
        return text(0);
    case 3:
        return numbers({0});
    case 4:
        return text(1);
    case 5:
        return numbers({1});
    case 6:
        return text(2);
    case 7:
        return text(3);
    case 8:
        // Fields 7 and 8 are the round before and after its dot.
        return numbers({7, 8});
    case 9:
        return numbers({2, 3, 4});
    case 10:
        return numbers({5});
    case 11:
        return text(4);
    case 12:
        return numbers({6});
    case 13:
        return text(5);
    default:
        // Column 1 sorts by game number, which has no ties.
        return a < b ? -1 : a > b ? 1 : 0;
    }
}

// Both game-list models through random clicks and new filters: every list they show is the
// one before it (or the new filter) stably sorted by the clicked column's values as a plain
// query reads them, and every cell shows the header that query gives.
template<class Model>
void sortsLikeTheHeaders(Database &db, const HeaderKeys &keys, std::mt19937 &rng)
{
    const int games = int(db.size());
    Model model(&db);
    // The expected list starts as a new model's list does: all games by number, ascending.
    QList<int> expected = GameSet::allGames(&db).toList();
    int column = 1;
    Qt::SortOrder order = Qt::AscendingOrder;
    // Column and order are captured by reference, so they must be set to the new click before this
    // is called.
    const auto sorted = [&](QList<int> list) {
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            const int c = compareBy(keys, column, a, b);
            // Descending swaps the comparison instead of reversing the result, so games with equal
            // values keep their previous order in both directions.
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        return list;
    };
    for (int step = 0; step < 120; ++step) {
        std::uniform_int_distribution<int> action(0, 9);
        if (action(rng) < 7) {
            const int clicked = std::uniform_int_distribution<int>(0, 13)(rng);
            const Qt::SortOrder direction = action(rng) < 5 ? Qt::AscendingOrder : Qt::DescendingOrder;
            model.sort(clicked, direction);
            // Columns 0 and 1 count as the same click. Repeating the current column and direction
            // leaves the list alone.
            if (std::max(clicked, 1) != column || direction != order) {
                column = std::max(clicked, 1);
                order = direction;
                expected = sorted(expected);
            }
        } else {
            // A new filter: a random part of the database in random order, or all of it.
            QList<int> numbers = GameSet::allGames(&db).toList();
            std::shuffle(numbers.begin(), numbers.end(), rng);
            // Seven times in ten the shuffled list is cut to a random length, which may be 0;
            // otherwise it stays whole.
            if (action(rng) < 7)
                numbers.resize(std::uniform_int_distribution<int>(0, games)(rng));
            // A whole list is passed half the time as the plain set of all games and otherwise as
            // an explicit list in shuffled order, so both kinds of set are tried.
            const GameSet filter
                = numbers.size() == games && action(rng) < 5 ? GameSet::allGames(&db) : GameSet(&db, numbers);
            model.setFilter(filter, true);
            // Ties in a new filter follow the filter's own order, not that of the list shown
            // before.
            expected = sorted(filter.toList());
        }
        // A failure here leaves just this function; the caller goes on with the next model, its
        // random numbers continuing from another point.
        ASSERT_EQ(model.filter().toList(), expected)
            << model.metaObject()->className() << " step " << step << ", column " << column;
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        const int game = model.filter()[row];
        const auto shown = [&](int shownColumn) { return model.data(model.index(row, shownColumn)); };
        // The model shows a lone question mark as an empty cell, but other texts, two question
        // marks included, unchanged.
        const auto asShown
            = [](const QString &text) { return text == QLatin1String("?") ? QString() : text; };
        ASSERT_EQ(shown(1).toInt(), game);
        EXPECT_EQ(shown(2).toString(), asShown(keys.texts.at(game).at(0))) << game;
        EXPECT_EQ(shown(4).toString(), asShown(keys.texts.at(game).at(1))) << game;
        EXPECT_EQ(shown(6).toString(), asShown(keys.texts.at(game).at(2))) << game;
        // Plies become full moves, rounded up: 5 plies show as 3.
        EXPECT_EQ(shown(12).toInt(), (keys.numbers.at(game).at(6) + 1) / 2) << game;
        EXPECT_EQ(shown(13).toString(), keys.texts.at(game).at(5)) << game;
    }
}

TEST_F(FilterModelTest, SortedListsAreTheHeadersOfAPlainQueryStablySorted)
{
    // The fixed seed makes a failure repeatable. The games and the clicks draw from this one
    // generator, so adding or removing a draw changes everything after it.
    std::mt19937 rng(515);
    auto db = std::make_unique<Database>(path(QStringLiteral("varied.tqp")));
    ASSERT_TRUE(db->create());
    ASSERT_TRUE(importAll(*db, variedGames(300, rng)));
    // The flags column is filled from the search index, so sorting by it needs the finished index.
    ASSERT_TRUE(waitForIndexing(*db));
    const HeaderKeys keys = plainKeys(*db);
    // 300 games and the unused entry 0. Stopping here on a mismatch keeps the lookups by game
    // number within the lists.
    ASSERT_EQ(keys.texts.size(), 301);
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        sortsLikeTheHeaders<FilterModel>(*db, keys, rng);
        sortsLikeTheHeaders<GameSetFilterModel>(*db, keys, rng);
    }
}
} // namespace
