// The game-list model: its cells, the busy row, sorting through the view's clicks, the
// custom order, the selection and the database's change signals, each under Qt's model
// tester; and a long list in a real table view, reading headers only for what it shows.
#include "databasetestsupport.h"

#include <database.h>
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

namespace {

using namespace databasetest;

// Collects what the model tester reports.
class TesterMessages
{
public:
    TesterMessages()
    {
        s_messages.clear();
        m_previous = qInstallMessageHandler(&TesterMessages::handle);
    }
    ~TesterMessages() { qInstallMessageHandler(m_previous); }
    QStringList messages() const { return s_messages; }

private:
    static void handle(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QByteArray(context.category) == "qt.modeltest")
            s_messages.append(message);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previous;
};

QString gamePgn(int n, const QString &extraTags = QString())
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
            pgn += gamePgn(n);
        return database(pgn);
    }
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
    TesterMessages messages;
    Model model(db.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    // White names run W10 .. W1 against the numbers.
    model.sort(2, Qt::AscendingOrder);
    EXPECT_EQ(rows(model), QList<int>({10, 1, 9, 8, 7, 6, 5, 4, 3, 2}));
    model.sort(2, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QList<int>({2, 3, 4, 5, 6, 7, 8, 9, 1, 10}));
    model.sort(1, Qt::AscendingOrder);
    EXPECT_TRUE(model.filter().isLinearAll());

    model.reorderGames(7, GameSet(db.get(), {2, 9}));
    EXPECT_EQ(rows(model), QList<int>({1, 3, 4, 5, 6, 7, 2, 9, 8, 10}));
    EXPECT_EQ(model.sortSequence().column, 14);

    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    model.selectAll();
    model.reverseSelection();
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    model.clearSelection();

    // The custom order sorts a new filter too.
    model.setFilter(GameSet(db.get(), {8, 2, 5}), true);
    EXPECT_EQ(rows(model), QList<int>({5, 2, 8}));
    model.sort(6, Qt::DescendingOrder);
    EXPECT_EQ(rows(model), QList<int>({8, 5, 2}));

    // Growth: new games join an explicit filter at its end, then the list is sorted again.
    ASSERT_TRUE(db->appendGame(gameFromPgn(gamePgn(11))));
    EXPECT_EQ(rows(model), QList<int>({8, 5, 2, 11}));
    // Shrinking drops vanished numbers and their selection.
    model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
    db->truncate(6);
    emit db->sizeChanged(6);
    EXPECT_EQ(rows(model), QList<int>({5, 2}));
    EXPECT_EQ(model.selectedCount(), 0);

    model.updateAll();
    db->lock(DatabaseProtection::Copying);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 1);
    db->unlock(DatabaseProtection::Copying);
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 2);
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
    EXPECT_EQ(cell(0, 2).toString(), QStringLiteral("??"));
    EXPECT_EQ(cell(0, 6).toString(), QStringLiteral("Open"));
    EXPECT_EQ(cell(0, 8).toString(), QString());
    EXPECT_EQ(cell(0, 9).toString(), QStringLiteral("1999.03"));
    EXPECT_EQ(cell(0, 10).toString(), QStringLiteral("1-0"));
    EXPECT_EQ(cell(0, 12), QVariant(2));
    EXPECT_EQ(cell(0, 13).toString(), QStringLiteral("C"));
    EXPECT_EQ(cell(1, 12), QVariant(0));
    EXPECT_FALSE(cell(0, 0).isValid());
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);

    // A game marked deleted is struck out in gray.
    EXPECT_FALSE(model.data(model.index(1, 2), Qt::FontRole).isValid());
    ASSERT_TRUE(db->toggleDeleted(2, true));
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.data(model.index(1, 2), Qt::FontRole).value<QFont>().strikeOut());
    EXPECT_EQ(model.data(model.index(1, 4), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
    EXPECT_FALSE(model.data(model.index(0, 2), Qt::ForegroundRole).isValid());
}

// The flags come from the search index, which a reopened database builds in the background:
// rows shown before it was complete get their flags once it is.
TEST_F(FilterModelTest, FlagsFollowTheIndexOfAReopenedDatabase)
{
    database(QStringLiteral("[White \"A\"]\n\n1. e4 {c} e5 *\n\n[White \"B\"]\n\n1. d4 *\n")).reset();
    Database reopened(path(QStringLiteral("list.tqp")));
    ASSERT_TRUE(reopened.open());
    FilterModel model(&reopened);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(waitForIndexing(reopened));
    const bool flagsRefreshed = std::any_of(changed.cbegin(), changed.cend(), [](const QList<QVariant> &arguments) {
        const QModelIndex first = arguments.at(0).toModelIndex();
        const QModelIndex last = arguments.at(1).toModelIndex();
        return first.row() == 0 && last.row() == 1 && first.column() <= 13 && last.column() >= 13;
    });
    EXPECT_TRUE(flagsRefreshed);
    EXPECT_EQ(model.data(model.index(0, 13)).toString(), QStringLiteral("C"));
}

TEST_F(FilterModelTest, BusyRowWhileReadingIsRefused)
{
    const auto db = tenGames();
    FilterModel model(db.get());
    db->lock(DatabaseProtection::Cleanup);
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), QStringLiteral("The database is busy..."));
    EXPECT_EQ(model.data(model.index(0, 2), Qt::ForegroundRole).value<QColor>(), QColor(Qt::gray));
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
    EXPECT_EQ(rows(model).first(), 9);
    EXPECT_FALSE(model.sortSequence().invalidated);
}

TEST_F(FilterModelTest, SelectionMarks)
{
    const auto db = tenGames();
    FilterModel model(db.get());
    model.setFilter(GameSet(db.get(), {4, 7, 9}), false);
    EXPECT_TRUE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(model.data(model.index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(model.selection().toList(), QList<int>({9}));
    model.reverseSelection();
    EXPECT_EQ(model.selectedCount(), 2);
    EXPECT_EQ(model.selection().toList(), QList<int>({4, 7}));

    EXPECT_EQ(model.selectionCheckState(), Qt::Unchecked);
    ASSERT_TRUE(db->toggleDeleted(4, true));
    EXPECT_EQ(model.selectionCheckState(), Qt::PartiallyChecked);
    ASSERT_TRUE(db->toggleDeleted(7, true));
    EXPECT_EQ(model.selectionCheckState(), Qt::Checked);
    model.clearSelection();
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
    view.viewport()->grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
    EXPECT_GT(model.headerReads(), 0);
    EXPECT_LT(model.headerReads(), 100);

    const qint64 before = model.headerReads();
    model.sort(2, Qt::AscendingOrder);
    model.sort(2, Qt::DescendingOrder);
    model.sort(9, Qt::AscendingOrder);
    EXPECT_EQ(model.headerReads(), before);
}

} // namespace
