// Building ".vbk" books from PGN games; see bookbuild.h.
#include "bookbuild.h"

#include "fen.h"
#include "movegen.h"
#include "setup.h"
#include "state.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>

namespace engine {

namespace {

// Turns PGN text into the sorted, weighted records of a book. AddPgn cuts the text into games,
// AddGame replays each one and stores an entry per accepted move, Records merges the entries and
// grades them, and WriteBookFile puts the result on disk. The replay goes through the shared root
// position and g_game, so building overwrites the game set up there. Entries add up over several
// AddPgn calls, and Records leaves them in place.
constexpr char kStartFen[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

// Twice White's points of a result token, or -1 when it is not a result.
int ResultPoints2(const std::string &token)
{
    if (token == "1-0")
        return 2;
    if (token == "0-1")
        return 0;
    if (token == "1/2-1/2")
        return 1;
    // An unfinished game needs a value of its own: -1 would make AddPgn read "*" as a move, while
    // -2 ends the game.
    if (token == "*")
        return -2;
    return -1;
}

// Matches "12", "12." and "12...", but not "12.e4", whose number AddPgn strips later. Dots alone
// fail the test on the first character.
bool IsMoveNumber(const std::string &token)
{
    size_t i = 0;
    while (i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])))
        ++i;
    while (i < token.size() && token[i] == '.')
        ++i;
    return i == token.size() && std::isdigit(static_cast<unsigned char>(token[0]));
}

// The value of a tag in the tag text, or empty.
std::string TagValue(const std::string &tags, const char *name)
{
    // The space and opening quote belong to the search text, so a longer tag name that merely
    // begins with this name does not match.
    const std::string head = std::string("[") + name + " \"";
    const size_t at = tags.find(head);
    if (at == std::string::npos)
        return {};
    std::string value;
    for (size_t i = at + head.size(); i < tags.size() && tags[i] != '"'; ++i) {
        // A backslash makes the next character literal, so an escaped quote does not end the
        // value.
        if (tags[i] == '\\' && i + 1 < tags.size())
            ++i;
        value += tags[i];
    }
    return value;
}

} // namespace

BookBuilder::BookBuilder(const BookBuildOptions &options)
    : m_options(options)
{ }

// Tags and tokens live for one call only, so each call must be given whole games.
void BookBuilder::AddPgn(const char *pgn, size_t length)
{
    std::string tags;
    std::vector<std::string> tokens;
    bool inMoves = false;
    size_t i = 0;
    auto finishGame = [&](int points2) {
        // These pointers lead into the strings of tokens, which therefore may be cleared only
        // after AddGame has returned.
        std::vector<const char *> moves;
        for (const std::string &t : tokens)
            moves.push_back(t.c_str());
        AddGame(tags.c_str(), moves, points2);
        tags.clear();
        tokens.clear();
        inMoves = false;
    };
    while (i < length) {
        const char c = pgn[i];
        if (c == '[' && (i == 0 || pgn[i - 1] == '\n')) {
            // A tag line after moves means that the previous game had no result token. It is
            // closed here, before its tags can mix with the new ones.
            if (inMoves)
                finishGame(-2);
            const size_t end = std::string_view(pgn, length).find('\n', i);
            const size_t stop = end == std::string_view::npos ? length : end;
            tags.append(pgn + i, stop - i).append("\n");
            i = stop;
            continue;
        }
        if (c == '{') {
            while (i < length && pgn[i] != '}')
                ++i;
            // Steps over the closing brace. With an unclosed comment i ends up past length, which
            // simply ends the outer loop.
            ++i;
            continue;
        }
        if (c == ';' || (c == '%' && (i == 0 || pgn[i - 1] == '\n'))) {
            while (i < length && pgn[i] != '\n')
                ++i;
            continue;
        }
        if (c == '(') {
            // Side lines are dropped whole, nested ones included: "(2.d4 (2.c4) d5)" takes depth
            // through 1, 2, 1, 0. Comments inside are skipped separately because they may contain
            // parentheses of their own.
            int depth = 0;
            for (; i < length; ++i) {
                if (pgn[i] == '{') {
                    while (i < length && pgn[i] != '}')
                        ++i;
                    continue;
                }
                if (pgn[i] == '(')
                    ++depth;
                else if (pgn[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            continue;
        }
        // A stray ')' has to be consumed here: the token scan below stops at it at once, and i
        // would never advance.
        if (std::isspace(static_cast<unsigned char>(c)) || c == ')') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < length && !std::isspace(static_cast<unsigned char>(pgn[j])) && pgn[j] != '{'
            && pgn[j] != '(' && pgn[j] != ')' && pgn[j] != ';')
            ++j;
        std::string token(pgn + i, j - i);
        i = j;
        inMoves = true;
        const int points2 = ResultPoints2(token);
        if (points2 != -1) {
            finishGame(points2);
            continue;
        }
        if (token[0] == '$' || IsMoveNumber(token))
            continue;
        // Strip move numbers glued to the move ("1.e4") and annotation marks.
        const size_t dot = token.find_last_of('.');
        // Cutting after the last dot handles both "1.e4" and "1...e5". A token of dots alone
        // becomes empty and is dropped below.
        if (dot != std::string::npos)
            token.erase(0, dot + 1);
        while (!token.empty() && (token.back() == '!' || token.back() == '?'))
            token.pop_back();
        if (!token.empty())
            tokens.push_back(token);
    }
    // The last game may lack a result token. Tags without any move after them are discarded.
    if (!tokens.empty())
        finishGame(-2);
}

void BookBuilder::AddGame(const char *tagText, const std::vector<const char *> &moves, int whitePoints2)
{
    const std::string tags = tagText;
    std::string fen = TagValue(tags, "FEN");
    if (fen.empty())
        fen = kStartFen;
    std::string scratch = fen;
    // Counted before the FEN is parsed, so skippedGames is a part of games and not an addition to
    // it.
    ++m_report.games;
    if (!ParseFen(scratch.data())) {
        ++m_report.skippedGames;
        return;
    }
    int ply = 0;
    for (const char *text : moves) {
        if (ply >= m_options.maxPly)
            break;
        SearchPosition &pos = RootPosition();
        MoveCode move = ParseMoveText(text);
        const int side = g_game.sideToMove;
        if (move == kNoMove || move == kNullMove || !IsPseudoLegalMove(pos, move)) {
            ++m_report.skippedGames;
            return;
        }
        // Bit 0 of the key gives way to the side to move, as BookRecord demands: a low word of
        // 0x12345678 with White to move becomes 0x12345679. Key and check byte must be read before
        // ApplyGameMove changes the position.
        const uint32_t key = (uint32_t(pos.key) & ~1u) | uint32_t(1 - side);
        const uint8_t check = uint8_t(pos.key >> 40);
        if (!ApplyGameMove(side, move)) {
            ++m_report.skippedGames;
            return;
        }
        // Unfinished games count as draws, so they add to a move's frequency without marking it as
        // bad. After "1-0" White's moves get 2 and Black's get 0.
        int points2 = 1;
        if (whitePoints2 >= 0)
            points2 = side == kWhite ? whitePoints2 : 2 - whitePoints2;
        // Key and check byte form one 40-bit number that sorts by key first. Only the squares of
        // the move are kept, which leaves bits 12-14 free for the weight class.
        m_moves.push_back(
            Counted {(uint64_t(key) << 8) | check, uint16_t(move & kMoveSquaresMask), 1, points2});
        ++m_report.moves;
        ++ply;
    }
}

std::vector<BookRecord> BookBuilder::Records() const
{
    std::map<std::pair<uint64_t, uint16_t>, Counted> merged;
    for (const Counted &c : m_moves) {
        // A fresh entry already carries the counts of c, so only later duplicates are added.
        auto [it, fresh] = merged.try_emplace({c.order, c.squares}, c);
        if (!fresh) {
            it->second.games += c.games;
            it->second.points2 += c.points2;
        }
    }
    // The most played move of a position gets class 7; the others in proportion, lowered by two
    // classes when they scored below 40 per cent for the side that played them.
    std::map<uint64_t, int> topGames;
    // The top count is taken before the minGames filter, but it cannot come from a dropped move
    // while a less played one stays.
    for (const auto &[k, c] : merged)
        topGames[k.first] = std::max(topGames[k.first], c.games);
    std::vector<BookRecord> records;
    for (const auto &[k, c] : merged) {
        if (c.games < m_options.minGames)
            continue;
        // Rounds to the nearest class: with a top count of 10, a move played 4 times gets (28 + 5)
        // / 10 = 3.
        int w = (7 * c.games + topGames[k.first] / 2) / topGames[k.first];
        // This is the 40 per cent test without division: in 10 games, 7 half points give 70 < 80
        // and lower the class, while 8 half points do not. The clamp below catches classes that
        // fall under 0.
        if (c.points2 * 10 < c.games * 8)
            w -= 2;
        w = std::clamp(w, 0, 7);
        // A fresh book starts learning from its weights: the learned value that tournament play
        // with learning on reads is the one it takes from the weight class with learning off.
        const uint8_t learned = uint8_t(4 * w);
        records.push_back(BookRecord {
            uint32_t(k.first >> 8), uint16_t(k.second | (w << 12)), learned, uint8_t(k.first)});
    }
    // BookLookup needs this order for its binary search. Being stable, the sort keeps the moves of
    // one position in ascending order of their squares.
    std::stable_sort(records.begin(), records.end(), [](const BookRecord &a, const BookRecord &b) {
        return ((uint64_t(a.key) << 8) | a.check) < ((uint64_t(b.key) << 8) | b.check);
    });
    return records;
}

bool WriteBookFile(const char *path, const std::vector<BookRecord> &records)
{
    // The data goes to a neighbouring file that replaces the target only once it is complete, so a
    // failed write leaves an existing book as it was.
    const std::string temporary = std::string(path) + ".tmp";
    FILE *f = std::fopen(temporary.c_str(), "wb");
    if (!f)
        return false;
    const uint32_t count = uint32_t(records.size());
    bool ok = std::fwrite(&count, 4, 1, f) == 1;
    if (ok && count)
        ok = std::fwrite(records.data(), sizeof(BookRecord), records.size(), f) == records.size();
    // fclose stands first so that it also runs after a failed write. Its own result matters, since
    // buffered data may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), path) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace engine
