// Searches and opening trees on threads of the global pool while the database's own thread
// writes: games appended (the in-memory signatures and columns grow) and flagged deleted,
// replaced by themselves (their main lines written anew at the end of the buffer, which is packed
// now and then), their event, site and date set to what they hold, players merged into names
// that the searched text also matches, and the appended games truncated again. None of the
// writes changes what a search of the first games finds, so every answer given meanwhile must be
// the one given before the writes and after them. Run under the thread sanitizer
// (SANITIZE=thread ./dev.sh build), this shows that no pass reads what a write changes under it.
#include <searchtestsupport.h>

#include <indexlinegames.h>
#include <openingindexfile.h>
#include <openingtree.h>
#include <quicksearch.h>

#include <game.h>
#include <log.h>
#include <paths.h>
#include <services.h>
#include <sqldatabase.h>
#include <taglist.h>
#include <test_paths.h>

#include <QThreadPool>

#include <condition_variable>
#include <map>
#include <mutex>

using namespace searchtest;

namespace {

constexpr int Games = 400;

Board positionAfter(const QString &line)
{
    Board board = Board::p_standardBoard;
    for (const QString &san : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        board.doMove(board.parseMove(san));
    return board;
}

// What one search or tree answers, comparable as text.
using Answers = std::map<QString, QString>;

QString listed(const QList<int> &games)
{
    QStringList numbers;
    for (const int game : games)
        numbers.append(QString::number(game));
    return numbers.join(QLatin1Char(','));
}

// The positions the trees and the position searches look at: reached by many of the games
// (they open along the index's lines), by few, and the start.
QList<Board> positions()
{
    return {Board::p_standardBoard, positionAfter(QStringLiteral("e4")), positionAfter(QStringLiteral("e4 c5")),
        positionAfter(QStringLiteral("d4 Nf6 c4 e6")), positionAfter(QStringLiteral("e4 e5 Nf3 Nc6 Bb5"))};
}

QStringList searchTexts()
{
    QStringList texts;
    for (const Board &board : positions()) {
        const QString fen = board.toFen();
        texts << QStringLiteral("position:\"%1\"").arg(fen) << QStringLiteral("pawns:\"fen=%1\"").arg(fen);
    }
    // Variations are read from the rows.
    texts << QStringLiteral("positionvar:\"%1\"").arg(positions().at(2).toFen());
    texts << QStringLiteral("material:\"Q2R2B2N8P v q2r2b2n8p\"") << QStringLiteral("material:\"R2B5P v r2b5p\"")
          << QStringLiteral("White:\"Player 5\"") << QStringLiteral("Black:\"Player 1\" Result:1-0")
          << QStringLiteral("Player:\"Player 5\" ignorecolor") << QStringLiteral("Event:\"Index lines\" Site:Here")
          << QStringLiteral("Date:1990-1999") << QStringLiteral("Year:2000-2005 Elo:2200-2600")
          << QStringLiteral("Round:7") << QStringLiteral("Result:1/2-1/2");
    return texts;
}

// Every search text and every tree position over the set, once each.
Answers answersOf(const GameSet &set)
{
    Answers answers;
    for (const QString &text : searchTexts()) {
        QuickSearch search;
        search.setQuery(text);
        const GameSet found = search.execute(set, WithinSet);
        answers[text] = search.error().isEmpty() ? listed(sorted(found)) : QStringLiteral("error: ") + search.error();
    }
    OpeningTree tree(set);
    tree.setSearchScope(OpeningTree::FilterGames);
    for (const Board &board : positions()) {
        tree.setPosition(tree.prepareNewSearch(), board);
        QString rows;
        for (const MoveData &row : tree.moves())
            rows += row.moveText() + QLatin1Char('=') + QString::number(row.games()) + QLatin1Char(' ');
        answers[QStringLiteral("tree ") + board.toFen()] = rows + QLatin1Char('|') + listed(sorted(tree.games()));
    }
    return answers;
}

// Readers on the global pool. A standard mutex starts them and takes their answers, so that the
// thread sanitizer sees both hand-overs (it cannot see into Qt's thread pool).
class Readers
{
public:
    // Runs answersOf(set) in each of `count` threads until stop(), at least `rounds` times each.
    Readers(const GameSet &set, int count, int rounds)
        : m_running(count)
    {
        for (int reader = 0; reader < count; ++reader) {
            QThreadPool::globalInstance()->start([this, set, rounds] {
                {
                    std::unique_lock lock(m_mutex);
                    m_changed.wait(lock, [this] { return m_started; });
                }
                for (int round = 0;; ++round) {
                    {
                        const std::lock_guard lock(m_mutex);
                        if (m_stopped && round >= rounds)
                            break;
                    }
                    const Answers answers = answersOf(set);
                    const std::lock_guard lock(m_mutex);
                    m_answers.push_back(answers);
                    ++m_rounds;
                    m_changed.notify_all();
                }
                const std::lock_guard lock(m_mutex);
                --m_running;
                m_changed.notify_all();
            });
        }
    }
    void start()
    {
        const std::lock_guard lock(m_mutex);
        m_started = true;
        m_changed.notify_all();
    }
    int rounds()
    {
        const std::lock_guard lock(m_mutex);
        return m_rounds;
    }
    // Stops the readers after their rounds and returns every answer they gave; false when they
    // did not end in time.
    bool stop(std::vector<Answers> &answers)
    {
        std::unique_lock lock(m_mutex);
        m_stopped = true;
        const bool ended = m_changed.wait_for(lock, std::chrono::minutes(5), [this] { return m_running == 0; });
        answers = m_answers;
        return ended;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_stopped = false;
    int m_running;
    int m_rounds = 0;
    std::vector<Answers> m_answers;
};

class ReadingWhileWriting : public SearchTest
{
protected:
    void SetUp() override
    {
        Board::initialize();
        // The shipped index, so that the games carry opening numbers that the searches and the
        // trees decide by.
        Paths::setDataRoot(Paths::dataRootFor(QString::fromStdString(testpaths::binDir())));
        ASSERT_TRUE(OpeningIndexFile::install());
    }
};

} // namespace

TEST_F(ReadingWhileWriting, SearchesAndTreesAnswerAsBeforeWhileGamesAreWritten)
{
    const QString pgn = path(QStringLiteral("lines.pgn"));
    ASSERT_TRUE(indexlinegames::writePgn(indexlinegames::generate(OpeningIndex::data(), Games, 74), pgn));
    const auto database = importFile(pgn);
    ASSERT_EQ(database->size(), Games);
    // Nothing here must survive a crash: commits without a sync keep the writes quick.
    database->connection().database()->exec(QStringLiteral("PRAGMA synchronous=off"));
    QList<int> first;
    for (int game = 1; game <= Games; ++game)
        first.append(game);
    const GameSet set(database.get(), first);
    const Answers before = answersOf(set);
    for (const auto &[what, answer] : before)
        ASSERT_FALSE(answer.startsWith(QLatin1String("error"))) << qPrintable(what) << ' ' << qPrintable(answer);
    ASSERT_FALSE(before.at(QStringLiteral("White:\"Player 5\"")).isEmpty());
    ASSERT_FALSE(before.at(QStringLiteral("position:\"%1\"").arg(positionAfter(QStringLiteral("e4 c5")).toFen())).isEmpty());

    QList<Game> copies;
    for (int game = 1; game <= 12; ++game)
        copies.append(database->game(game));
    // Every game of one year, whose date a tag edit writes again.
    const int year = database->signature(1).year();
    QList<int> ofYear;
    for (int game = 1; game <= Games; ++game) {
        if (database->signature(game).year() == year)
            ofYear.append(game);
    }
    TagList tags;
    tags.setValue(TagEvent, QStringLiteral("Index lines"));
    tags.setValue(TagSite, QStringLiteral("Here"));
    tags.setValue(TagDate, QStringLiteral("%1.??.??").arg(year));

    // The lines the readers would log share their texts across threads, and Qt's own library
    // counts the references where the thread sanitizer cannot see: they log nowhere.
    Services::add(static_cast<AbstractLog *>(new NullLog));
    Readers readers(set, 3, 2);
    readers.start();
    // Each cycle appends, replaces, merges and edits; the readers' rounds overlap the cycles.
    bool written = true;
    for (int cycle = 0; written && (cycle < 24 || readers.rounds() < 6); ++cycle) {
        for (const Game &copy : std::as_const(copies))
            written = written && database->appendGame(copy);
        // A flag on an appended game, which the reads of rows copy.
        written = written && database->toggleDeleted(int(database->size()), true);
        for (int game = 1 + cycle % 16; game <= Games; game += 16)
            written = written && database->replace(game, database->game(game));
        // "Player 5x" into "Player 5" and "Player 1x" into "Player 1": a text that finds the one
        // finds the other.
        if (cycle < 10) {
            written = written && database->renamePlayer(QStringLiteral("Player 5%1").arg(cycle), QStringLiteral("Player 5"))
                && database->renamePlayer(QStringLiteral("Player 1%1").arg(cycle), QStringLiteral("Player 1"));
        }
        written = written && database->updateStandardTags(GameSet(database.get(), ofYear), tags);
        if (cycle % 4 == 3)
            database->truncate(Games + 10);
    }
    std::vector<Answers> during;
    ASSERT_TRUE(readers.stop(during));
    ASSERT_TRUE(written);
    EXPECT_GE(during.size(), 6u);

    for (const Answers &answers : during) {
        for (const auto &[what, answer] : answers)
            EXPECT_EQ(answer, before.at(what)) << qPrintable(what);
    }
    const Answers after = answersOf(set);
    for (const auto &[what, answer] : after)
        EXPECT_EQ(answer, before.at(what)) << qPrintable(what);
}
