/*
 * Tests the CTG reader, from the page index and the raw records up to the rows shown for a
 * position, on small books that the tests write to disk themselves. The tests of answers,
 * annotations, threading and descriptions share openingBook, while those of move bytes, slots and
 * page limits put together single records, index slots and bounds so that one byte or one slot
 * decides the outcome. In each test the files have to be written before the book or index is
 * opened. Signal spies are set up before the call they watch, because outside the thread test the
 * signals arrive during the call itself.
 */
#include "ctgbook.h"
#include "ctgindex.h"
#include "elo.h"
#include "openingtestsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace openingtest;

namespace {

const QString CtgStart = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
const QString AfterE4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1");
const QString AfterE4E5 = QStringLiteral("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2");
const QString AfterE4Nf6 = QStringLiteral("rnbqkb1r/pppppppp/5n2/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 1 2");
const QString AfterD4 = QStringLiteral("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1");

CtgWriter::Statistics rated(quint32 wins, quint32 losses, quint32 draws, quint32 ownRating, quint32 opponentRating)
{
    // Records hold rating sums, not averages, so the reader has to divide: 4 * 2400 = 9600 over 4
    // games gives 2400 again. The two game counts differ on purpose of the check: dividing by the
    // wrong one would give 4800.
    CtgWriter::Statistics result = statistics(wins, losses, draws);
    result.ratedGames = 4;
    result.ratingSum = 4 * ownRating;
    result.opponentRatedGames = 2;
    result.opponentRatingSum = 2 * opponentRating;
    return result;
}

// A raw move block: pairs of a move byte and an annotation byte.
QByteArray pairs(const QList<int> &bytes)
{
    QByteArray result;
    for (const int byte : bytes)
        result.append(char(byte));
    return result;
}

// A book of the start position, 1.e4 and 1.d4, with the replies 1...e5 and 1...Nf6.
TemporaryBook openingBook(QList<quint8> startAnnotations = {}, QList<quint8> replyAnnotations = {})
{
    // The statistics of an entry are those of the side to move there, in the order wins, losses,
    // draws, so the ones after 1.e4 are Black's. Entries with an empty move list are there for
    // their statistics, from which the row of the move leading to them is made. Annotations belong
    // to the moves by place in the list.
    return TemporaryBook({
        {CtgStart, {"e2e4", "d2d4", "g1f3"}, statistics(30, 20, 10), startAnnotations},
        {AfterE4, {"e7e5", "g8f6"}, rated(10, 20, 10, 2400, 2500), replyAnnotations},
        {AfterD4, {}, statistics(5, 5, 0), {}},
        {AfterE4E5, {}, rated(10, 20, 10, 2450, 2350), {}},
        {AfterE4Nf6, {}, statistics(1, 0, 0), {}},
    });
}

} // namespace

TEST(CtgBook, AnswersBothSidesFromTheChildrensStatistics)
{
    const TemporaryBook file = openingBook();
    CtgBook book;
    QSignalSpy finished(&book, &CtgBook::finished);
    book.open(file.path());
    ASSERT_TRUE(book.isOpen());
    EXPECT_EQ(book.gameCount(), 100u);

    // White's moves: the child 1.e4 stores Black's 10 wins, White's 20 and 10 draws. 1.Nf3 leads
    // nowhere in the book and gives no row.
    book.query(Board(CtgStart));
    EXPECT_EQ(finished.count(), 1);
    MoveDataList rows = book.moves();
    ASSERT_EQ(rowText(rows), QStringLiteral("1.e4 1.d4"));
    // The score counts a draw as half: (20 + 5) / 40 = 62.5 percent for White. The record's own
    // rating is Black's 2400 and its opponent rating White's 2500, so the average shown is 2500
    // and the performance is measured against 2400.
    const MoveData &e4 = rows.at(0);
    EXPECT_EQ(e4.move(), move(Board(CtgStart), "e2e4"));
    EXPECT_EQ(e4.result(WhiteWins), 20);
    EXPECT_EQ(e4.result(BlackWins), 10);
    EXPECT_EQ(e4.result(Draw), 10);
    EXPECT_DOUBLE_EQ(e4.percentage(), 62.5);
    EXPECT_EQ(e4.averageRating(), 2500); // the mover's ratings
    EXPECT_EQ(e4.ratingPerformance(), Elo::performance(2400, 62.5));
    EXPECT_NEAR(rows.totalPlayability(), 100.0, 1e-9);

    // Black's moves are stored mirrored and answered on the real board, with Black's score.
    book.query(Board(AfterE4));
    rows = book.moves();
    ASSERT_EQ(rowText(rows), QStringLiteral("1...e5 1...Nf6"));
    // The record after 1...e5 has White to move and scoring (10 + 5) / 40 = 37.5 percent. Black's
    // performance therefore uses 100 - 37.5 = 62.5 against White's average of 2450.
    const MoveData &e5 = rows.at(0);
    EXPECT_EQ(e5.move(), move(Board(AfterE4), "e7e5"));
    EXPECT_EQ(rows.at(1).move(), move(Board(AfterE4), "g8f6"));
    EXPECT_EQ(e5.result(WhiteWins), 10);
    EXPECT_EQ(e5.result(BlackWins), 20);
    EXPECT_EQ(e5.averageRating(), 2350);
    EXPECT_EQ(e5.ratingPerformance(), Elo::performance(2450, 100 - 37.5));

    // A position outside the book answers with nothing.
    book.query(Board(AfterE4E5));
    EXPECT_TRUE(book.moves().isEmpty());
    // One signal for each of the three queries: an empty answer is announced like any other.
    EXPECT_EQ(finished.count(), 3);
    EXPECT_TRUE(CtgBook::verify(file.path()));
}

TEST(CtgBook, Annotations)
{
    struct Case {
        quint8 annotation;
        const char *text;
    };
    // Plain annotations: 3 (!!) shows as !, 7 and above as nothing.
    const Case plain[] = {{1, "1.e4!"}, {2, "1.e4?"}, {3, "1.e4!"}, {5, "1.e4!?"}, {7, "1.e4"}};
    // Each case gets a book object of its own, so how one case's annotations are read cannot carry
    // over to the next.
    for (const Case &c : plain) {
        const TemporaryBook file = openingBook({c.annotation});
        CtgBook book;
        book.open(file.path());
        book.query(Board(CtgStart));
        EXPECT_EQ(book.moves().value(0).moveText(), QString::fromLatin1(c.text)) << int(c.annotation);
    }

    // Once a lookup has met an extended byte, the book reads every annotation that way: 0x41 is
    // ! with playability 5, 0x22 is ?, and a plain 2 becomes no mark at all.
    const TemporaryBook file = openingBook({0x41, 0x22}, {2});
    // The order of the queries matters. The reply is asked for first, while no extended byte has
    // been met, and its 2 shows as a question mark; the start position then brings in 0x41, and
    // the same 2 loses its mark.
    CtgBook book;
    book.open(file.path());
    book.query(Board(AfterE4));
    EXPECT_EQ(book.moves().value(0).moveText(), QStringLiteral("1...e5?"));
    book.query(Board(CtgStart));
    const MoveDataList rows = book.moves();
    EXPECT_EQ(rowText(rows), QStringLiteral("1.e4! 1.d4?"));
    EXPECT_DOUBLE_EQ(rows.at(0).playability(), 100.0); // 5 and 0, made to sum to 100
    book.query(Board(AfterE4));
    EXPECT_EQ(book.moves().value(0).moveText(), QStringLiteral("1...e5"));
    // Opening the file again returns the object to plain reading, so the 2 is a question mark once
    // more.
    book.open(file.path());
    book.query(Board(AfterE4));
    EXPECT_EQ(book.moves().value(0).moveText(), QStringLiteral("1...e5?"));

    // Checks the splitting of an extended byte without a book: normalize turns 0x41 into
    // playability 5 and NAG 1, the standard code for a good move.
    CtgBook::CtgMove extended {Move(), 0, 0x41};
    extended.normalize();
    EXPECT_EQ(extended.playability, 5);
    EXPECT_EQ(extended.nag(), 1);
}

TEST(CtgBook, MoveBytes)
{
    struct Case {
        const char *fen;
        QList<int> bytes;
        const char *moves;
        const char *logged;
    };
    // The bytes come in pairs, a move byte followed by annotation 0. Each case holds at most one
    // move that cannot be decoded, as the test expects exactly one log line for it; a valid move
    // beside it must still be returned. In the wrapping case the h file is 7 counted from 0, and
    // (7 + 7) % 8 = 6 is the g file.
    const Case cases[] = {
        // The king's double steps are castling, but only where castling exists.
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", {0x6B, 0, 0xF6, 0}, "e1g1 e1c1", ""},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", {0x6B, 0}, "", "illegal move e1g1 (code 107, piece 1, modifiers 2/0"},
        // Steps wrap around the board: h1 + 7 files is g1.
        {"4k3/8/8/8/8/8/8/4K2Q w - - 0 1", {0x8F, 0}, "h1g1", ""},
        // Pawns are counted in column order: a2 is P1, b2 P2, and there is no P3.
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", {0xEC, 0, 0x55, 0}, "a2a3", "incorrect square 255"},
        {"4k3/8/8/8/8/8/PP6/4K3 w - - 0 1", {0x02, 0, 0x62, 0}, "b2b4", "unknown piece 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        const Board canonical(QString::fromLatin1(c.fen));
        CtgWriter writer;
        writer.addRecord(canonical, pairs(c.bytes), statistics(1, 0, 0));
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/moves.ctg");
        ASSERT_TRUE(writer.write(path));
        CtgBook book;
        book.open(path);
        // Drops whatever was logged up to here, so that the lines counted below come from the
        // lookup and the decoding alone.
        takeLogLines();
        // readMoves is given only the board and no record, so the lookup has to come first and
        // succeed.
        ASSERT_TRUE(book.findPosition(canonical));
        const QList<CtgBook::CtgMove> moves = book.readMoves(canonical);
        QStringList texts;
        for (const CtgBook::CtgMove &m : moves) {
            texts.append(m.move.toAlgebraic());
            // Squares count from a1 = 0, which makes e1 4, c1 2 and g1 6. The comparison works
            // both ways: the king's double steps must be marked as castling, and the queen's move
            // from h1 to g1 must not be.
            EXPECT_EQ(m.move.isCastle(), m.move.from() == 4 && (m.move.to() == 6 || m.move.to() == 2));
        }
        EXPECT_EQ(texts.join(QLatin1Char(' ')), QString::fromLatin1(c.moves));
        const QStringList logged = takeLogLines();
        if (*c.logged) {
            ASSERT_EQ(logged.size(), 1);
            EXPECT_TRUE(logged.first().contains(QString::fromLatin1(c.logged))) << logged.first().toStdString();
            EXPECT_TRUE(logged.first().contains(QStringLiteral("Book: [Error] "))) << logged.first().toStdString();
        } else {
            EXPECT_TRUE(logged.isEmpty());
        }
    }
}

TEST(CtgBook, OpenErrors)
{
    using Damage = std::function<void(const QString &ctg, const QString &cto, const QString &ctb)>;
    // The damage function receives the paths of the book, the index and the bounds, in that order,
    // and spoils one of them after the intact book has been written.
    struct Case {
        const char *what;
        Damage damage;
        const char *message;
    };
    // The limits are missed narrowly where possible: 4095 bytes is one less than a page, and
    // cutting one byte off the index leaves its last entry incomplete. The two bad counts are
    // announced by an index file that is given no slots at all.
    const Case cases[] = {
        {"missing book", [](auto &ctg, auto &, auto &) { QFile::remove(ctg); }, "Book file is missing"},
        {"short book", [](auto &ctg, auto &, auto &) { QFile::resize(ctg, 4095); }, "Cannot open CTG book"},
        {"missing bounds", [](auto &, auto &, auto &ctb) { QFile::remove(ctb); }, "Cannot open CTG index"},
        {"missing index", [](auto &, auto &cto, auto &) { QFile::remove(cto); }, "Cannot open CTG index"},
        {"bounds in the wrong order", [](auto &, auto &, auto &ctb) { CtgWriter::writeBounds(ctb, 5, 4); },
            "Cannot open CTG index"},
        {"short bounds", [](auto &, auto &, auto &ctb) { QFile::resize(ctb, 11); }, "Cannot open CTG index"},
        {"too many entries", [](auto &, auto &cto, auto &) { CtgWriter::writeIndex(cto, {}, 0x8000001); },
            "Cannot open CTG index"},
        {"negative count", [](auto &, auto &cto, auto &) { CtgWriter::writeIndex(cto, {}, -17); },
            "Cannot open CTG index"},
        {"fewer entries than announced", [](auto &, auto &cto, auto &) { QFile::resize(cto, QFileInfo(cto).size() - 1); },
            "Cannot open CTG index"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new book for each case, because the damage is done to the files on disk.
        const TemporaryBook file = openingBook();
        c.damage(file.path(), CtgWriter::companion(file.path(), QStringLiteral("cto")),
            CtgWriter::companion(file.path(), QStringLiteral("ctb")));

        CtgBook book;
        QSignalSpy errors(&book, &CtgBook::error);
        QSignalSpy opened(&book, &CtgBook::opened);
        book.open(file.path());
        EXPECT_FALSE(book.isOpen());
        EXPECT_EQ(opened.count(), 0);
        ASSERT_EQ(errors.count(), 1);
        EXPECT_EQ(errors.at(0).at(0).toString(), QString::fromLatin1(c.message));
        // A query on the closed book answers with no moves, then repeats the error.
        QSignalSpy finished(&book, &CtgBook::finished);
        book.query(Board(CtgStart));
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(book.moves().isEmpty());
        // The spy has been counting since before open, so entry 0 is the error from opening and
        // entry 1 the one from the query.
        ASSERT_EQ(errors.count(), 2);
        EXPECT_EQ(errors.at(1).at(0).toString(), QString::fromLatin1(c.message));
        EXPECT_FALSE(CtgBook::verify(file.path()));
    }
}

TEST(CtgBook, SlotPathAndBounds)
{
    // The index is asked with the canonical board, the form in which records are stored and
    // hashed.
    const Board start = CtgBook::normalizedBoard(Board(CtgStart));
    const quint32 h = CtgIndex::hash(start);
    const QByteArray record = CtgWriter::record(start, {}, statistics(1, 0, 0));
    const QByteArray empty = CtgWriter::page({});
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/pageSlots.ctg");
    const QString cto = CtgWriter::companion(path, QStringLiteral("cto"));
    const QString ctb = CtgWriter::companion(path, QStringLiteral("ctb"));

    // Slots 0, 1 + (h & 1) and 3 + (h & 3) empty, 7 + (h & 7) naming index page 5: the record
    // is looked for in page 6 of the book, at byte 24,576.
    QList<qint32> pageSlots(16, -1);
    // The slot for a mask is the mask plus the hash bits under it. If the low three bits of h are
    // 101, the path is 0, 1 + 1 = 2, 3 + 1 = 4 and 7 + 5 = 12. The highest slot possible here is 7
    // + 7 = 14, which the 16 entries cover.
    pageSlots[7 + (h & 7)] = 5;
    ASSERT_TRUE(CtgWriter::writeBook(path, 1, {empty, empty, empty, empty, empty, CtgWriter::page({record})}));
    ASSERT_TRUE(CtgWriter::writeIndex(cto, pageSlots));
    ASSERT_TRUE(CtgWriter::writeBounds(ctb, 0, 1000));
    CtgIndex index(path);
    ASSERT_TRUE(index.open());
    // The index answers with its own page number, which leaves out the header page of the book
    // file.
    EXPECT_EQ(index.page(start), 5);
    EXPECT_TRUE(CtgBook::verify(path));

    // Nothing anywhere: the walk ends at the upper bound, or at the last mask.
    ASSERT_TRUE(CtgWriter::writeIndex(cto, QList<qint32>(16, -1)));
    // The same object is opened again after each rewrite so that it takes in the new files.
    ASSERT_TRUE(index.open());
    EXPECT_EQ(index.page(start), -1);
    // With the bound at its largest value it no longer stops the walk. Mask 31 already leads to
    // slot 31 or higher, beyond the 16 entries, and the answer must still be -1.
    ASSERT_TRUE(CtgWriter::writeBounds(ctb, 0, 0xFFFFFFFF));
    ASSERT_TRUE(index.open());
    EXPECT_EQ(index.page(start), -1);

    // Slots below the lower bound are skipped: with bound 3 the first two point at an empty page
    // and are never looked at.
    pageSlots = QList<qint32>(8, -1);
    // Slots 0 and 1 + (h & 1) are below 3 whatever the hash is, and 3 + (h & 3) never is. The
    // first two name index page 0, which is empty, and the third names page 1, which holds the
    // record.
    pageSlots[0] = 0;
    pageSlots[1 + (h & 1)] = 0;
    pageSlots[3 + (h & 3)] = 1;
    ASSERT_TRUE(CtgWriter::writeBook(path, 1, {empty, CtgWriter::page({record})}));
    ASSERT_TRUE(CtgWriter::writeIndex(cto, pageSlots));
    ASSERT_TRUE(CtgWriter::writeBounds(ctb, 3, 8));
    EXPECT_TRUE(CtgBook::verify(path));
    // Only the bounds change. Now slot 0 counts, the walk ends at the empty page, and verify fails
    // although the record is still in page 1.
    ASSERT_TRUE(CtgWriter::writeBounds(ctb, 0, 8));
    EXPECT_FALSE(CtgBook::verify(path));
}

TEST(CtgBook, RecordsStayInsideTheirPage)
{
    // Records chain by their move blocks' lengths: thirteen fillers bring the start position's
    // record near the page end, where a move block of one length still fits and one more does not.
    const Board start = CtgBook::normalizedBoard(Board(CtgStart));
    const Board other = CtgBook::normalizedBoard(Board(AfterD4));
    const int startSize = int(CtgBoard(start).encoded().size());
    // The fillers all hold another position, so the lookup has to step over thirteen records to
    // reach the start position. Their 240 move bytes make each one long while the length still
    // fits in one byte.
    const QList<QByteArray> records(13, CtgWriter::record(other, QByteArray(240, '\x01'), {}));
    const int offset = 4 + 13 * int(records.first().size());
    // Chosen so that offset + startSize + fitting + 33 is exactly 4096: the last record ends on
    // the last byte of the page.
    const int fitting = CtgWriter::PageSize - offset - startSize - 33;
    ASSERT_GT(fitting, 0);
    // Both fitting and fitting + 1 have to be storable in the single length byte, whose largest
    // value is 255.
    ASSERT_LT(fitting, 255);

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bounds.ctg");
    // One slot and the bounds 0 and 1 leave page 0 as the only place to look. Both rounds share
    // these two files; only the book is rewritten.
    ASSERT_TRUE(CtgWriter::writeIndex(CtgWriter::companion(path, QStringLiteral("cto")), {0}));
    ASSERT_TRUE(CtgWriter::writeBounds(CtgWriter::companion(path, QStringLiteral("ctb")), 0, 1));
    for (const int length : {fitting, fitting + 1}) {
        QByteArray last = CtgWriter::record(start, {}, statistics(1, 0, 0));
        // Only the length byte is changed and no moves are added. With fitting + 1 the record
        // claims one byte beyond the page, and the lookup must not find it.
        last[startSize] = char(length);
        QList<QByteArray> chain = records;
        chain.append(last);
        ASSERT_TRUE(CtgWriter::writeBook(path, 1, {CtgWriter::page(chain)}));
        CtgBook book;
        book.open(path);
        EXPECT_EQ(book.findPosition(start), length == fitting) << length;
    }
}

TEST(CtgBook, RunsInItsOwnThread)
{
    const TemporaryBook file = openingBook();
    QThread thread;
    thread.setObjectName(CtgBook::threadName());
    // Created without a parent, since Qt does not move an object that has one to another thread.
    auto *book = new CtgBook;
    book->moveToThread(&thread);
    thread.start();

    // The requests travel queued, in the order sent: a query sent before the open has finished
    // is answered from the open book.
    QObject requests;
    QStringList events;
    QString finishedIn;
    // The object requests lives in the test's thread, so these handlers are queued to it and
    // events is touched by that thread alone. They run only while the test processes events.
    QObject::connect(book, &CtgBook::opened, &requests, [&] { events.append(QStringLiteral("opened")); });
    QObject::connect(book, &CtgBook::error, &requests, [&](const QString &text) { events.append(text); });
    QObject::connect(book, &CtgBook::finished, &requests, [&] {
        events.append(QStringLiteral("finished: ") + rowText(book->moves()));
    });
    // A direct connection runs in the thread that emits the signal, so the name recorded here
    // shows where the query was answered.
    QObject::connect(book, &CtgBook::finished, book,
        [&] { finishedIn = QThread::currentThread()->objectName(); }, Qt::DirectConnection);
    // The methods are looked up by name when the program runs, so renaming one of them would not
    // be noticed by the compiler.
    QMetaObject::invokeMethod(book, "open", Qt::QueuedConnection, Q_ARG(QString, file.path()));
    QMetaObject::invokeMethod(book, "queryFen", Qt::QueuedConnection, Q_ARG(QString, AfterE4));
    ASSERT_TRUE(processEventsUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(events, (QStringList {QStringLiteral("opened"), QStringLiteral("finished: 1...e5 1...Nf6")}));
    EXPECT_EQ(finishedIn, QStringLiteral("TQPPro CtgBook"));
    EXPECT_EQ(book->description().games(), 100);

    events.clear();
    QMetaObject::invokeMethod(book, "open", Qt::QueuedConnection, Q_ARG(QString, file.folder() + "/none.ctg"));
    QMetaObject::invokeMethod(book, "queryFen", Qt::QueuedConnection, Q_ARG(QString, CtgStart));
    // Three events are due: the error from open, the empty answer that replaces the rows of the
    // earlier book, and the error repeated by the query.
    ASSERT_TRUE(processEventsUntil([&] { return events.size() == 3; }));
    EXPECT_EQ(events,
        (QStringList {QStringLiteral("Book file is missing"), QStringLiteral("finished: "),
            QStringLiteral("Book file is missing")}));

    // The thread has to have ended before the book is deleted from here, because until then it
    // could still be handling the book's events.
    thread.quit();
    thread.wait();
    delete book;
}

TEST(CtgBook, Description)
{
    const TemporaryBook file = openingBook();
    CtgBook book;
    book.open(file.path());
    const BookDescription description = book.description();
    EXPECT_EQ(description.name(), QStringLiteral("book"));
    EXPECT_EQ(description.id(), QStringLiteral("book"));
    EXPECT_EQ(description.type(), QStringLiteral("CTG book"));
    EXPECT_EQ(description.location(), QFileInfo(file.path()).canonicalFilePath());
    EXPECT_EQ(description.lastModified(), QDate::currentDate());
    EXPECT_EQ(description.games(), 100);
    QStringList labels;
    for (const auto &property : description.properties())
        labels.append(property.first);
    // The comparison fixes the order of the labels as well as their choice; a property without a
    // value, such as a version here, gets no label.
    EXPECT_EQ(labels, (QStringList {"Name", "Type", "Games", "Path", "Last modified"}));

    // An empty description lists nothing, although type() still falls back to a general name. Once
    // a name and a type are set, exactly those two are listed.
    EXPECT_TRUE(BookDescription().properties().isEmpty());
    EXPECT_EQ(BookDescription().type(), QStringLiteral("Book"));
    BookDescription named(QStringLiteral("Main"));
    named.setType(QStringLiteral("Online"));
    EXPECT_EQ(named.properties().size(), 2);
}
