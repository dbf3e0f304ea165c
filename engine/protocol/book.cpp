// Opening book probing and book learning; see book.h.
#include "book.h"

#include "makemove.h"
#include "memory.h"
#include "movegen.h"
#include "state.h"
#include "timemanager.h"
#include "ucioutput.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Finds moves in a sorted file of 8-byte records and adjusts those records after a game. OpenBook
// checks the file and fills the shared Book state; BookLookup searches the file and loads the
// records around a hit into Book.window. BookProbe and LearnFromGame both walk that window from
// the first matching record, the one to choose a move by weighted chance, the other to change the
// learn byte of moves played. Record pointers stay good until the next BookLookup or CloseBook.
// LearnFromGame needs the time records with their flags still set.
BookState Book = {-1, kBookOpenNone, 0, nullptr, 0, 0, {}, -1, 1};

namespace {

uint32_t SecondsNow()
{
    return uint32_t(std::time(nullptr));
}

} // namespace

// The seed is fetched through a pointer, so a function returning a fixed number in place of the
// clock makes the move choice repeatable.
uint32_t (*BookSeedClock)() = SecondsNow;

namespace {

constexpr uint32_t kMultiplier = 328474821u;

bool ReadRecord(uint32_t index, BookRecord &out)
{
    // The file is a 4-byte count followed by 8-byte records, so record 3 starts at 4 + 24 = 28. A
    // short read counts as failure.
    return pread(Book.fd, &out, sizeof out, off_t(4) + off_t(8) * index) == ssize_t(sizeof out);
}

// (key, check) pairs compare as one unsigned 40-bit number.
uint64_t Order(uint32_t key, uint8_t check)
{
    return (uint64_t(key) << 8) | check;
}

void ResetBookState()
{
    CloseBook();
    Book.lastBookPly = -1;
}

// The constructor of this static object registers the hook during program start, before main runs,
// so no other code has to call it.
struct ResetRegistration
{
    ResetRegistration() { RegisterResetHook(ResetBookState); }
} g_resetRegistration;

bool WritableFile(const char *path)
{
    return access(path, W_OK) == 0;
}

} // namespace

// The product wraps modulo 2^32. Each call advances the shared state, so the order in which
// records are scored decides which number each one gets.
uint32_t NextBookRandom()
{
    Book.bookRandom = Book.bookRandom * kMultiplier + 1;
    return Book.bookRandom;
}

int OpenBook(const char *folder, const char *name)
{
    CloseBook();
    char path[512];
    if (std::snprintf(path, sizeof path, "%s%s", folder, name) >= int(sizeof path))
        return kBookOpenNone;
    const size_t length = std::strlen(path);
    const size_t nameLength = std::strlen(name);
    // The length test makes sure that the replaced character belongs to the name and not to the
    // folder.
    if (nameLength >= 9) {
        char probe[512];
        std::memcpy(probe, path, length + 1);
        // The ninth character from the end is the letter of the default name "Torvex15aBook.vbk".
        for (char letter = 'z'; letter > 'a'; --letter) {
            // Letters are tried from 'z' down to 'b', so the latest writable variant wins; if
            // there is none, the name stays as given.
            probe[length - 9] = letter;
            if (WritableFile(probe)) {
                std::memcpy(path, probe, length + 1);
                break;
            }
        }
    }
    // The mode records which open succeeded. A read-only book can still be probed, but
    // LearnFromGame writes nothing to it.
    int mode = kBookOpenReadWrite;
    int fd = open(path, O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        mode = kBookOpenReadOnly;
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0)
        return kBookOpenNone;
    // For example, a book of 1000 records must be exactly 4 + 8 * 1000 = 8004 bytes long.
    uint32_t count = 0;
    struct stat st;
    // A count that disagrees with the size means a truncated or foreign file: the binary search
    // would read past its end or through unsorted bytes.
    if (pread(fd, &count, 4, 0) != 4 || fstat(fd, &st) != 0
        || uint64_t(st.st_size) != 4 + 8 * uint64_t(count)) {
        close(fd);
        if (UciOut)
            std::fprintf(UciOut, "info string Book %s damaged: record count does not match its size\n",
                path + std::strlen(folder));
        return kBookOpenNone;
    }
    Book.window
        = static_cast<BookRecord *>(AllocateTracked("book window", kBookWindowRecords, sizeof(BookRecord)));
    // The descriptor is not yet in Book, so CloseBook could not release it and it has to be closed
    // here.
    if (!Book.window) {
        close(fd);
        return kBookOpenNone;
    }
    Book.fd = fd;
    Book.openMode = mode;
    Book.count = count;
    Book.windowStart = Book.windowEnd = 0;
    std::snprintf(Book.fileName, sizeof Book.fileName, "%s", path + std::strlen(folder));
    if (UciOut) {
        std::fprintf(UciOut, "info string Book %s loaded: %u positions\n", Book.fileName, count);
        std::fflush(UciOut);
    }
    return mode;
}

// May be called with no book open, and more than once. It leaves lastBookPly alone, so reopening a
// book keeps the probing limit; ResetBookState clears that as well.
void CloseBook()
{
    if (Book.fd >= 0)
        close(Book.fd);
    Book.fd = -1;
    Book.openMode = kBookOpenNone;
    Book.count = 0;
    if (Book.window)
        FreeTracked(Book.window);
    Book.window = nullptr;
    Book.windowStart = Book.windowEnd = 0;
    Book.fileName[0] = 0;
}

void BookStatusText(char *out, int size)
{
    if (Book.openMode == kBookOpenReadWrite)
        std::snprintf(out, size_t(size), "%s OK", Book.fileName);
    else if (Book.openMode == kBookOpenReadOnly)
        std::snprintf(out, size_t(size), "%s READ ONLY", Book.fileName);
    else
        std::snprintf(out, size_t(size), "NO BOOK FOUND");
}

// Binary search with one small read per step. On a hit, *index and *record give the first loaded
// record of the run with this key and check. When the search ends without a match, *index is the
// place where such a record would be inserted; the early failures leave it untouched.
bool BookLookup(uint32_t key, uint32_t checkWord, uint32_t *index, BookRecord **record)
{
    if (Book.fd < 0 || Book.count == 0 || !Book.window)
        return false;
    const uint8_t check = uint8_t(checkWord >> 8);
    const uint64_t wanted = Order(key, check);
    int64_t lo = 0, hi = int64_t(Book.count) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        BookRecord r;
        if (!ReadRecord(uint32_t(mid), r)) {
            // An unreadable record matches nothing; the search goes on as if it were smaller.
            lo = mid + 1;
            continue;
        }
        const uint64_t have = Order(r.key, r.check);
        if (have == wanted) {
            // Up to 512 records before the hit are loaded so that the start of its run can be
            // found: mid = 2000 loads from 1488, mid = 100 from 0.
            const uint32_t start = uint32_t(mid > 512 ? mid - 512 : 0);
            uint32_t want = Book.count - start;
            if (want > kBookWindowRecords)
                want = kBookWindowRecords;
            const ssize_t got
                = pread(Book.fd, Book.window, size_t(want) * sizeof(BookRecord), off_t(4) + off_t(8) * start);
            if (got < ssize_t(sizeof(BookRecord)))
                return false;
            Book.windowStart = start;
            // A short read is accepted, and the window then ends after the last whole record that
            // arrived.
            Book.windowEnd = start + uint32_t(got / ssize_t(sizeof(BookRecord)));
            uint32_t at = uint32_t(mid);
            if (at >= Book.windowEnd)
                return false;
            // The search may land anywhere within a run of equal records, while callers walk
            // forward only, so step back to the first one.
            while (at > start
                && Order(Book.window[at - 1 - start].key, Book.window[at - 1 - start].check) == wanted)
                --at;
            *index = at;
            *record = &Book.window[at - start];
            return true;
        }
        if (have < wanted)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    *index = uint32_t(lo);
    return false;
}

namespace {

// Root moves of the book probe: the legal moves of the root position.
int LegalRootMoves(SearchPosition &pos, MoveCode *out)
{
    static ScoredMove list[256];
    ScoredMove *end = GeneratePseudoLegalMoves(pos, list);
    int n = 0;
    for (ScoredMove *m = list; m < end; ++m) {
        // UnmakeMove is needed after an illegal move too, since MakeMove changes the position
        // before its result is known.
        const int legal = MakeMove(pos, m->move);
        UnmakeMove(pos);
        if (legal)
            out[n++] = m->move;
    }
    return n;
}

// Key of the game position at ply p (1 = the set-up position) while p <= the game's top entry.
uint64_t GamePositionKey(int ply)
{
    const GameHistoryEntry &e = g_game.entries[ply];
    return (uint64_t(e.keyHigh) << 32) | e.keyLow;
}

// The new position after a book move repeats a game position with the same side to move.
bool RepeatsGamePosition(const SearchPosition &pos)
{
    // The root is ply top + 1 and the book move leads to top + 2. With top = 6 the new ply is 8,
    // and plies 4 and 2 are compared, as far back as the reversible count allows.
    const int newPly = g_game.top + 2;
    for (int back = 4; back <= pos.reversible; back += 2) {
        const int ply = newPly - back;
        if (ply < 1 || ply > g_game.top)
            break;
        if (GamePositionKey(ply) == pos.key)
            return true;
    }
    return false;
}

// Turns a record into a random score; BookProbe plays the highest, and 0 means the move is not to
// be played. The weight w sits in bits 12 to 14 of the move. The learn byte counts in the default
// mode alone, and there only with book learning on.
int64_t ScoreRecord(const BookRecord &r, const BookSettings &s)
{
    const int w = (r.move >> 12) & 7;
    const int o = 4 * w;
    const uint8_t L = r.learn;
    auto R = [](uint32_t mask) { return int64_t(NextBookRandom() & mask); };
    const bool limited = s.strengthLimit && (s.bookBits & kBookBitLimitKnowledge) && s.uciElo <= 2449;
    if (limited) {
        // The further the rating lies below 2450, the larger the constant part, which evens out
        // the weights: at 2000, d = 450, and the default mode adds 225 / 25 = 9 to o.
        const int d = 2450 - s.uciElo;
        switch (s.bookMode) {
        case BookWild:
            return (d / 4 + o) * R(0xff);
        case BookSurprise:
            if (w == 0)
                return 0;
            if (w == 1)
                return (d / 12) * R(0xff);
            return (d / 12 - o + 36) * R(0xff);
        case BookDynamic:
            return w <= 1 ? 0 : (o + d / 25) * R(0xff);
        default:
            return w <= 1 ? 0 : (o + (d / 2) / 25) * R(0xff);
        }
    }
    switch (s.bookMode) {
    case BookWild:
        return R(0xff) + 1;
    case BookSurprise:
        if (w == 0)
            return 0;
        if (w == 1)
            return R(0xff) + 1;
        // Lighter moves are favoured here: w = 2 gets the factor 8 and w = 7 the factor 3.
        return (10 - w) * (R(0xff) + 1);
    case BookDynamic:
        return w <= 1 ? 0 : o * (R(0x7f) + 1);
    default: {
        // Without learning v is 4 * w, so c is w again. Values below 12 give c < 3 and are not
        // played, which is the same limit that LearnFromGame uses.
        const int v = s.bookLearning ? (L & kLearnValueMask) : o;
        const int c = s.bookLearning ? v / 4 : w;
        if (c < 3)
            return 0;
        // The score doubles with every 4 points of v, with quarter steps between: v = 14 gives c =
        // 3 and 8 + 2 * 8 / 4 = 12. The won bit doubles the result, and each counted loss divides
        // it by 4.
        const int64_t D = (int64_t(1) << c) + ((v & 3) * (int64_t(1) << c)) / 4;
        int64_t score = D * 1024;
        if (s.bookLearning) {
            if (L & kLearnWonBit)
                score = D * 2048;
            score >>= 2 * ((L & kLearnLostMask) >> 5);
        }
        return score * (R(0x3f) + 1);
    }
    }
}

} // namespace

MoveCode BookProbe(int side, const BookSettings &s)
{
    if (!(s.bookBits & kBookBitOpen) || !(s.bookBits & kBookBitOwnBook) || Book.fd < 0)
        return kNoMove;
    SearchPosition &pos = RootPosition();
    const int ply = int(pos.ply);
    // Probing stops once more than 8 plies have passed since the last hit: after a hit at ply 10,
    // ply 18 is still tried and ply 19 is not. Before the first hit there is no limit.
    if (Book.lastBookPly != -1 && ply > Book.lastBookPly + 8)
        return kNoMove;
    // Bit 0 of the key is replaced by the side. LearnFromGame builds its key the same way, and the
    // two must stay in step.
    const uint32_t key = (uint32_t(pos.key) & ~1u) | uint32_t(1 - side);
    const uint32_t checkWord = uint32_t(pos.key >> 32);
    uint32_t index = 0;
    BookRecord *first = nullptr;
    if (!BookLookup(key, checkWord, &index, &first))
        return kNoMove;
    Book.bookRandom = BookSeedClock();
    // The hit is noted even if no move is returned in the end, which keeps probing alive for the
    // next plies.
    if (ply > Book.lastBookPly)
        Book.lastBookPly = ply;

    MoveCode moves[256];
    const int moveCount = LegalRootMoves(pos, moves);
    const uint8_t check = uint8_t(checkWord >> 8);
    MoveCode best = kNoMove;
    int64_t bestScore = 0;
    bool haveBest = false;
    // Records with the same key but another check belong to other positions; they are skipped, not
    // taken as the end of the run.
    for (BookRecord *r = first; r < Book.window + (Book.windowEnd - Book.windowStart) && r->key == key; ++r) {
        if (r->check != check)
            continue;
        for (int i = 0; i < moveCount; ++i) {
            MoveCode m = moves[i];
            if ((m & kMoveSquaresMask) != (r->move & kMoveSquaresMask))
                continue;
            // A promotion record names only the squares: the queen promotion is the book's move.
            if (IsPromotion(m) && MoveKind(m) != kMovePromoteQueen)
                continue;
            if (!MakeMove(pos, m) || RepeatsGamePosition(pos)) {
                UnmakeMove(pos);
                break;
            }
            // The undo entry of this move exists only until UnmakeMove, so the check flag has to
            // be read here.
            if (pos.undoTop->flags & kUndoGivesCheck)
                m |= kMoveCheckFlag;
            const int64_t score = ScoreRecord(*r, s);
            // The strict comparison keeps the earlier record when two scores are equal.
            if (!haveBest || score > bestScore) {
                haveBest = true;
                bestScore = score;
                best = m;
            }
            UnmakeMove(pos);
            break;
        }
    }
    if (haveBest && bestScore > 0 && s.multiPV == 1)
        return best;
    return kNoMove;
}

namespace {

// The game record seen by the learning: ply p (2 .. recordedPlies) is the move of
// g_game.entries[p - 1] with the time record of the ply it led to.
struct PlyView
{
    uint32_t keyLow, keyHigh;
    MoveCode move;
    int mover;
    int score;
    uint16_t flags;
};

// Clipped so that entry p - 1 of the last ply is still within the game record.
int RecordedPlies()
{
    int n = timeman::Time.recordedPlies;
    if (n > g_game.top + 1)
        n = g_game.top + 1;
    return n;
}

PlyView ViewPly(int p)
{
    const GameHistoryEntry &e = g_game.entries[p - 1];
    const MoveTimeRecord &t = timeman::RecordAt(p);
    return PlyView {e.keyLow, e.keyHigh, e.move, e.mover, t.score, t.gameFlags};
}

bool Searched(int p)
{
    return (ViewPly(p).flags & kGameFlagSearched) != 0;
}

// Working flags kept above the low byte of m in LearnFromGame; they are not the won and lost bits
// stored in a record.
constexpr int kWonFlag = 0x100;
constexpr int kLostFlag = 0x200;
constexpr uint16_t kBookPlyFlags = kGameFlagSearched | kGameFlagBookMove;

} // namespace

// Judges by the engine's last searched move, which is the last ply or, if the opponent moved last,
// the one before. The score is turned to White's view: above 256 White won, below -256 Black won,
// strictly within 96 of zero is a draw, and the rest stays unknown. A score of 300 for Black
// becomes -300, a Black win.
GameOutcome JudgeGame()
{
    GameOutcome out {ResultUnknown, -1};
    const int last = RecordedPlies();
    int p = 0;
    if (last >= 2 && Searched(last))
        p = last;
    else if (last >= 3 && Searched(last - 1))
        p = last - 1;
    if (p == 0)
        return out;
    const PlyView v = ViewPly(p);
    out.engineSide = v.mover;
    const int f = v.mover == kWhite ? v.score : -v.score;
    if (f > 256)
        out.resultClass = ResultWhiteWon;
    else if (f < -256)
        out.resultClass = ResultBlackWon;
    else
        out.resultClass = (f > -96 && f < 96) ? ResultDraw : ResultUnknown;
    return out;
}

// Rates the opening by the result and by the first searches after the last book move, packs the
// verdict into m, then walks back through the engine's book moves and spends it on their learn
// bytes. Returns the number of records written to the file.
int LearnFromGame(const BookSettings &s)
{
    const int last = RecordedPlies();
    int enginePly = 0;
    if (last >= 2 && Searched(last))
        enginePly = last;
    else if (last >= 3 && Searched(last - 1))
        enginePly = last - 1;
    if (enginePly == 0 || Book.fd < 0)
        return 0;
    const GameOutcome outcome = JudgeGame();
    const int e = outcome.engineSide;
    bool searchedBy[2] = {false, false};
    for (int p = 2; p <= last; ++p)
        if (Searched(p))
            searchedBy[ViewPly(p).mover & 1] = true;
    // Searched moves by both sides mean there was no separate opponent, so nothing is learned.
    if (searchedBy[0] && searchedBy[1])
        return 0;
    if (s.hashMb < 128 || s.strengthRate != 0 || s.bookMode != BookTournament || !s.bookLearning)
        return 0;

    int n = 0, flag = 0;
    const bool won = (outcome.resultClass == ResultWhiteWon && e == kWhite)
        || (outcome.resultClass == ResultBlackWon && e == kBlack);
    if (won) {
        n = 2;
        flag = kWonFlag;
    } else if (outcome.resultClass == ResultWhiteWon || outcome.resultClass == ResultBlackWon) {
        n = -4;
        flag = kLostFlag;
    }
    int bookPly = 0;
    // Steps of two stay with the engine's own moves and find its last one that carries both flags.
    for (int p = enginePly; p >= 2; p -= 2) {
        if ((ViewPly(p).flags & kBookPlyFlags) == kBookPlyFlags) {
            bookPly = p;
            break;
        }
    }
    if (bookPly == 0)
        return 0;
    // The first search should fall between -64 and 64 for White, or -128 and 0 for Black. The band
    // rises by 16 with each further search, so White's sixth runs from 16 to 144.
    const int base = e == kWhite ? -64 : -128;
    for (int k = 1; k <= 6; ++k) {
        const int p = bookPly + 2 * k;
        if (p > last || !Searched(p))
            break;
        const int score = ViewPly(p).score;
        const int low = base + 16 * (k - 1);
        const int high = low + 128;
        if (score <= low)
            --n;
        else if (score > high)
            ++n;
    }
    // The low byte holds the step plus 64, which keeps it positive for n from -10 to 8. A won game
    // with n = 3 gives 67 with kWonFlag set; a plain 64 means there is nothing to learn.
    int m = n + 64;
    if (flag == kWonFlag && n >= 0)
        m |= kWonFlag;
    else if (flag == kLostFlag)
        m |= kLostFlag;
    if (m == 64)
        return 0;

    int written = 0;
    for (int p = bookPly; p >= 2 && m != 64; p -= 2) {
        const PlyView v = ViewPly(p);
        if ((v.flags & kBookPlyFlags) != kBookPlyFlags)
            continue;
        const uint32_t key = (v.keyLow & ~1u) | uint32_t(1 - v.mover);
        uint32_t index = 0;
        BookRecord *first = nullptr;
        if (!BookLookup(key, v.keyHigh, &index, &first))
            continue;
        const uint8_t check = uint8_t(v.keyHigh >> 8);
        BookRecord *played = nullptr;
        int best = -1;
        bool goodLacksWon = false, goodZeroLost = false;
        BookRecord *windowEnd = Book.window + (Book.windowEnd - Book.windowStart);
        for (BookRecord *r = first; r < windowEnd && r->key == key; ++r) {
            if (r->check != check)
                continue;
            // The first record with the played squares is the one to change; the others are the
            // alternatives, from which best and the two good flags are taken.
            if (!played && (r->move & kMoveSquaresMask) == (v.move & kMoveSquaresMask)) {
                played = r;
                continue;
            }
            const int value = r->learn & kLearnValueMask;
            if (value > best)
                best = value;
            if (value >= 12) {
                if (!(r->learn & kLearnWonBit))
                    goodLacksWon = true;
                if (!(r->learn & kLearnLostMask))
                    goodZeroLost = true;
            }
        }
        if (!played)
            continue; // the book changed since the game
        const int delta = (m & 0xff) - 64;
        const int old = played->learn & kLearnValueMask;
        int g = old + delta;
        // The floor of 12 keeps a played move choosable, since ScoreRecord gives 0 below that: 14
        // with a step of -4 becomes 12, not 10.
        if (g < 12)
            g = 12;
        if (g > 31)
            g = 31;
        // Where a playable alternative existed, part of the step is used up before going further
        // back; a ply without one passes it on whole. With a step of 3, best = 20 and g = 17, m
        // drops by 2 and the next ply gets 1. The larger cut needs a step beyond 1, so the count
        // cannot cross 64.
        if (delta > 0 && best >= 12 && !((m & kWonFlag) && !goodLacksWon))
            m -= (g < best && delta > 1) ? 2 : 1;
        else if (delta < 0 && best >= 12 && !((m & kLostFlag) && !goodZeroLost))
            m += (g < best && delta < -1) ? 2 : 1;
        if (g != old || (m & (kWonFlag | kLostFlag))) {
            uint8_t byte = uint8_t((played->learn & (kLearnLostMask | kLearnWonBit)) | g);
            if (m & kWonFlag)
                byte |= kLearnWonBit;
            if (m & kLostFlag) {
                // The loss count stops when its bits are full, so the addition cannot carry into
                // the neighbouring bit.
                if ((byte & kLearnLostMask) != kLearnLostMask)
                    byte = uint8_t(byte + 0x20);
                // If a good alternative without losses was available, the loss is settled at this
                // ply and earlier moves are not marked for it.
                if (goodZeroLost)
                    m &= ~kLostFlag;
            }
            if (byte != played->learn) {
                played->learn = byte;
                // The offset in the window plus windowStart gives the record's place in the file:
                // slot 512 of a window starting at 1488 is record 2000.
                const uint32_t at = Book.windowStart + uint32_t(played - Book.window);
                if (Book.openMode == kBookOpenReadWrite
                    && pwrite(Book.fd, played, sizeof *played, off_t(4) + off_t(8) * at)
                        == ssize_t(sizeof *played))
                    ++written;
            }
        }
    }
    return written;
}

} // namespace engine
