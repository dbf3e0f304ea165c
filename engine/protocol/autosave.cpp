// The PGN autosave; see autosave.h.
#include "autosave.h"

#include "engineoptions.h"
#include "fen.h"
#include "state.h"
#include "timemanager.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Writes finished games as PGN text: tags, a brace comment with the settings, then the moves, each
// followed by its time and, where it was searched, a score. FinishGame drives this: it judges the
// game, lets the book learn, then opens the file and hands it to WriteGame, which builds the moves
// with MoveText, TimeText and ScoreText. The functions share the Autosave record, so path, header
// and start position must be set before a game ends. Judging and learning have to come before
// writing, because WriteGame clears the searched flag that both of them read.
AutosaveState Autosave = {0, false, {}, {}, false, {}, {}, 0, 0, 0};

namespace {

// A line is flushed after the move that takes it past 60 characters, so printed lines can run
// somewhat longer than this.
constexpr int kLineLimit = 60;
constexpr int kClearedEntries = 544;
// Bits 8 to 11 of the game flags hold one code; the value 5 there marks a mating move.
constexpr uint16_t kEndCodeMask = 0x0f00;
constexpr uint16_t kEndCodeMate = 0x0500;

const char *OnOff(uint32_t word, int bit)
{
    return (word >> bit) & 1 ? "on" : "off";
}

// The low two bits pick the text, so the index cannot leave the table; 2 gives "1-0".
const char *ResultText(int resultClass)
{
    static const char *const texts[4] = {"*", "1/2-1/2", "1-0", "0-1"};
    return texts[resultClass & 3];
}

// Braces would end the settings comment early.
void CommentSafe(const char *text, char *out, int size)
{
    int n = 0;
    for (const char *c = text ? text : ""; *c && n < size - 1; ++c)
        out[n++] = (*c == '{' || *c == '}') ? '_' : *c;
    out[n] = 0;
}

// Writes the move in short algebraic form and returns its length, so that WriteGame can append at
// that offset. The low three bits of movedKind give the piece, bit 3 asks for the origin file and
// bit 4 for the origin rank.
int MoveText(const GameHistoryEntry &e, uint16_t flags, char *out)
{
    const MoveCode move = e.move;
    char *p = out;
    const int from = MoveFrom(move), to = MoveTo(move);
    // A castling code with both squares 0 is a null move, so it has to be tested before real
    // castling.
    if (move == kNoMove) {
        p += std::sprintf(p, "--");
    } else if (MoveKind(move) == kMoveCastle && from == 0 && to == 0) {
        p += std::sprintf(p, "NULLMV");
    } else if (MoveKind(move) == kMoveCastle) {
        p += std::sprintf(p, from < to ? "O-O" : "O-O-O");
    } else {
        const int kind = e.movedKind & 7;
        if (kind != kPawn && kind != kEmpty)
            *p++ = kPieceLetters[kind];
        if (e.movedKind & 8)
            *p++ = char('a' + FileOf(from));
        if (e.movedKind & 16)
            *p++ = char('1' + RankOf(from));
        const bool filesDiffer = FileOf(from) != FileOf(to);
        if (kind == kPawn && filesDiffer)
            *p++ = char('a' + FileOf(from));
        // A pawn that changes files while promoting has captured, so the 'x' is written even when
        // the move kind names the promotion and not a capture.
        const uint16_t k = MoveKind(move);
        if (k == kMoveCapture || k == kMoveEnPassant
            || (IsPromotion(move) && k != kMoveCapture && k != kMoveEnPassant && filesDiffer))
            *p++ = 'x';
        *p++ = char('a' + FileOf(to));
        *p++ = char('1' + RankOf(to));
        if (IsPromotion(move) && k != kMoveCapture && k != kMoveEnPassant)
            *p++ = kPieceLetters[PromotionKind(move)];
        if (move & kMoveCheckFlag)
            *p++ = '+';
        *p = 0;
    }
    // The mate mark takes the place of the last character, which is the '+' on a move flagged as
    // check.
    if ((flags & kEndCodeMask) == kEndCodeMate && p > out)
        p[-1] = '#';
    return int(p - out);
}

// Opens the brace that ScoreText or the caller closes. Milliseconds are cut to whole seconds:
// 59999 gives "{59", 75000 gives "{1:15" and 3725000 gives "{1:02:05".
int TimeText(int32_t t, char *out)
{
    if (t < 0)
        t = 0;
    const int s = t / 1000;
    if (t <= 59999)
        return std::sprintf(out, "{%d", s);
    if (t <= 3599999)
        return std::sprintf(out, "{%d:%02d", s / 60, s % 60);
    return std::sprintf(out, "{%01d:%02d:%02d", s / 3600, (s / 60) % 60, s % 60);
}

// Closes the brace opened by TimeText. Up to 7799 the score is printed with 128 as 1.00, so 200
// gives 200 * 100 / 128 = 156, shown as 1.56. Above 7800 it is a distance to mate: 8189 gives
// (8193 - 8189) >> 1 = 2, shown as +M2.
int ScoreText(int K, char *out)
{
    const int magnitude = K < 0 ? -K : K;
    if (magnitude <= 7799) {
        const int v = K * 100 / 128;
        // -1 belongs here too: -100 / 128 truncates to 0, which the branch below would print as
        // "-0.00".
        if (K >= -1)
            return std::sprintf(out, " %d.%02d/%d} ", v / 100, v % 100, 0);
        const int m = -v;
        return std::sprintf(out, " -%d.%02d/%d} ", m / 100, m % 100, 0);
    }
    if (magnitude == 7800)
        return std::sprintf(out, " MATE N/%d} ", 0);
    if (K > -7800)
        return std::sprintf(out, " +M%d/%d} ", (8193 - K) >> 1, 0);
    // The side to move is mated: the count is the magnitude (a second minus sign would be no number).
    return std::sprintf(out, " -M%d/%d} ", (K + 8192) >> 1, 0);
}

} // namespace

void PgnEscape(const char *text, char *out, int size)
{
    int n = 0;
    // Stops two short of size because one character can take two bytes and the terminator needs
    // one more.
    for (const char *c = text ? text : ""; *c && n < size - 2; ++c) {
        if (*c == '\\' || *c == '"')
            out[n++] = '\\';
        // Line ends would split the tag; they cannot be escaped in PGN.
        out[n++] = (*c == '\n' || *c == '\r') ? ' ' : *c;
    }
    out[n] = 0;
}

void ConfigureAutosave(const char *folder, const char *fileName, const char *engineName, int versionStyle)
{
    // A null file name empties the path, and FinishGame then writes nothing.
    if (fileName)
        std::snprintf(Autosave.path, sizeof Autosave.path, "%s%s", folder, fileName);
    else
        Autosave.path[0] = 0;
    std::snprintf(Autosave.engineName, sizeof Autosave.engineName, "%s", engineName);
    Autosave.versionStyle = versionStyle;
}

void SetAutosaveHeader(const char *header, bool createFolder)
{
    std::snprintf(Autosave.header, sizeof Autosave.header, "%s", header ? header : "");
    Autosave.createFolder = createFolder;
}

namespace {

// Makes every missing folder of the file's path; false when one cannot be made.
bool MakeFolderOf(const char *file)
{
    char path[sizeof Autosave.path];
    std::snprintf(path, sizeof path, "%s", file);
    // Cuts the path at each slash in turn: "/a/b/g.pgn" makes "/a", then "/a/b". Starting at the
    // second character skips the root slash, and a folder that already exists is no failure.
    for (char *p = path + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = 0;
        if (mkdir(path, 0755) != 0 && errno != EEXIST)
            return false;
        *p = '/';
    }
    return true;
}

// Opens the file for appending; a new (or empty) file first gets the header.
FILE *OpenAutosaveFile()
{
    if (Autosave.createFolder && !MakeFolderOf(Autosave.path))
        return nullptr;
    struct stat st;
    const bool fresh = stat(Autosave.path, &st) != 0 || st.st_size == 0;
    FILE *f = std::fopen(Autosave.path, "a");
    if (f && fresh)
        std::fputs(Autosave.header, f);
    return f;
}

} // namespace

void NoteGameStart(bool setUpTag)
{
    Autosave.setUpTag = setUpTag;
    // The text is taken now because the root position has moved on to the final position by the
    // time the game is written.
    PositionToFen(RootPosition(), Autosave.startFen, sizeof Autosave.startFen);
}

void WriteGame(FILE *out, const GameOutcome &outcome, const BookSettings &book, const AutosaveSettings &s)
{
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char name[160];
    PgnEscape(Autosave.engineName, name, sizeof name);
    std::fprintf(out, "[Event \"%s\"]\n[Site \"\"]\n[Date \"%04d.%02d.%02d\"]\n[Round \"%d\"]\n",
        "T15 Auto Save", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, Autosave.gameCounter);
    // An outcome without a known side carries -1, which lists the engine as Black.
    const bool engineWhite = outcome.engineSide == kWhite;
    if (engineWhite)
        std::fprintf(out, "[White \"%s\"]\n[Black \"Player\"]\n", name);
    else
        std::fprintf(out, "[White \"Player\"]\n[Black \"%s\"]\n", name);
    if (s.strengthRate != 0)
        std::fprintf(out, "[%sElo \"%d\"]\n", engineWhite ? "White" : "Black", s.uciElo);
    std::fprintf(out, "[Result \"%s\"]\n", ResultText(outcome.resultClass));
    if (Autosave.setUpTag) {
        char fen[300];
        PgnEscape(Autosave.startFen, fen, sizeof fen);
        std::fprintf(out, "[SetUp \"1\"]\n[FEN \"%s\"]\n", fen);
    }

    const uint32_t b = s.searchBits;
    char path[300];
    CommentSafe(s.nalimovPath, path, sizeof path);
    const bool olderDraw = Autosave.versionStyle & kAutosaveDrawByTorvexValue;
    // The brace opened here is closed at the end of whichever Sel or Null line follows, so the
    // path goes through CommentSafe first.
    std::fprintf(out, "{CT=%d/%d/%d%% Hash=%llu, Retain=%s, PosLrn=%s Tbs=%d/%dMb/d=%d %s=%d mpv=%d\n",
        s.physicalCores, s.threadsMax, s.cpuIdlePercent, (unsigned long long)(s.hashKB / 1024), OnOff(b, 10),
        OnOff(b, 29), s.nalimovMaxPieces, s.nalimovCacheMB, s.nalimovProbeDepth, olderDraw ? "draw" : "wdraw",
        olderDraw ? s.torvexDrawValue : s.whiteDrawValue, s.multiPV);
    std::fprintf(out, "tbs path=<%s>\n", path);
    std::fprintf(out, "%s Book=%s/%s Pos=%d BkLrn=%s %d Elo=%s/%d/%d\n", "Torvex15aBook.vbk",
        OnOff(book.bookBits, 19), kBookModeNames[book.bookMode & 3], s.bookCount, OnOff(b, 28), 128,
        OnOff(b, 20), s.uciElo, s.uciEloMax);
    if (Autosave.versionStyle & kAutosaveSelectivityLine)
        std::fprintf(out, "Sel=%d fp=%d comb=%s %s HM=%s swdl=%s}\n", s.selectivity, s.searchConfig / 16,
            OnOff(b, 30), s.styleName ? s.styleName : "", OnOff(b, 31), OnOff(b, 25));
    else
        std::fprintf(out, "Null=%s comb=%s %s HM=%s swdl=%s}\n", OnOff(b, 12), OnOff(b, 30),
            s.styleName ? s.styleName : "", OnOff(b, 31), OnOff(b, 25));

    char line[256];
    int used = 0;
    // Both counts limit the loop: ply p uses entry p - 1, which must not lie beyond the top entry.
    const int last
        = timeman::Time.recordedPlies < g_game.top + 1 ? timeman::Time.recordedPlies : g_game.top + 1;
    for (int p = 2; p <= last; ++p) {
        const GameHistoryEntry &e = g_game.entries[p - 1];
        MoveTimeRecord &r = timeman::RecordAt(p);
        const int index = p - 1;
        // N counts half-moves so that White's are even. With moveNumber 0, p = 2 gives N = 2 and
        // "1."; with moveNumber 1 it gives N = 3 and "1..." for a game that Black opens.
        const int N = index + g_game.moveNumber + 1;
        if (N % 2 == 0)
            used += std::sprintf(line + used, "%d.", N / 2);
        else if (p == 2)
            used += std::sprintf(line + used, "%d...", N / 2);
        used += MoveText(e, r.gameFlags, line + used);
        line[used++] = ' ';
        // The time spent is the difference from the record two plies back, the same side's
        // previous one; the first move measures from record 0.
        used += TimeText(r.time - timeman::RecordAt(p - 2).time, line + used);
        if (r.gameFlags & kGameFlagSearched) {
            // Black's score changes sign, as in JudgeGame, so positive values favour White
            // throughout the game.
            const int K = e.mover == kBlack ? -r.score : r.score;
            used += ScoreText(K, line + used);
            // The flag is spent here: writing the same game again would print this move without
            // its score.
            r.gameFlags &= uint16_t(~kGameFlagSearched);
        } else {
            used += std::sprintf(line + used, "} ");
        }
        if (used > kLineLimit) {
            std::fprintf(out, "%.*s\n", used, line);
            used = 0;
        }
    }
    std::fprintf(out, "%.*s %s\n\n", used, line, ResultText(outcome.resultClass));
}

bool FinishGame(const BookSettings &book, const AutosaveSettings &settings)
{
    // The counter supplies the Round tag and advances for unwritten games too, so rounds in the
    // file can skip numbers.
    ++Autosave.gameCounter;
    const GameOutcome outcome = JudgeGame();
    LearnFromGame(book);
    // A game that ended once ("ucinewgame", then "quit" without a new position) is not written twice.
    const uint64_t identity = (uint64_t(uint32_t(g_game.top)) << 32) ^ RootPosition().key;
    const bool again
        = Autosave.lastWritten == identity && Autosave.lastWrittenPlies == timeman::Time.recordedPlies;
    bool written = false;
    // Ply 2 is the first move, so three recorded plies mean at least two moves.
    if ((book.bookBits & kBookBitAutoSave) && timeman::Time.recordedPlies >= 3 && Autosave.path[0]
        && !again) {
        if (FILE *f = OpenAutosaveFile()) {
            WriteGame(f, outcome, book, settings);
            written = std::fclose(f) == 0;
            Autosave.lastWritten = identity;
            Autosave.lastWrittenPlies = timeman::Time.recordedPlies;
        }
    }
    // Runs for unwritten games as well: with the flags gone, JudgeGame and LearnFromGame find no
    // searched move to use a second time.
    for (int p = 0; p < kClearedEntries; ++p)
        timeman::RecordAt(p).gameFlags = 0;
    return written;
}

} // namespace engine
