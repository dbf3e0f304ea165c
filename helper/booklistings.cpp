// Book listings; see booklistings.h.
#include "booklistings.h"

#include "helperstate.h"
#include "localbook.h"
#include "movetext.h"
#include "requestgame.h"

#include "makemove.h"
#include "movegen.h"
#include "say.h"
#include "state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace helper {

// Prints what the local book knows, either about the current position or along the request's game.
// Both listings look positions up by their two keys, copy the matching records into a buffer and
// work out class, game count and share from them. The listing for one position also generates the
// legal moves and prints a record for each one it matches. The game listing moves the root
// position through the game with GoToPosition, so the root changes while it runs and stands at the
// game's end afterwards. The table turns a percentage score into the rating difference used for
// the performance figure.
const int16_t kScoreToRatingDifference[101] = {-800, -677, -589, -538, -501, -470, -444, -422, -401, -383, -366,
    -351, -336, -322, -309, -296, -284, -273, -262, -251, -240, -230, -220, -211, -202, -193, -184, -175, -166,
    -158, -149, -141, -133, -125, -117, -110, -102, -95, -87, -80, -72, -65, -57, -50, -43, -36, -29, -21, -14, -7, 0,
    7, 14, 21, 29, 36, 43, 50, 57, 65, 72, 80, 87, 95, 102, 110, 117, 125, 133, 141, 149, 158, 166, 175, 184, 193,
    202, 211, 220, 230, 240, 251, 262, 273, 284, 296, 309, 322, 336, 351, 366, 383, 401, 422, 444, 470, 501, 538,
    589, 677, 800};

namespace {

constexpr int kMaxRecords = 256;

// A reply line put together piece by piece; what does not fit is cut.
struct TextLine
{
    char text[4096] = "";
    size_t used = 0;
    void Add(const char *format, ...) __attribute__((format(printf, 2, 3)))
    {
        va_list args;
        va_start(args, format);
        const int n = std::vsnprintf(text + used, sizeof text - used, format, args);
        va_end(args);
        // vsnprintf returns the length the whole piece would have had, so a cut piece must not
        // carry used past the buffer. With used at 4090 and a piece of 20 characters, used becomes
        // 4095, the place of the closing zero, and later calls add nothing.
        if (n > 0)
            used = used + size_t(n) < sizeof text ? used + size_t(n) : sizeof text - 1;
    }
};

// The records of the position of a hit (they stay valid while no other lookup runs).
int CopyPositionRecords(const BookHit &hit, LocalBookRecord *out)
{
    int n = 0;
    const LocalBookRecord first = *hit.record;
    // The records of one position lie next to each other, so the copy runs on from the hit until
    // the position changes or out is full. Records before hit.record are not seen, and those
    // beyond the first 256 are left out.
    for (const LocalBookRecord *r = hit.record; SamePosition(r, first) && n < kMaxRecords; ++r)
        out[n++] = *r;
    return n;
}

void BookMoveLine(engine::MoveCode move, const LocalBookRecord &record, int side, uint32_t weightSum, int eloBase)
{
    char text[8];
    PlainMoveText(move, text);
    const int bookClass = RecordClass(record);
    // The share is in tenths of a percent, cut and not rounded: a weight of 3 in a sum of 8 gives
    // 375, printed as 37.5%. A sum of zero gives a share of zero instead of a division by zero.
    const uint32_t share = weightSum ? 1000 * ClassWeight(bookClass) / weightSum : 0;
    const BookStatistics s = RestoreStatistics(record);
    const uint32_t games = s.Games();
    // Without games there is no score to divide out, so the move is shown as a novelty with its
    // share only.
    if (games == 0) {
        engine::SayLine("%s%s novelty play=%u.%u%%", text, ClassText(bookClass), share / 10, share % 10);
        return;
    }
    // White's score in tenths of a percent, a draw counting half; the 64-bit product keeps large
    // game counts from overflowing. With 4 wins and 4 draws in 10 games it is (4 + 8) * 500 / 10 =
    // 600, that is 60.0%, and Black as side to move is shown 40.0%.
    const uint32_t white = uint32_t((uint64_t(s.draws) + 2 * uint64_t(s.whiteWins)) * 500 / games);
    // Adding 5 rounds to the nearest whole percent for the table: 600 gives index 60 and a
    // difference of 72, so White performed 72 points above Black's rating.
    const int dp = kScoreToRatingDifference[(white + 5) / 10];
    // The score is the side to move's; results, ratings and performance are White's for both sides,
    // as the application's reader of book lines (shared with the online books) expects them.
    const uint32_t score = side == engine::kWhite ? white : 1000 - white;
    const int whiteElo = eloBase + s.whiteEloOffset, blackElo = eloBase + s.blackEloOffset;
    const int performance = blackElo + dp;
    engine::SayLine("%s%s %2u.%u%% games=%u +%u=%u-%u year=%d elo=%u v %u perf=%d play=%u.%u%%", text,
        ClassText(bookClass), score / 10, score % 10, games, s.whiteWins, s.draws, s.blackWins, s.year,
        unsigned(whiteElo), unsigned(blackElo), performance, share / 10, share % 10);
}

} // namespace

void PrintBookMoves(int side, uint32_t flags)
{
    if ((flags & kBookBits) != kBookBits || !Book.valid) {
        engine::SayLine("No book found");
        return;
    }
    engine::SearchPosition &root = engine::RootPosition();
    const BookHit hit = LocalBookLookup(BookKeyA(root), BookKeyB(root), 0);
    if (!hit.found) {
        engine::SayLine("No book moves");
        return;
    }
    // The mark only moves forward, so listing an earlier position again does not lower it.
    if (Helper.lastBookPly < RootPly())
        Helper.lastBookPly = RootPly();
    static LocalBookRecord records[kMaxRecords];
    const int count = CopyPositionRecords(hit, records);
    uint32_t weightSum = 0;
    // The sum covers the copied records, including those that match no legal move below, so the
    // printed shares may add up to less than 100%.
    for (int i = 0; i < count; ++i)
        weightSum += ClassWeight(RecordClass(records[i]));

    // The candidates: the legal moves of the position.
    static engine::ScoredMove moves[engine::kMovesPerPly];
    engine::ScoredMove *end = engine::GeneratePseudoLegalMoves(root, moves);
    int legal = 0;
    // A generated move may turn out illegal, which MakeMove reports only after trying it; the move
    // is taken back in both cases. Legal moves are packed to the front of the same array, which
    // works because the write index cannot pass the read index.
    for (engine::ScoredMove *m = moves; m < end; ++m) {
        const bool ok = engine::MakeMove(root, m->move);
        engine::UnmakeMove(root);
        if (ok)
            moves[legal++] = *m;
    }
    const int eloBase = BookEloBase(Book.header);
    int listed = 0;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < legal; ++k) {
            // Only the squares are compared, as the other bits of a record's move may differ from
            // the generated one. If several legal moves share the same squares, the record gets a
            // line for each.
            if ((moves[k].move & engine::kMoveSquaresMask) != (records[i].move & engine::kMoveSquaresMask))
                continue;
            // Counted even when requests are not enabled, so that "No book moves" below means no
            // match and not merely that nothing was printed.
            ++listed;
            if (flags & kRequestsEnabled)
                BookMoveLine(moves[k].move, records[i], side, weightSum, eloBase);
        }
    if (listed == 0)
        engine::SayLine("No book moves");
}

void PrintBookTries()
{
    static LocalBookRecord records[kMaxRecords];
    int last = 0;
    for (int k = 0; k < Game.count; ++k) {
        GoToPosition(k);
        const engine::SearchPosition &root = engine::RootPosition();
        // The search does not stop at the first miss, because a game can leave the book and come
        // back to it by another move order.
        if (LocalBookLookup(BookKeyA(root), BookKeyB(root), Game.moves[k]).found)
            last = k + 1;
    }
    // If the last book move has index 9 in a game of 30 plies, last is 10 and plies is 11, which
    // takes in the first move after the book. A game with no book move still gets its first ply
    // listed.
    const int plies = last + 1 < Game.count ? last + 1 : Game.count;
    bool outMarked = false;
    for (int k = 0; k < plies; ++k) {
        GoToPosition(k);
        const engine::SearchPosition &root = engine::RootPosition();
        const engine::MoveCode move = Game.moves[k];
        TextLine line;
        char text[8];
        line.Add("%s", PlainMoveText(move, text));
        const BookHit played = LocalBookLookup(BookKeyA(root), BookKeyB(root), move);
        int playedClass = -1;
        uint32_t games = 0;
        if (played.found) {
            playedClass = RecordClass(*played.record);
            // Class and game count are taken out now, because the lookup for the tries below may
            // make the record of this hit invalid.
            games = RestoreStatistics(*played.record).Games();
            line.Add("%s games=%u", ClassText(playedClass), games);
        } else if (!outMarked) {
            // Only the first move missing from the book is marked; later misses show the bare
            // move.
            line.Add("N");
            outMarked = true;
        }
        // Tries: the book's stronger moves here, those of the first try's class.
        if (playedClass < 3 && games < 3000) {
            const BookHit position = LocalBookLookup(BookKeyA(root), BookKeyB(root), 0);
            const int count = position.found ? CopyPositionRecords(position, records) : 0;
            int tryClass = -1;
            for (int i = 0; i < count; ++i) {
                if ((records[i].move & engine::kMoveSquaresMask) == (move & engine::kMoveSquaresMask))
                    continue;
                const int c = RecordClass(records[i]);
                if (c < 3 || c <= playedClass || (tryClass >= 0 && c != tryClass))
                    continue;
                // Moves with fewer than 3 games are passed over before tryClass is set, so they do
                // not decide which class the tries of this ply have.
                if (RestoreStatistics(records[i]).Games() < 3)
                    continue;
                char squares[8];
                line.Add(" try %s%s", SquaresText(records[i].move, squares), ClassText(c));
                tryClass = c;
            }
        }
        engine::SayLine("%s", line.text);
    }
    GoToPosition(Game.count);
}

} // namespace helper
