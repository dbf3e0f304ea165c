#include "bookquery.h"

#include "onlinetestsupport.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using onlinetest::SessionTest;

namespace {

const QString QueryStart = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 %1");
const QString E4Line = QStringLiteral("e2e4 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=60%");
const QString D4Line = QStringLiteral("d2d4 53.0% games=80 +30=25-25 year=2020 elo=2400 v 2390 perf=2420 play=40%");

Board startAtMove(int moveNumber)
{
    return Board(QueryStart.arg(moveNumber));
}

class BookQueryTest : public SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        server.setServiceLines({QStringLiteral("book tag=main name=Main version=2500 date=2023.01.31"),
            QStringLiteral("book tag=a/b name=Slash"), QStringLiteral("book tag=%41? name=Percent"),
            QStringLiteral("book tag=.. name=Dots"), QStringLiteral("book tag=. name=Dot"),
            QStringLiteral("book name=Untagged"), QStringLiteral("tablebase pieces=6")});
        // Each book answers with its own rows; "quiet" knows no moves.
        server.setAnswerHandler([](const LoopbackServiceServer::Query &q) {
            const QString book = q.path.section(QLatin1Char('/'), 3, 3);
            if (q.rawPath.contains(QLatin1String("/fen/8/")))
                return QStringLiteral("No book moves");
            if (q.rawPath.contains(QLatin1String("/fen/4k3/")))
                return QStringLiteral("Internal error");
            return book == QLatin1String("main") ? E4Line : D4Line;
        });
        ASSERT_TRUE(logIn());
    }

    int queriesSent() const { return int(server.queries().size()); }

    // Runs one query to its end: true when it was updated; `asked` tells whether it went out.
    bool ask(BookQuery &query, const Board &board, bool *asked = nullptr)
    {
        const int before = queriesSent();
        QSignalSpy updated(&query, &BookQuery::updated);
        query.query(board);
        processEventsUntil([&] { return !updated.isEmpty(); }, 2000);
        if (asked)
            *asked = queriesSent() > before;
        return !updated.isEmpty();
    }
};

} // namespace

TEST(BookQueryLines, ServiceLinesDescribeBooks)
{
    const BookDescription main = BookQuery::parseBook(
        QStringLiteral("book  tag=main name=Main version=2500 date=2023.01.31 games=1200 positions=x=9 extra=1"));
    EXPECT_TRUE(main.isValid());
    EXPECT_EQ(main.id(), QStringLiteral("main"));
    EXPECT_EQ(main.name(), QStringLiteral("Main"));
    EXPECT_EQ(main.version(), QStringLiteral("2.5"));
    EXPECT_EQ(main.lastModified(), QDate(2023, 1, 31));
    EXPECT_EQ(main.games(), 1200);
    EXPECT_EQ(main.positions(), 0);
    EXPECT_EQ(main.type(), QStringLiteral("Online book"));
    EXPECT_EQ(BookQuery::parseBook(QStringLiteral("book tag=x name=X version=1000")).version(), QStringLiteral("1"));

    // Not a book, or an id that would not stay one path segment.
    for (const char *line : {"tablebase tag=main name=Main", "books tag=main name=Main", "book tag=main",
             "book name=NoId", "book tag= name=Empty", "book tag=. name=Dot", "book tag=.. name=Dots", ""})
        EXPECT_FALSE(BookQuery::parseBook(QString::fromLatin1(line)).isValid()) << line;
}

TEST_F(BookQueryTest, TheServicesListTheBooks)
{
    BookQuery query;
    EXPECT_EQ(query.bookNames(), (QStringList {"Main", "Slash", "Percent"}));
    EXPECT_EQ(query.currentIndex(), 0);
    EXPECT_EQ(query.currentId(), QStringLiteral("main"));
    EXPECT_EQ(query.setCurrentBook(QStringLiteral("Slash")), 1);
    EXPECT_EQ(query.setCurrentBook(QStringLiteral("slash")), -1);
    EXPECT_FALSE(query.currentBookDescription().isValid());

    // The list empties when the session goes: no book is current, and the owner hears of it.
    QSignalSpy retrieved(&query, &BookQuery::booksRetrieved);
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    session->configure();
    EXPECT_EQ(retrieved.size(), 1);
    EXPECT_TRUE(query.bookNames().isEmpty());
    EXPECT_EQ(query.currentIndex(), -1);
}

TEST_F(BookQueryTest, AnswersComeFromTheServerThenFromTheCaches)
{
    BookQuery query;
    bool asked = false;
    // After move 50 no book is asked.
    ASSERT_TRUE(ask(query, startAtMove(51), &asked));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(query.moves().isEmpty());

    ASSERT_TRUE(ask(query, startAtMove(1), &asked));
    EXPECT_TRUE(asked);
    ASSERT_EQ(query.moves().size(), 1);
    EXPECT_EQ(query.moves()[0].moveText(), QStringLiteral("1.e4"));
    EXPECT_EQ(server.queries().last().rawPath,
        QStringLiteral("/api/book/main/fen/rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR%20w%20KQkq%20-%200%201"));

    // The same position later in a game: from the cache, renumbered.
    ASSERT_TRUE(ask(query, startAtMove(12), &asked));
    EXPECT_FALSE(asked);
    ASSERT_EQ(query.moves().size(), 1);
    EXPECT_EQ(query.moves()[0].moveText(), QStringLiteral("12.e4"));

    // "No book moves" is an answer too, kept as such; any other text is none.
    const Board bare(QStringLiteral("8/8/8/4k3/8/8/8/3QK3 w - - 0 30"));
    ASSERT_TRUE(ask(query, bare, &asked));
    EXPECT_TRUE(asked);
    ASSERT_TRUE(ask(query, bare, &asked));
    EXPECT_FALSE(asked);
    EXPECT_TRUE(query.moves().isEmpty());
    EXPECT_FALSE(ask(query, Board(QStringLiteral("4k3/8/8/8/8/8/8/3QK3 w - - 0 30")), &asked));
    EXPECT_TRUE(asked);
}

TEST_F(BookQueryTest, WithoutASessionTheQuerySaysSoOnce)
{
    BookQuery query;
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    session->configure();
    const int before = queriesSent();
    QSignalSpy errors(&query, &BookQuery::error);
    QSignalSpy updated(&query, &BookQuery::updated);
    query.query(startAtMove(3));
    settle();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toString(), QStringLiteral("[Not connected]"));
    EXPECT_TRUE(updated.isEmpty());
    EXPECT_EQ(queriesSent(), before);
}

TEST_F(BookQueryTest, BookIdsTravelAsOnePercentEncodedSegment)
{
    BookQuery query;
    const QList<std::pair<const char *, const char *>> cases {
        {"Slash", "/api/book/a%2Fb/fen/"}, {"Percent", "/api/book/%2541%3F/fen/"}};
    for (const auto &[book, path] : cases) {
        query.setCurrentBook(QString::fromLatin1(book));
        ASSERT_TRUE(ask(query, startAtMove(4))) << book;
        EXPECT_TRUE(server.queries().last().rawPath.startsWith(QString::fromLatin1(path)))
            << server.queries().last().rawPath.toStdString();
    }
}

// A re-login that lists the books in another order keeps the current book, and the caches never
// hand one book's rows to another.
TEST_F(BookQueryTest, CachesAreKeyedByBookNotByPlaceInTheList)
{
    BookQuery query;
    const Board board(QStringLiteral("rnbqkb1r/pppppppp/5n2/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 2 2"));
    ASSERT_TRUE(ask(query, board));
    EXPECT_EQ(query.moves()[0].move().toAlgebraic(), QStringLiteral("e2e4"));

    // The server ends the session and lists its books in another order after the new log-in,
    // which the next query brings about.
    server.setServiceLines({QStringLiteral("book tag=a/b name=Slash"), QStringLiteral("book tag=main name=Main")});
    server.endSession();
    ASSERT_TRUE(ask(query, Board(QStringLiteral("rnbqkb1r/pppppppp/5n2/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 1 2"))));
    EXPECT_EQ(server.connects(), 2);
    EXPECT_EQ(query.bookNames(), (QStringList {"Slash", "Main"}));
    EXPECT_EQ(query.currentBook(), QStringLiteral("Main"));

    bool asked = true;
    ASSERT_TRUE(ask(query, board, &asked));
    EXPECT_FALSE(asked);
    EXPECT_EQ(query.moves()[0].move().toAlgebraic(), QStringLiteral("e2e4"));
    query.setCurrentBook(QStringLiteral("Slash"));
    ASSERT_TRUE(ask(query, board, &asked));
    EXPECT_TRUE(asked);
    EXPECT_EQ(query.moves()[0].move().toAlgebraic(), QStringLiteral("d2d4"));
}

// With a delay, positions that follow each other quickly are not all asked: only the last one
// goes out, once the delay has passed, and its answer is the one shown.
TEST_F(BookQueryTest, ADelayAsksOnlyTheLastOfQuickPositions)
{
    BookQuery query;
    query.setTimeout(50);
    const int before = queriesSent();
    QSignalSpy updated(&query, &BookQuery::updated);
    query.query(Board(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/2N5/PPPPPPPP/R1BQKBNR w KQkq - 3 7")));
    const Board last(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/5N2/PPPPPPPP/RNBQKB1R w KQkq - 3 7"));
    query.query(last);
    ASSERT_TRUE(processEventsUntil([&] { return !updated.isEmpty(); }, 2000));
    ASSERT_EQ(queriesSent(), before + 1);
    const QString asked = server.queries().last().path;
    EXPECT_TRUE(asked.contains(QLatin1String("/5N2/"))) << asked.toStdString();
    EXPECT_EQ(query.position().getKey(), last.getKey());
    ASSERT_EQ(query.moves().size(), 1);
    EXPECT_EQ(query.moves()[0].moveText(), QStringLiteral("7.e4"));
}
