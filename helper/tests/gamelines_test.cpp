// The game printers over the pipes: one line per position, the helper cache answering positions
// searched long or deep enough before, also from another helper through the shared file.
#include "helperchild.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

const std::string kGame = "position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7";

void ExpectLines(const std::vector<std::string> &lines, const std::string &pattern)
{
    const std::regex re(pattern);
    for (const std::string &line : lines)
        EXPECT_TRUE(std::regex_match(line, re)) << line;
}

} // namespace

TEST(GameLines, OneLinePerPositionOfATenMoveGame)
{
    TestHome home;
    HelperChild helper(home);
    helper.Enable();
    const std::string score = "score cp -?[0-9]+";
    std::vector<std::string> lines = Body(helper.Ask("response", 1, "time 40 " + kGame));
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_TRUE(StartsWith(lines[0], "---- depth "));
    EXPECT_TRUE(StartsWith(lines[10], "f8e7 depth "));
    ExpectLines(lines, "[-a-h1-8]{4} depth [0-9]+ time [0-9]+ " + score + " resp [a-h][1-8][a-h][1-8]");

    lines = Body(helper.Ask("comparison", 2, "depth 3 " + kGame));
    ASSERT_EQ(lines.size(), 11u);
    ExpectLines(lines, "[-a-h1-8]{4} depth ([7-9]|[1-9][0-9]) time [0-9]+ " + score + " comp [0-9]+ resp [a-h1-8]{4}");

    lines = Body(helper.Ask("annotation", 3, "time 40 " + kGame));
    ASSERT_EQ(lines.size(), 11u);
    ExpectLines(lines, "[-a-h1-8]{4} depth [0-9]+ time [0-9]+ eval cp -?[0-9]+ " + score
            + " comp [0-9]+ resp [a-h1-8]{4}( !! | ! | \\? )? (psac|xsac|bad|obv|book)");
    // The set-up position: no symbol, the kind "obv"; the opening's moves are in the expert book.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(".* resp [a-h1-8]{4} obv"))) << lines[0];
    EXPECT_NE(lines[1].find(" book"), std::string::npos) << lines[1];
}

TEST(GameLines, CachedResultsAnswerLongEnoughRequests)
{
    TestHome home;
    const std::string game = "position startpos moves d2d4 d7d5";
    // Depth, score and best move of each line; the time printed is the one kept in the cache.
    auto results = [](const std::vector<std::string> &lines) {
        std::vector<std::string> out;
        for (const std::string &line : lines)
            out.push_back(std::regex_replace(line, std::regex(" time [0-9]+| comp [0-9]+"), ""));
        return out;
    };
    std::vector<std::string> longer;
    {
        HelperChild helper(home);
        helper.Enable();
        helper.Send(HelperWord("reloadcache"));
        const std::vector<std::string> first = Body(helper.Ask("response", 1, "time 500 " + game));
        ASSERT_EQ(first.size(), 3u);
        // A shorter time is answered from the cache; a longer one (than any of them took) searches again.
        const std::vector<std::string> shorter = Body(helper.Ask("response", 2, "time 400 " + game));
        EXPECT_EQ(results(shorter), results(first));
        longer = Body(helper.Ask("response", 3, "time 2000 " + game));
        EXPECT_NE(longer, shorter);
        helper.Send("quit");
        EXPECT_EQ(helper.process.wait(), 0);
    }
    const std::string file = home.engineDataFolder() + "/TQPPro-HelperCache.bin";
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::file_size(file), 8u + 2 * 1024 * 1024);
    // Another helper loads the file: the cached searches, deeper than 7, answer a request of depth 3.
    HelperChild helper(home);
    helper.Enable();
    helper.Send(HelperWord("reloadcache"));
    const std::vector<std::string> deep = Body(helper.Ask("comparison", 4, "depth 3 " + game));
    EXPECT_EQ(results(deep), results(longer));
}
