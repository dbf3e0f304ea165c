// The book list: its keys and labels, CTG books opened in their thread, online books arriving
// and leaving, and the local book answered by our helper.
#include "bookinterface.h"

#include "helperrequest.h"
#include "onlinetestsupport.h"
#include "torvexhelper.h"

#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace openingtest;

namespace {

const QString Start = QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

// A CTG book of the start position with one book move (its child stored too), written as
// "book.ctg" into a folder below `parent`; returns the ctg path.
QString writeBook(const QString &parent, const QString &folder, const char *coordinates)
{
    const Board start(Start);
    CtgWriter writer;
    writer.setGameCount(10);
    const Move move = openingtest::move(start, coordinates);
    writer.addPosition(start, {move}, statistics(5, 3, 2));
    writer.addPosition(start.after(move), {}, statistics(3, 5, 2));
    const QString path = parent + QLatin1Char('/') + folder + QStringLiteral("/book.ctg");
    EXPECT_TRUE(QDir().mkpath(parent + QLatin1Char('/') + folder));
    EXPECT_TRUE(writer.write(path));
    return path;
}

// Sets "Book/filenames" for one test.
class BookFiles
{
public:
    explicit BookFiles(const QStringList &paths)
    {
        Services::configuration()->setValue(Configuration::bookFilenames, paths);
    }
    ~BookFiles() { Services::configuration()->resetValue(Configuration::bookFilenames); }
};

// The answers of an interface, in order.
struct Answers
{
    explicit Answers(BookInterface &books)
    {
        QObject::connect(&books, &BookInterface::moves, &books, [this](const MoveDataList &rows) { moves.append(rowText(rows)); });
        QObject::connect(&books, &BookInterface::error, &books, [this](const QString &text) { errors.append(text); });
    }
    bool waitForMoves(qsizetype count) { return processEventsUntil([&] { return moves.size() >= count; }); }

    QStringList moves;
    QStringList errors;
};

} // namespace

TEST(BookList, KeysLabelsAndSelection)
{
    const BookFiles files({QStringLiteral("/books/Main.ctg"), QStringLiteral("/books/x:y/Open.2.ctg")});
    BookInterface books;
    EXPECT_EQ(books.keys(),
        (QStringList {QStringLiteral("local:Local book"), QStringLiteral("ctg:/books/Main.ctg"),
            QStringLiteral("ctg:/books/x:y/Open.2.ctg")}));
    EXPECT_EQ(books.currentIndex(), 0);
    EXPECT_EQ(books.currentKey(), BookInterface::localKey());
    EXPECT_EQ(books.labels(), (QStringList {QStringLiteral("Local book"), QStringLiteral("Main"), QStringLiteral("Open.2")}));
    EXPECT_EQ(books.fullLabel(0), QStringLiteral("Local book"));
    EXPECT_EQ(books.fullLabel(2), QStringLiteral("CTG book: Open.2"));
    EXPECT_EQ(books.type(1), BookInterface::CtgType);
    EXPECT_EQ(books.type(3), BookInterface::UnknownType);
    EXPECT_EQ(books.fullLabel(3), QString());

    const BookDescription local = books.aboutCurrent();
    EXPECT_EQ(local.name(), QStringLiteral("Local"));
    EXPECT_EQ(local.type(), QStringLiteral("Book"));

    // An index outside the list changes nothing; an unknown key selects the local book.
    EXPECT_FALSE(books.select(3));
    EXPECT_FALSE(books.select(-1));
    EXPECT_EQ(books.currentIndex(), 0);
    QSignalSpy requested(&books, &BookInterface::ctgBookRequested);
    EXPECT_TRUE(books.setCurrentKey(QStringLiteral("ctg:/books/x:y/Open.2.ctg")));
    EXPECT_EQ(books.currentIndex(), 2);
    ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), QStringLiteral("/books/x:y/Open.2.ctg"));
    EXPECT_TRUE(books.setCurrentKey(QStringLiteral("online:Gone")));
    EXPECT_EQ(books.currentIndex(), 0);
}

TEST(BookList, CtgBooksAnswerInTheirThreadOnceOpen)
{
    QTemporaryDir dir;
    const QString first = writeBook(dir.path(), QStringLiteral("with:colon"), "e2e4");
    const QString second = writeBook(dir.path(), QStringLiteral("second"), "d2d4");
    const BookFiles files({first, second, dir.path() + QStringLiteral("/missing.ctg")});
    BookInterface books;
    Answers answers(books);

    // The query goes out right after the selection, before the book has opened.
    ASSERT_TRUE(books.select(1));
    books.query(Board(Start));
    ASSERT_TRUE(answers.waitForMoves(1));
    EXPECT_EQ(answers.moves.first(), QStringLiteral("1.e4"));
    const QThread *thread = books.findChild<QThread *>();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->objectName(), QStringLiteral("TQPPro CtgBook"));
    EXPECT_EQ(books.aboutCurrent().name(), QStringLiteral("book"));
    EXPECT_EQ(books.aboutCurrent().games(), 10);

    // Another book: once it is open, the last position is asked again without a new query.
    ASSERT_TRUE(books.select(2));
    ASSERT_TRUE(processEventsUntil([&] { return answers.moves.last() == QStringLiteral("1.d4"); }));
    EXPECT_EQ(books.findChildren<QThread *>().size(), 1);

    // A missing book reaches the owner as an error and stays selected.
    ASSERT_TRUE(books.select(3));
    books.query(Board(Start));
    ASSERT_TRUE(processEventsUntil([&] { return answers.errors.size() >= 2; }));
    EXPECT_EQ(answers.errors.first(), QStringLiteral("Book file is missing"));
    EXPECT_EQ(books.currentIndex(), 3);
    EXPECT_TRUE(answers.moves.last().isEmpty());

    // A late CTG answer after the choice moved to another source is not shown. A call through
    // the book's thread and back arrives after the answer: then it has been dropped.
    const qsizetype shown = answers.moves.size();
    ASSERT_TRUE(books.select(1));
    books.query(Board(Start));
    books.select(0);
    auto *probe = new QObject;
    probe->moveToThread(const_cast<QThread *>(thread));
    bool roundTrip = false;
    QObject context;
    QMetaObject::invokeMethod(probe, [&] {
        QMetaObject::invokeMethod(&context, [&] { roundTrip = true; }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    ASSERT_TRUE(processEventsUntil([&] { return roundTrip; }));
    EXPECT_EQ(answers.moves.size(), shown);
    probe->deleteLater();
}

namespace {

class OnlineBookListTest : public onlinetest::SessionTest
{
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        server.setServiceLines(
            {QStringLiteral("book tag=main name=Main version=2500"), QStringLiteral("book tag=wide name=Wide")});
        server.setAnswerHandler([](const LoopbackServiceServer::Query &) {
            return QStringLiteral("e2e4 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=60%");
        });
    }
};

} // namespace

TEST_F(OnlineBookListTest, OnlineBooksArriveAndLeaveAroundTheCurrentEntry)
{
    QTemporaryDir dir;
    const QString path = writeBook(dir.path(), QStringLiteral("ctg"), "e2e4");
    const BookFiles files({path});
    BookInterface books;
    ASSERT_EQ(books.size(), 2);
    ASSERT_TRUE(books.select(1));

    // The online list arrives: the CTG entry stays current at its new place.
    QSignalSpy updated(&books, &BookInterface::listUpdated);
    ASSERT_TRUE(logIn());
    ASSERT_TRUE(processEventsUntil([&] { return books.size() == 4; }));
    EXPECT_EQ(books.keys(),
        (QStringList {BookInterface::localKey(), QStringLiteral("online:Main"), QStringLiteral("online:Wide"),
            QStringLiteral("ctg:") + path}));
    EXPECT_EQ(books.currentIndex(), 3);
    EXPECT_GE(updated.size(), 1);
    EXPECT_EQ(books.fullLabel(1), QStringLiteral("Online book: Main"));

    // An online book answers through the session.
    Answers answers(books);
    ASSERT_TRUE(books.setCurrentKey(QStringLiteral("online:Wide")));
    EXPECT_EQ(books.aboutCurrent().id(), QStringLiteral("wide"));
    books.query(Board(Start));
    ASSERT_TRUE(answers.waitForMoves(1));
    EXPECT_EQ(answers.moves.first(), QStringLiteral("1.e4"));

    // The list empties when the session goes: the current entry is gone, the local book is current.
    Services::configuration()->setValue(Configuration::advancedOnlineInformation, false);
    session->configure();
    EXPECT_EQ(books.size(), 2);
    EXPECT_EQ(books.currentIndex(), 0);
}

TEST(BookList, TheLocalBookIsAnsweredByTheHelper)
{
    // Our helper with a home of its own; the shipped book lies beside it in the build.
    QTemporaryDir home;
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Documents/TORVEX Zerez")));
    const QString bin = QString::fromStdString(testpaths::binDir());
    const QByteArray savedHome = qgetenv("TORVEX_TEST_HOME");
    const QByteArray savedPreload = qgetenv("LD_PRELOAD");
    const QByteArray savedAsan = qgetenv("ASAN_OPTIONS");
    qputenv("TORVEX_TEST_HOME", QFile::encodeName(home.path()));
    qputenv("LD_PRELOAD", QFile::encodeName(bin + QStringLiteral("/libtorvex-testhome.so")));
    // A sanitizer build of the helper must accept the preloaded library.
    qputenv("ASAN_OPTIONS", savedAsan + (savedAsan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
    Services::add(new TorvexHelper(nullptr, TorvexHelper::PositionRequests, bin + QStringLiteral("/torvex-qn2")));
    const auto restore = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    restore("TORVEX_TEST_HOME", savedHome);
    restore("LD_PRELOAD", savedPreload);
    restore("ASAN_OPTIONS", savedAsan);

    {
        BookInterface books;
        Answers answers(books);
        books.query(Board(Start));
        ASSERT_TRUE(processEventsUntil([&] { return !answers.moves.isEmpty(); }, 60000));
        EXPECT_FALSE(answers.moves.first().isEmpty());
    }
    Services::add(static_cast<TorvexHelper *>(nullptr));
}
