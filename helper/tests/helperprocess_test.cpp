// The helper program over its pipes: start-up, dispatch, requests and their framing, aborts, errors.
#include "helperchild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

int CountStarting(const std::vector<std::string> &lines, const std::string &prefix)
{
    int n = 0;
    for (const std::string &line : lines)
        n += StartsWith(line, prefix);
    return n;
}

bool Has(const std::vector<std::string> &lines, const std::string &line)
{
    for (const std::string &l : lines)
        if (l == line)
            return true;
    return false;
}

// A game of n moves that repeats itself: knights out and back.
std::string Shuffle(int n)
{
    static const char *const kMoves[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
    std::string moves;
    for (int i = 0; i < n; ++i)
        moves += std::string(" ") + kMoves[i % 4];
    return moves;
}

} // namespace

TEST(HelperProcess, AnswersUciAndAMeritRequest)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    bool elo = false;
    for (const std::string &line : helper.startLines)
        elo = elo || StartsWith(line, "option name UCI_Elo type spin min 600 max ");
    EXPECT_TRUE(elo);
    const std::vector<std::string> reply = helper.Ask("merits", 7, "time 300 position startpos");
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.front(), "start of 7");
    EXPECT_EQ(reply.back(), "end of 7");
    const std::vector<std::string> lines = Body(reply);
    ASSERT_EQ(lines.size(), 20u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(StartsWith(lines[i], "info multipv " + std::to_string(i + 1) + " depth ")) << lines[i];
        EXPECT_NE(lines[i].find(" merit "), std::string::npos);
        EXPECT_NE(lines[i].find(" pv "), std::string::npos);
        EXPECT_EQ(lines[i].back(), ' ');
    }
}

TEST(HelperProcess, WordsByMode)
{
    TestHome home;
    // Without "qn" only "quit" (and "abort") is known.
    {
        HelperChild reduced(home, {});
        reduced.Send("uci");
        std::vector<std::string> lines;
        ASSERT_TRUE(reduced.ReadUntil("info string unknown UCI <uci> command", lines));
        reduced.Send("quit");
        EXPECT_EQ(reduced.process.wait(), 0);
    }
    HelperChild helper(home);
    // Before "uci" the enabling keyword is an unknown line; before it, so are requests.
    helper.Send(HelperWord("enable"));
    helper.Send(HelperWord("bookmoves") + " id 1 position startpos");
    helper.Send("uci");
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("uciok", lines));
    EXPECT_EQ(CountStarting(lines, "info string unknown UCI <"), 2);
    EXPECT_TRUE(Has(lines, "info string unknown UCI <" + HelperWord("enable") + "> command"));
    // Once enabled, "go" is unknown and requests are answered.
    helper.Send(HelperWord("enable"));
    helper.Send("go depth 3");
    lines.clear();
    ASSERT_TRUE(helper.ReadUntil("info string unknown UCI <go depth 3> command", lines));
    const std::vector<std::string> reply = helper.Ask("bookmoves", 2, "position startpos");
    EXPECT_EQ(reply.front(), "start of 2");
}

TEST(HelperProcess, GoSearchesBeforeRequestsAreEnabled)
{
    TestHome home;
    home.WriteUserBook(""); // a book without moves: the start position is searched
    HelperChild helper(home);
    helper.Send("uci");
    helper.Send("go depth 4");
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("bestmove ", lines));
    // A short search reports its merit line in place of the engine's final line.
    EXPECT_EQ(CountStarting(lines, "info multipv 1 depth 4 "), 1);
    helper.Send("go infinite");
    helper.Send("go movetime 50");
    lines.clear();
    // The second "go" stops the first and runs after it.
    ASSERT_TRUE(helper.ReadUntil("bestmove ", lines));
    ASSERT_TRUE(helper.ReadUntil("bestmove ", lines));
}

TEST(HelperProcess, MalformedRequestsAndConversions)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    // No limit where one is needed, a limit without its number, no id: no reply at all.
    helper.Send(HelperWord("merits") + " id 3 position startpos");
    helper.Send(HelperWord("merits") + " id 3 depth 5 position startpos");
    helper.Send(HelperWord("merits") + " id 3 time position startpos");
    helper.Send(HelperWord("merits") + " time 100 position startpos");
    helper.Send(HelperWord("evaluation") + " id 3 elo 2000");
    const std::vector<std::string> reply = helper.Ask("elototime", 3, "elo 3000");
    ASSERT_EQ(reply.size(), 3u);
    EXPECT_EQ(reply[0], "start of 3");
    ASSERT_TRUE(StartsWith(reply[1], "time "));
    EXPECT_EQ(reply[2], "end of 3");
    const long ms = std::strtol(reply[1].c_str() + 5, nullptr, 10);
    const std::vector<std::string> back = helper.Ask("timetoelo", 4, "time " + std::to_string(ms));
    ASSERT_EQ(back.size(), 3u);
    const long elo = std::strtol(back[1].c_str() + 4, nullptr, 10);
    EXPECT_NEAR(elo, 3000, 5) << back[1];
    // With a position the conversions answer nothing between their framing lines.
    EXPECT_EQ(helper.Ask("timetoelo", 5, "time 100 position startpos"),
        (std::vector<std::string> {"start of 5", "end of 5"}));
    EXPECT_EQ(helper.Ask("bookmoves", 6, "position"),
        std::vector<std::string> {"info string Error 6: No startpos or fen found"});
    EXPECT_EQ(helper.Ask("booktries", 7, "position startpos"),
        std::vector<std::string> {"info string Error 7: No moves to annotate"});
    EXPECT_EQ(helper.Ask("bookmoves", 8, "position fen 8/8/8/8 w"),
        std::vector<std::string> {"info string Error 8: Illegal position 8/8/8/8 w"});
}

TEST(HelperProcess, IllegalMovesAndLongGames)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    // The third move is illegal: the answer is for the position after two.
    std::vector<std::string> reply = helper.Ask("merits", 4, "time 100 position startpos moves e2e4 e7e5 e1e3 g1f3");
    ASSERT_GE(reply.size(), 2u);
    EXPECT_EQ(reply[0], "info string Error 4: Illegal move e1-e3 @ 3");
    EXPECT_EQ(Body(reply).size(), 29u); // White's moves after 1.e4 e5
    // A game the engine's record cannot hold whole is refused; one move shorter is answered.
    reply = helper.Ask("bookmoves", 5, "position startpos moves" + Shuffle(541));
    EXPECT_EQ(reply, std::vector<std::string> {"info string Error 5: Game too long: at most 540 moves"});
    reply = helper.Ask("bookmoves", 6, "position startpos moves" + Shuffle(540));
    EXPECT_EQ(reply.front(), "start of 6");
    EXPECT_EQ(reply.back(), "end of 6");
}

TEST(HelperProcess, AbortsOfWaitingAndRunningRequests)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    helper.Send(HelperWord("bestmove") + " id 1 time 600000 position startpos");
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("start of 1", lines));
    helper.Send(HelperWord("bookmoves") + " id 2 position startpos");
    helper.Send(HelperWord("bookmoves") + " id 3 position startpos");
    helper.Send("abort 2");
    helper.Send("abort 1");
    lines.clear();
    ASSERT_TRUE(helper.ReadUntil("end of 3", lines));
    EXPECT_EQ(CountStarting(lines, "abort of 1"), 1);
    EXPECT_EQ(CountStarting(lines, "bestmove "), 1);
    EXPECT_EQ(CountStarting(lines, "start of 2"), 0);
    EXPECT_EQ(CountStarting(lines, "start of 3"), 1);
}

TEST(HelperProcess, QuitDuringARequestAbortsItAndEnds)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    helper.Send(HelperWord("bestmove") + " id 5 time 600000 position startpos");
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("start of 5", lines));
    helper.Send("quit");
    ASSERT_TRUE(helper.ReadUntil("abort of 5", lines));
    EXPECT_EQ(helper.process.wait(), 0);
}

TEST(HelperProcess, MeritsOfBookLinesAndOfASingleMove)
{
    TestHome home;
    home.WriteUserBook("date 2024-01-01\nstartpos | g1f3 7 3 2 1 2023 2400 2400\nstartpos | a2a3 4\n");
    HelperChild helper(home);
    helper.Enable();
    const std::vector<std::string> lines = Body(helper.Ask("merits", 1, "time 200 position startpos"));
    ASSERT_EQ(lines.size(), 20u);
    // Book lines first, whatever their scores, merits 8 and 7 by their class.
    EXPECT_NE(lines[0].find(" merit 8 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" pv g1f3 "), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" merit 7 "), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" pv a2a3 "), std::string::npos) << lines[1];
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find(" merit 8 "), std::string::npos) << lines[i];
    // A position with one legal move: the only line is obvious.
    const std::vector<std::string> one
        = Body(helper.Ask("merits", 2, "time 50 position fen 7k/8/8/8/8/8/8/K5R1 b - - 0 1"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_NE(one[0].find(" pv h8h7 "), std::string::npos) << one[0];
    EXPECT_TRUE(one[0].find(" merit 5 obv ") != std::string::npos || one[0].find(" merit 4 obv ") != std::string::npos)
        << one[0];
}

TEST(HelperProcess, BestMoveAndEvaluation)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    std::vector<std::string> reply = helper.Ask("bestmove", 1, "time 300 position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    ASSERT_GE(reply.size(), 3u);
    EXPECT_TRUE(StartsWith(reply[reply.size() - 2], "bestmove a1a8")) << reply[reply.size() - 2];
    reply = helper.Ask("evaluation", 2, "time 100 position fen 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    EXPECT_EQ(Body(reply), std::vector<std::string> {"eval 8191"});
    // White a knight up, Black to move: from White's side in centipawns.
    reply = helper.Ask("evaluation", 3, "time 100 position fen r1bqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1");
    ASSERT_EQ(Body(reply).size(), 1u);
    const long eval = std::strtol(Body(reply)[0].c_str() + 5, nullptr, 10);
    EXPECT_GT(eval, 150);
    EXPECT_LT(eval, 7800);
}

TEST(HelperProcess, ChoosesItsLocalBook)
{
    // Without a book of the user's, the one shipped in the data root answers.
    {
        TestHome home(false);
        HelperChild helper(home);
        helper.Enable();
        const std::vector<std::string> lines = Body(helper.Ask("bookmoves", 1, "position startpos"));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines[0].find(" games="), std::string::npos) << lines[0];
    }
    // A user's book is taken even when it is no book: the shipped one is not opened then.
    TestHome home;
    std::ofstream(home.booksFolder() + "/TQPPro-UserLocalBook.qlb") << "not a book";
    HelperChild helper(home);
    helper.Enable();
    EXPECT_EQ(Body(helper.Ask("bookmoves", 1, "position startpos")), std::vector<std::string> {"No book found"});
}

// The home folder is HOME; the password entry (the test home library's) serves when HOME is unset
// or empty. The user's book in the home's data folder shows which home the helper took.
TEST(HelperProcess, HomeIsHomeOrElseThePasswordEntry)
{
    TestHome home;
    home.WriteUserBook("startpos | b2b3 7 5 5 5 2023 2400 2400\n");
    for (const HomeEnvironment &c : HomeEnvironments(home.path)) {
        HelperChild helper(home, {"qn1"}, c.apply);
        helper.Enable();
        const std::vector<std::string> lines = Body(helper.Ask("bookmoves", 1, "position startpos"));
        ASSERT_FALSE(lines.empty()) << c.name;
        EXPECT_NE(lines[0].find("b2b3"), std::string::npos) << c.name << ": " << lines[0];
    }
}

TEST(HelperProcess, SyzygyPathOption)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    // A path of 255 characters is ignored; a shorter one is echoed and loaded in the background.
    helper.Send("setoption name SyzygyPath value " + std::string(255, 'p'));
    helper.Send("setoption name SyzygyPath value " + home.path);
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("info string SyzygyPath=<", lines));
    EXPECT_EQ(lines.back(), "info string SyzygyPath=<" + home.path + ">");
    EXPECT_EQ(CountStarting(lines, "info string SyzygyPath=<pp"), 0);
}

TEST(HelperProcess, GoPlaysALocalBookMove)
{
    TestHome home;
    home.WriteUserBook("startpos | b2b3 7 5 5 5 2023 2400 2400\nstartpos | g2g3 2\n");
    HelperChild helper(home);
    helper.Send("uci");
    helper.Send("go depth 8");
    std::vector<std::string> lines;
    ASSERT_TRUE(helper.ReadUntil("bestmove ", lines));
    // The only book move with a weight is played without a search and reported as a book line.
    EXPECT_TRUE(StartsWith(lines.back(), "bestmove b2b3")) << lines.back();
    EXPECT_EQ(CountStarting(lines, "info multipv 1 depth 0 "), 1);
    EXPECT_TRUE(Has(lines, lines[lines.size() - 3]) && lines[lines.size() - 3].find(" merit 8 book pv b2b3 ") != std::string::npos)
        << lines[lines.size() - 3];
}

// Requests whose searches print nothing until their end still hear "abort" and "quit": the
// request ends at once as aborted, and quit then ends the process.
TEST(HelperProcess, AbortAndQuitStopQuietRequests)
{
    struct Case
    {
        const char *kind;
        const char *rest;
    } cases[] = {
        {"merits", "time 600000 position startpos"},
        {"evaluation", "time 600000 position startpos"},
        {"response", "time 600000 position startpos moves e2e4 e7e5 g1f3 b8c6"},
    };
    for (const Case &c : cases) {
        for (const bool quit : {false, true}) {
            TestHome home;
            HelperChild helper(home);
            helper.Enable();
            helper.Send(HelperWord(c.kind) + " id 8 " + c.rest);
            std::vector<std::string> lines;
            ASSERT_TRUE(helper.ReadUntil("start of 8", lines)) << c.kind;
            helper.Send(quit ? "quit" : "abort 8");
            EXPECT_TRUE(helper.ReadUntil("abort of 8", lines, 20)) << c.kind << (quit ? " quit" : " abort");
            if (quit) {
                EXPECT_EQ(helper.process.wait(), 0) << c.kind;
            } else {
                helper.Send("quit");
                EXPECT_EQ(helper.process.wait(), 0) << c.kind;
            }
        }
    }
}

// An Elo past the advertised maximum searches no longer than that maximum's time.
TEST(HelperProcess, AnEloPastTheMaximumSearchesForTheMaximumsTime)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    long highest = 0;
    for (const std::string &line : helper.startLines) {
        const std::string prefix = "option name UCI_Elo type spin min ";
        if (StartsWith(line, prefix))
            highest = std::strtol(line.c_str() + line.find(" max ") + 5, nullptr, 10);
    }
    ASSERT_GT(highest, 0);
    const std::vector<std::string> time = helper.Ask("elototime", 9, "elo " + std::to_string(highest));
    ASSERT_EQ(time.size(), 3u);
    const long ms = std::strtol(time[1].c_str() + 5, nullptr, 10);
    helper.Send(HelperWord("evaluation") + " id 10 elo 99999 position startpos");
    std::vector<std::string> lines;
    EXPECT_TRUE(helper.ReadUntil("end of 10", lines, int(ms / 1000) + 60)) << "the maximum's time: " << ms << " ms";
    helper.Send("quit");
    EXPECT_EQ(helper.process.wait(), 0);
}

// A request position that is no board is refused at once, however the engine would have read it.
TEST(HelperProcess, AMalformedFenIsRefused)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    for (const char *fen : {"nbqqk/qppqpp/7/8/4Q3/8/QNBRK bq d", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1",
             "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"}) {
        const std::vector<std::string> reply
            = helper.Ask("merits", 4, std::string("time 100 position fen ") + fen + " moves e7e6b");
        ASSERT_EQ(reply.size(), 1u) << fen;
        EXPECT_TRUE(StartsWith(reply[0], "info string Error 4: Illegal position")) << reply[0];
    }
    helper.Send("quit");
    EXPECT_EQ(helper.process.wait(), 0);
}

TEST(HelperProcess, ShippedBookRanksMainLinesFirst)
{
    // The opening table reaches main lines by many move orders; they still rank above the side
    // lines that stand directly below a position.
    TestHome home(false);
    HelperChild helper(home);
    helper.Enable();
    const struct
    {
        const char *moves;
        const char *first;
    } cases[] = {{"", "e2e4 "}, {" moves e2e4 e7e5 g1f3", "b8c6 "}, {" moves e2e4 e7e5 g1f3 b8c6", "f1b5 "}};
    int id = 1;
    for (const auto &c : cases) {
        const std::vector<std::string> lines
            = Body(helper.Ask("bookmoves", id++, std::string("position startpos") + c.moves));
        ASSERT_FALSE(lines.empty()) << c.moves;
        EXPECT_TRUE(StartsWith(lines[0], c.first)) << c.moves << ": " << lines[0];
    }
    // The first merit line, which the coach reads as the position's score, is no gambit that loses a
    // piece.
    const std::vector<std::string> merits
        = Body(helper.Ask("merits", id, "time 300 position startpos moves e2e4 e7e5 g1f3 b8c6"));
    ASSERT_FALSE(merits.empty());
    EXPECT_NE(merits[0].find(" merit 8 "), std::string::npos) << merits[0];
    const size_t at = merits[0].find(" score cp ");
    ASSERT_NE(at, std::string::npos) << merits[0];
    EXPECT_GT(std::atoi(merits[0].c_str() + at + 10), -100) << merits[0];
}
