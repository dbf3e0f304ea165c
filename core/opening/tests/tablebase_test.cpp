/*
 * Checks how the text of a tablebase answer turns into scores, a verdict with clickable moves and
 * a best line, and which positions get an answer at all. Most tests stay away from the network:
 * they build an answer from the board's own legal moves, put it straight into a query and read the
 * table the query holds. The words in these answers are made up to reach a wording, so they need
 * not be true of the position. The last test logs in to a loopback server and counts its queries,
 * which shows what is asked again and what is remembered.
 */
#include "tablebasequery.h"

#include "onlinetestsupport.h"

#include <configuration.h>
#include <moveformatter.h>
#include <services.h>

#include <QSignalSpy>

#include <gtest/gtest.h>

using onlinetest::SessionTest;

namespace {

// King and queen against king, with either side to move.
const QString KqkWhite = QStringLiteral("8/8/8/4k3/8/8/8/3QK3 w - - 0 60");
const QString KqkBlack = QStringLiteral("8/8/8/4k3/8/8/8/3QK3 b - - 0 60");
const QString KkqBlack = QStringLiteral("3qk3/8/8/8/8/8/8/4K3 b - - 0 60");

// A tablebase answer for the board: a first line, then one line per legal move with its word.
QString answer(const Board &board, const QStringList &words)
{
    // The first line names the position; the figure closing each move line is 10, 11, 12 and so
    // on. Words beyond the number of legal moves are dropped, so callers compare the move count
    // with their list.
    QStringList lines {QStringLiteral("moves ") + board.toFen()};
    int i = 0;
    for (const Move &move : board.moveList()) {
        if (i == words.size())
            break;
        lines << QStringLiteral("%1 %2 %3 %4").arg(move.toAlgebraic(), board.moveToSan(move), words[i], QString::number(10 + i));
        ++i;
    }
    return lines.join(QLatin1Char('\n'));
}

// Replaces what the query held before. The returned table belongs to the query, so links must be
// read before the next fill and while the query lives.
Tablebase *filled(TablebaseQuery &query, const QString &fen, const QStringList &words)
{
    const Board board(fen);
    query.setTablebaseContent(answer(board, words), board);
    return query.tablebase();
}

} // namespace

TEST(Tablebase, MoveLinesGiveScoresFromWhitesSide)
{
    struct Case
    {
        // A reference, so a row must name one of the constants above; a temporary string would be
        // gone before the loop reads it.
        const QString &fen;
        const char *line;
        bool accepted;
        int score;
        const char *text;
    };
    // The word speaks for the side to move, the score for White: Win 12 with Black to move gives
    // -12, and Loss 9 with Black to move gives 9. An unknown word still makes a row, while an
    // illegal move (e1e3, two squares for a king) or an empty line is refused.
    const QList<Case> cases {
        {KqkWhite, "d1d4 Qd4+ Win 12", true, 12, "White wins in 12 moves"},
        {KqkBlack, "e5e4 Ke4 Win 12", true, -12, "Black wins in 12 moves"},
        {KqkWhite, "d1d5 Qd5+ Loss 7", true, -7, "Black wins in 7 moves"},
        {KqkBlack, "e5e6 Ke6 Loss 9", true, 9, "White wins in 9 moves"},
        {KqkWhite, "e1e2 Ke2 Draw 0", true, 0, "Draw"},
        {KqkWhite, "e1f2 Kf2 Maybe 3", true, Tablebase::UnknownScore, "Unknown result"},
        {KqkWhite, "e1e3 Ke3 Win 4", false, 0, ""},
        {KqkWhite, "", false, 0, ""},
    };
    for (const Case &c : cases) {
        Tablebase tablebase;
        tablebase.setPosition(Board(c.fen));
        EXPECT_EQ(tablebase.parseLine(QString::fromLatin1(c.line)), c.accepted) << c.line;
        if (!c.accepted) {
            EXPECT_TRUE(tablebase.isEmpty());
            continue;
        }
        EXPECT_EQ(tablebase.score(0), c.score) << c.line;
        EXPECT_EQ(tablebase.moveEvaluation(0), QString::fromLatin1(c.text)) << c.line;
        // Only one line was parsed, so index 1 lies past the end and must give 0.
        EXPECT_EQ(tablebase.score(1), 0);
    }
}

TEST(Tablebase, TheVerdictNamesTheMovesThatKeepTheResult)
{
    TablebaseQuery query;
    // The first word sets the result to keep. Two of the four moves share it, so both are named.
    Tablebase *tb = filled(query, KqkWhite, {"Win", "Win", "Draw", "Draw"});
    const QString link0 = tb->moveLink(0, Tablebase::NumberedSan);
    const Move first = tb->move(0);
    EXPECT_TRUE(link0.startsWith(QStringLiteral("<a href=\"egtb:%1\">").arg(first.toAlgebraic()))) << link0.toStdString();
    // The 60 is the move number at the end of the FEN.
    EXPECT_TRUE(link0.contains(QStringLiteral("60."))) << link0.toStdString();
    EXPECT_EQ(tb->evaluation(),
        QStringLiteral("White wins after %1 and %2").arg(link0, tb->moveLink(1, Tablebase::NumberedSan)));
    EXPECT_EQ(query.bestMove(), first);
    EXPECT_EQ(tb->bestResult(), WhiteWins);

    struct Case
    {
        const QString &fen;
        QStringList words;
        // A function, since the expected links can only be made once the table is filled for its
        // row.
        std::function<QString(Tablebase *)> expected;
    };
    const QList<Case> cases {
        {KqkWhite, {"Win", "Win", "Win"}, [](Tablebase *) { return QStringLiteral("White wins after any move"); }},
        {KqkBlack, {"Win", "Win"}, [](Tablebase *) { return QStringLiteral("Black wins after any move"); }},
        {KqkWhite, {"Draw", "Draw"}, [](Tablebase *) { return QStringLiteral("Draw after any move"); }},
        {KqkWhite, {"Win", "Draw"},
            [](Tablebase *t) { return QStringLiteral("White wins after ") + t->moveLink(0, Tablebase::NumberedSan); }},
        {KqkBlack, {"Draw", "Loss"},
            [](Tablebase *t) { return QStringLiteral("Draw after ") + t->moveLink(0, Tablebase::NumberedSan); }},
        {KqkWhite, {"Win", "Win", "Win", "Draw"},
            [](Tablebase *t) {
                return QStringLiteral("White wins after %1 and %2")
                    .arg(t->sanMoves(0, 2), t->moveLink(2, Tablebase::NumberedSan));
            }},
        {KqkWhite, {"Draw", "Draw", "Draw", "Draw", "Draw", "Loss"},
            [](Tablebase *t) {
                return QStringLiteral("Draw after any move except ") + t->moveLink(5, Tablebase::NumberedSan);
            }},
        {KkqBlack, {"Win", "Win", "Win", "Win", "Win", "Draw", "Draw"},
            [](Tablebase *t) { return QStringLiteral("Black wins after %1 and 3 other moves").arg(t->sanMoves(0, 2)); }},
        // An unknown first result takes the draw wording.
        {KqkWhite, {"Unknown", "Win"},
            [](Tablebase *t) { return QStringLiteral("Draw after ") + t->moveLink(0, Tablebase::NumberedSan); }},
    };
    for (const Case &c : cases) {
        Tablebase *t = filled(query, c.fen, c.words);
        // The query is reused for every row, so this also shows that no moves of the row before
        // are left over.
        ASSERT_EQ(t->moveCount(), c.words.size());
        EXPECT_EQ(t->evaluation(), c.expected(t)) << c.words.join(' ').toStdString();
    }
    // The plain links after the first carry no move number.
    Tablebase *t = filled(query, KqkWhite, {"Win", "Win", "Win"});
    EXPECT_EQ(t->sanMoves(0, 2), t->moveLink(0, Tablebase::NumberedSan) + ", " + t->moveLink(1, Tablebase::PlainSan));
    EXPECT_FALSE(t->moveLink(1, Tablebase::PlainSan).contains(QStringLiteral("60.")));
}

// The links follow the piece notation of the notation panel, and a change of it once configured.
TEST(Tablebase, LinksFollowThePieceNotationOnceConfigured)
{
    AbstractConfiguration *settings = Services::configuration();
    // The setting is shared by the whole test program, so it is put back at the end.
    const QVariant saved = settings->value(Configuration::advancedPieceFormat);
    settings->setValue(Configuration::advancedPieceFormat, StandardFormat);
    TablebaseQuery query;
    Tablebase *tablebase = query.tablebase();
    tablebase->setPosition(Board(KqkWhite));
    ASSERT_TRUE(tablebase->parseLine(QStringLiteral("d1d4 Qd4+ Win 12")));
    const QString letters = tablebase->moveLink(0, Tablebase::PlainSan);
    EXPECT_EQ(letters, QStringLiteral("<a href=\"egtb:d1d4\">Qd4+</a>"));

    settings->setValue(Configuration::advancedPieceFormat, UnicodeFormat);
    // Storing the setting alone changes nothing; the table takes up the new notation when its
    // query is configured.
    EXPECT_EQ(tablebase->moveLink(0, Tablebase::PlainSan), letters);
    query.configure();
    const QString figurine = tablebase->moveLink(0, Tablebase::PlainSan);
    // U+2655 is the white queen figurine. The next check looks for the letter right after the
    // tag's end, where the link text begins.
    EXPECT_TRUE(figurine.contains(QChar(0x2655))) << figurine.toStdString();
    EXPECT_FALSE(figurine.contains(QStringLiteral(">Q"))) << figurine.toStdString();
    settings->setValue(Configuration::advancedPieceFormat, saved);
}

TEST(Tablebase, OnlyThreeToSixPiecesAndAtMostFourASideAreAsked)
{
    // Counted with kings: 2 pieces are too few, 3 and 5 (three against two) are fine, and 7 are
    // too many. The last board has only 6 but five of them are White's, so the limit per side
    // refuses it.
    const QList<std::pair<const char *, bool>> cases {{"8/8/8/4k3/8/8/8/4K3 w - - 0 1", false},
        {"8/8/8/4k3/8/8/8/3QK3 w - - 0 1", true}, {"8/p7/8/4k3/8/8/P7/3QK3 w - - 0 1", true},
        {"8/pp6/8/4k3/8/8/PP6/3QK3 w - - 0 1", false}, {"8/8/8/4k3/8/8/PPP5/3QK3 w - - 0 1", false}};
    for (const auto &[fen, supported] : cases) {
        const Board board(QString::fromLatin1(fen));
        EXPECT_EQ(TablebaseQuery::isSupported(board), supported) << fen;
        TablebaseQuery query;
        if (!supported) {
            // An unsupported board is settled at once: true, with an empty table.
            EXPECT_TRUE(query.queryLocal(board)) << fen;
            EXPECT_TRUE(query.tablebase()->isEmpty());
        }
    }
}

TEST(Tablebase, TheBestLineStopsAtTheFirstWordThatIsNoLegalMove)
{
    const Board board(KqkWhite);
    // The fourth word would be legal after the second, so a count of 2 shows that reading stops at
    // e1e3 and does not skip it.
    const QList<Move> moves = TablebaseLineQuery::stringToMoves(QStringLiteral("d1d4 e5e6 e1e3 d4d5"), board);
    ASSERT_EQ(moves.size(), 2);
    EXPECT_EQ(moves[1].toAlgebraic(), QStringLiteral("e5e6"));
    // The double blank makes an empty word, which ends the line after d1d4.
    EXPECT_EQ(TablebaseLineQuery::stringToMoves(QStringLiteral("d1d4  e5e6"), board).size(), 1);
    EXPECT_TRUE(TablebaseLineQuery::stringToMoves(QString(), board).isEmpty());
}

TEST_F(SessionTest, TablebaseAnswersComeOnceAndNotFoundIsNone)
{
    ASSERT_TRUE(logIn());
    const Board found(QStringLiteral("8/8/8/3k4/8/8/8/2Q1K3 w - - 0 70"));
    const Board missing(QStringLiteral("8/8/8/3k4/8/8/8/1Q2K3 w - - 0 70"));
    server.setAnswerHandler([&](const LoopbackServiceServer::Query &q) {
        // Line requests are told apart first, as they name the same position as the move request
        // and would otherwise get the table of moves.
        if (q.path.startsWith(QLatin1String("/api/tbs/line/")))
            return QStringLiteral("c1c4 d5e5 e1e2");
        if (q.path.contains(QLatin1String("1Q2K3")))
            return QStringLiteral("Position not found");
        return answer(found, {"Win", "Win", "Draw"});
    });
    TablebaseQuery query;
    QSignalSpy updated(&query, &TablebaseQuery::updated);
    // The spy counts from its creation, so each round must add exactly one signal, although the
    // second sends no request.
    for (int round = 0; round < 2; ++round) {
        query.query(found);
        ASSERT_TRUE(processEventsUntil([&] { return updated.size() == round + 1; }));
        EXPECT_EQ(query.tablebase()->moveCount(), 3);
        EXPECT_TRUE(query.evaluation().startsWith(QStringLiteral("White wins after")));
    }
    EXPECT_EQ(server.queryPaths(), QStringList {"/api/tbs/moves/fen/8/8/8/3k4/8/8/8/2Q1K3 w - - 0 70"});

    for (int round = 0; round < 2; ++round) {
        query.query(missing);
        // No update is signalled for a missing position, so the wait is on the server's count: one
        // earlier query plus one per round, as this answer is not remembered. Settling then gives
        // a wrong signal time to show up.
        ASSERT_TRUE(processEventsUntil([&] { return server.queries().size() == 2 + round; }));
        settle();
        EXPECT_EQ(updated.size(), 2);
        // The three moves of the position found before must be gone.
        EXPECT_TRUE(query.tablebase()->isEmpty());
    }

    TablebaseLineQuery line;
    QSignalSpy lineUpdated(&line, &TablebaseLineQuery::updated);
    for (int round = 0; round < 2; ++round) {
        line.query(found);
        ASSERT_TRUE(processEventsUntil([&] { return lineUpdated.size() == round + 1; }));
        EXPECT_EQ(line.moves().size(), 3);
    }
    // One query for the found moves, two for the missing position and one for the line, whose
    // second round is answered from memory.
    EXPECT_EQ(server.queries().size(), 4);
    EXPECT_EQ(server.queryPaths().last(), QStringLiteral("/api/tbs/line/fen/8/8/8/3k4/8/8/8/2Q1K3 w - - 0 70"));
}
