// qlb-write: writes local books (".qlb") for the helper process.
//
//   qlb-write table <table.txt> <out.qlb> [--filler N]
//       Records from a small table (below); --filler adds N records of random positions without
//       games (large books for benchmarks).
//   qlb-write eco <openinglines.txt> <games.pgn> <out.qlb> [--elo NAME=RATING]...
//       The moves of the opening table's lines as a tree from the start position, each with the statistics
//       of the games (PGN) that began in a position below it; a player's rating comes from --elo.
//   qlb-write openings <openinglines.txt> <count>
//       Prints count positions of the opening table's tree (EPD) to start such games from.
//
// Table: one record per line, "<position> | <move> <class> [<white wins> <draws> <black wins> <year>
// <white elo> <black elo> [<weight byte>]]", the position "startpos" or "fen <FEN>", either followed
// by "moves" and moves; lines "date YYYY-MM-DD", "version N", "variations N" and "games N" set the
// header; "#" begins a comment line.
#include "bookwriter.h"
#include "openingmovetree.h"

#include "fen.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace {

using namespace helper;

// Offers three commands that share the engine's root position and the opening tree. Two of them
// collect BookEntry records and hand them to WriteLocalBookFile: one reads them from a text table,
// the other walks the tree and attaches results from a PGN file. The third prints positions from
// the ends of the tree. Book keys are read from the root position, so a position is always set up
// just before its keys are taken. Errors end a command through Fail, whose 1 becomes the exit
// code.
int Fail(const std::string &message)
{
    std::fprintf(stderr, "qlb-write: %s\n", message.c_str());
    return 1;
}

std::vector<std::string> Words(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// Sets up "startpos [moves ...]" or "fen <FEN> [moves ...]" on the engine's root position.
bool SetUpPosition(const std::string &text, std::string &error)
{
    std::vector<std::string> w = Words(text);
    size_t i = 0;
    if (w.empty()) {
        error = "no position";
        return false;
    }
    if (w[0] == "startpos") {
        engine::SetupPosition(2, 0);
        i = 1;
    } else if (w[0] == "fen") {
        std::string fen;
        // The FEN was split at blanks, so its fields are joined again up to the word moves.
        for (i = 1; i < w.size() && w[i] != "moves"; ++i)
            fen += w[i] + " ";
        if (!engine::ParseFen(fen.data())) {
            error = "bad FEN: " + fen;
            return false;
        }
    } else {
        error = "a position is startpos or fen";
        return false;
    }
    if (i < w.size() && w[i] == "moves")
        for (++i; i < w.size(); ++i) {
            engine::MoveCode m = engine::ParseMoveText(w[i].c_str());
            engine::SearchPosition &root = engine::RootPosition();
            // Each move is checked against the position the earlier ones have produced. A failure
            // leaves the root partly played, which does no harm to a later call because it sets up
            // a position afresh.
            if (!m || !engine::IsPseudoLegalMove(root, m) || !engine::ApplyGameMove(root.sideToMove, m)) {
                error = "illegal move " + w[i];
                return false;
            }
        }
    return true;
}

int Table(int argc, char **argv)
{
    if (argc < 4)
        return Fail("usage: qlb-write table <table.txt> <out.qlb> [--filler N]");
    long filler = 0;
    // The option is recognised only directly after the output path.
    if (argc >= 6 && std::strcmp(argv[4], "--filler") == 0)
        filler = std::strtol(argv[5], nullptr, 10);
    std::ifstream in(argv[2]);
    if (!in)
        return Fail(std::string(argv[2]) + ": cannot be read");
    // Without header lines the book has version 1 and year 0, which stands for no date.
    BookContents book {0, 0, 0, 1, 0, 0, {}};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = std::string(argv[2]) + ":" + std::to_string(number) + ": ";
        const std::vector<std::string> w = Words(line);
        if (w.empty() || w[0][0] == '#')
            continue;
        // The word count is part of the test, so a line of another length goes on to be read as a
        // record.
        if (w[0] == "date" && w.size() == 2) {
            if (std::sscanf(w[1].c_str(), "%d-%d-%d", &book.year, &book.month, &book.day) != 3)
                return Fail(where + "date is YYYY-MM-DD");
            continue;
        }
        if ((w[0] == "version" || w[0] == "variations" || w[0] == "games") && w.size() == 2) {
            const long v = std::strtol(w[1].c_str(), nullptr, 10);
            if (w[0] == "version")
                book.version = int(v);
            else if (w[0] == "games")
                book.games = uint32_t(v);
            else
                book.variations = uint32_t(v);
            continue;
        }
        const size_t bar = line.find('|');
        if (bar == std::string::npos)
            return Fail(where + "a record is \"<position> | <move> <class> ...\"");
        std::string error;
        // Leaves the position on the engine's root, where the move check and the key reading below
        // find it.
        if (!SetUpPosition(line.substr(0, bar), error))
            return Fail(where + error);
        const std::vector<std::string> r = Words(line.substr(bar + 1));
        // Two words are a move and a class, eight add the six statistics, nine add a weight byte.
        if (r.size() != 2 && r.size() != 8 && r.size() != 9)
            return Fail(where + "a record has a move, a class and none or all of the statistics");
        engine::MoveCode m = engine::ParseMoveText(r[0].c_str());
        if (!m || !engine::IsPseudoLegalMove(engine::RootPosition(), m))
            return Fail(where + "illegal move " + r[0]);
        BookEntry e {};
        RootBookKeys(e.keyA, e.keyB);
        e.move = uint16_t(m & engine::kMoveSquaresMask);
        e.moveClass = std::atoi(r[1].c_str()) & 7;
        // With -1 the writer derives the weight byte from the class.
        e.weight = -1;
        if (r.size() >= 8) {
            e.whiteWins = uint32_t(std::strtoul(r[2].c_str(), nullptr, 10));
            e.draws = uint32_t(std::strtoul(r[3].c_str(), nullptr, 10));
            e.blackWins = uint32_t(std::strtoul(r[4].c_str(), nullptr, 10));
            e.year = std::atoi(r[5].c_str());
            e.whiteElo = std::atoi(r[6].c_str());
            e.blackElo = std::atoi(r[7].c_str());
        }
        // The mask keeps the value within 0 to 255, so a weight from the table can never be taken
        // for the -1 above.
        if (r.size() == 9)
            e.weight = std::atoi(r[8].c_str()) & 255;
        book.entries.push_back(e);
    }
    // The start value is fixed and each step depends on the last alone, so the same N gives the
    // same filler every time. The multiplication is meant to wrap at 64 bits.
    uint64_t random = 0x2545f4914f6cdd1dull;
    for (long i = 0; i < filler; ++i) {
        random = random * 6364136223846793005ull + 1442695040888963407ull;
        BookEntry e {};
        // The keys are the two halves of the random number, and the 12 move bits come from the
        // same number. They stand for no real position or move; such records just take up space in
        // the file.
        e.keyA = uint32_t(random >> 32);
        e.keyB = uint32_t(random);
        e.move = uint16_t((random >> 20) & 0x0fff);
        e.moveClass = 3;
        e.weight = -1;
        book.entries.push_back(e);
    }
    std::string error;
    return WriteLocalBookFile(argv[3], book, error) ? 0 : Fail(error);
}

// Totals for the move that leads into a node, held at the node's index. The ratings are sums, in
// 64 bits because they grow with every game, and are divided when the record is made.
struct EdgeStatistics
{
    uint32_t whiteWins = 0, draws = 0, blackWins = 0;
    int64_t whiteElo = 0, blackElo = 0;
    int year = 0;
};

struct Game
{
    std::string fen, white, black, result, date;
};

// Reads the tags and skips the moves. A game opens at its first tag and is stored at the first
// line of moves; the further move lines find inGame false and are passed over.
std::vector<Game> ReadGames(const std::string &path)
{
    std::ifstream in(path);
    std::vector<Game> games;
    Game g;
    bool inGame = false;
    for (std::string line; std::getline(in, line);) {
        if (line.size() > 2 && line[0] == '[') {
            const size_t space = line.find(' ');
            const size_t open = line.find('"'), close = line.rfind('"');
            // A line with a single quote mark has close equal to open and is skipped, which also
            // keeps the length in the substr below from going under zero.
            if (space == std::string::npos || open == std::string::npos || close <= open)
                continue;
            // For [White "Name"] the name is White, between the bracket and the blank, and the
            // value is Name, between the quote marks.
            const std::string name = line.substr(1, space - 1), value = line.substr(open + 1, close - open - 1);
            if (!inGame) {
                // Starting from an empty Game keeps tags missing in this game from being filled by
                // the one before.
                g = Game {};
                inGame = true;
            }
            if (name == "FEN")
                g.fen = value;
            else if (name == "White")
                g.white = value;
            else if (name == "Black")
                g.black = value;
            else if (name == "Result")
                g.result = value;
            else if (name == "Date")
                g.date = value;
        } else if (inGame && !line.empty() && line[0] != '[') {
            games.push_back(g);
            inGame = false;
        }
    }
    // Stores a last game whose tags are not followed by any moves.
    if (inGame)
        games.push_back(g);
    return games;
}

int Eco(int argc, char **argv)
{
    if (argc < 5)
        return Fail("usage: qlb-write eco <openinglines.txt> <games.pgn> <out.qlb> [--elo NAME=RATING]...");
    std::map<std::string, int> ratings;
    for (int i = 5; i + 1 < argc; i += 2) {
        const std::string pair = argv[i + 1];
        // The last equals sign separates the rating, so a player's name may contain one itself.
        const size_t eq = pair.rfind('=');
        if (std::strcmp(argv[i], "--elo") != 0 || eq == std::string::npos)
            return Fail("options are --elo NAME=RATING");
        ratings[pair.substr(0, eq)] = std::atoi(pair.c_str() + eq + 1);
    }
    OpeningTree tree;
    std::string error;
    if (!BuildOpeningTree(argv[2], tree, error))
        return Fail(error);
    // Finds the node of a game's starting position. The start and the named positions are entered;
    // the side is folded into the key so that the same placement with the other side to move does
    // not match.
    std::unordered_map<uint64_t, int> nodeOf;
    for (size_t n = 0; n < tree.nodes.size(); ++n)
        if (tree.nodes[n].named || n == 0)
            nodeOf.emplace(FullKey(tree.nodes[n].key, tree.nodes[n].side), int(n));

    std::vector<EdgeStatistics> edge(tree.nodes.size());
    BookContents book {0, 0, 0, 1, 0, 0, {}};
    std::string latest;
    for (const Game &g : ReadGames(argv[3])) {
        // A game without a FEN tag began in the normal start position. Otherwise a copy is parsed,
        // because ParseFen takes a writable buffer and g is const.
        if (g.fen.empty())
            engine::SetupPosition(2, 0);
        else if (std::string text = g.fen; !engine::ParseFen(text.data()))
            continue;
        const auto hit = nodeOf.find(FullKey(engine::RootPosition().key, engine::RootPosition().sideToMove));
        const auto white = ratings.find(g.white), black = ratings.find(g.black);
        // A game counts only if its starting position is in the tree and both players have a
        // rating from the options.
        if (hit == nodeOf.end() || white == ratings.end() || black == ratings.end())
            continue;
        const int year = std::atoi(g.date.c_str());
        // Credits the game to every move on the line from the start to its node. Node 0 is left
        // out, since no move leads into it.
        for (int n = hit->second; n > 0; n = tree.nodes[size_t(n)].parent) {
            EdgeStatistics &s = edge[size_t(n)];
            // Each comparison adds 1 when it holds and 0 otherwise.
            s.whiteWins += g.result == "1-0";
            s.blackWins += g.result == "0-1";
            s.draws += g.result == "1/2-1/2";
            s.whiteElo += white->second;
            s.blackElo += black->second;
            s.year = std::max(s.year, year);
        }
        ++book.games;
        // Compared as text, which agrees with time for PGN dates because they are written year
        // first with leading zeros.
        latest = std::max(latest, g.date);
    }
    if (std::sscanf(latest.c_str(), "%d.%d.%d", &book.year, &book.month, &book.day) != 3)
        book.year = 0;

    for (size_t n = 0; n < tree.nodes.size(); ++n) {
        const OpeningNode &node = tree.nodes[n];
        // A position the table does not lead on from is the end of a variation: it is counted for
        // the header and needs no record.
        if (node.children.empty() && node.transpositions.empty()) {
            ++book.variations;
            continue;
        }
        // Must come before RootBookKeys, which reads the root position this call sets up.
        SetUpNode(tree, int(n));
        uint32_t keyA, keyB;
        RootBookKeys(keyA, keyB);
        const std::vector<RankedMove> ranked = RankedMoves(tree, int(n));
        // The class falls with the rank: the first move gets 6, the fourth and later ones 3.
        // Records are added in this order, and the writer's stable sort keeps it within a
        // position.
        for (size_t rank = 0; rank < ranked.size(); ++rank) {
            // The games of a move are those below the position it leads to, however the tree reaches it.
            const EdgeStatistics &s = edge[size_t(ranked[rank].target)];
            const uint32_t games = s.whiteWins + s.draws + s.blackWins;
            BookEntry e {keyA, keyB, uint16_t(ranked[rank].move & engine::kMoveSquaresMask),
                ClassOfRank(int(rank)), -1, s.whiteWins, s.draws, s.blackWins, s.year, 0, 0};
            // Without games the division is skipped and the ratings stay 0, which the writer
            // clamps into its offset range.
            if (games) {
                e.whiteElo = int(s.whiteElo / games);
                e.blackElo = int(s.blackElo / games);
            }
            book.entries.push_back(e);
        }
    }
    if (!WriteLocalBookFile(argv[4], book, error))
        return Fail(error);
    std::printf("qlb-write: %zu records, %u games, %d of %d named positions in the tree\n", book.entries.size(),
        book.games, tree.namedCount - tree.unreached, tree.namedCount);
    return 0;
}

int Openings(int argc, char **argv)
{
    if (argc < 4)
        return Fail("usage: qlb-write openings <openinglines.txt> <count>");
    OpeningTree tree;
    std::string error;
    if (!BuildOpeningTree(argv[2], tree, error))
        return Fail(error);
    // The named positions at the ends of the tree, spread evenly over the table.
    std::vector<int> leaves;
    // The start is left out by its parent of -1. A leaf may still have transpositions, as only
    // children are looked at.
    for (size_t n = 0; n < tree.nodes.size(); ++n)
        if (tree.nodes[n].named && tree.nodes[n].children.empty() && tree.nodes[n].parent >= 0)
            leaves.push_back(int(n));
    // At least 1 is asked for, even if the argument is no number, and never more than there are
    // leaves. With no leaves the count is 0 and the loop with its division does not run.
    const size_t count = std::min(leaves.size(), size_t(std::max(1L, std::strtol(argv[3], nullptr, 10))));
    // With 10 leaves and a count of 4 the indices are 0, 2, 5 and 7; as the count is at most the
    // number of leaves, none repeats. An EPD has no move counters, so 0 and 1 are added to make a
    // full FEN.
    for (size_t i = 0; i < count; ++i)
        std::printf("%s 0 1\n", tree.nodes[size_t(leaves[i * leaves.size() / count])].epd.c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to run before any command, since they all set up positions or play moves. The commands
    // receive the whole argv, so their own arguments begin at argv[2].
    engine::InitEngineCore();
    if (argc >= 2 && std::strcmp(argv[1], "table") == 0)
        return Table(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "eco") == 0)
        return Eco(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "openings") == 0)
        return Openings(argc, argv);
    return Fail("usage: qlb-write table|eco|openings ... (see the source's head)");
}
