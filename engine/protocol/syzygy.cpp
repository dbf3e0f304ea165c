// Syzygy tablebases; see syzygy.h.
#include "syzygy.h"

#include "say.h"
#include "tables.h"

#include <tbprobe.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// Loads Syzygy endgame tables and answers win/draw/loss and distance probes for the search. A load
// checks the candidate files, links the usable ones into a private folder and hands that folder to
// the probing core, which is reached through a replaceable set of function pointers.
// LaunchSyzygyLoader runs InitSyzygy on a detached thread, and loaderState tells everyone else
// when it has ended. Loads and core swaps hold g_tableLock for writing; probes merely try to
// read-lock it. Headers are checked later, at the first probe of a material, and the verdicts are
// cached.
SyzygyState Syzygy = {0, 0, 0, {}, {}};

namespace {

// Where locks nest, the order is g_loaderMutex, then g_tableLock, then g_headerMutex: a probe
// takes the header mutex while it holds the read lock, and a load that could not get a thread runs
// under the loader mutex. Another order could deadlock.
pthread_rwlock_t g_tableLock = PTHREAD_RWLOCK_INITIALIZER;
pthread_mutex_t g_loaderMutex = PTHREAD_MUTEX_INITIALIZER;
// The detached thread reads the path from here, because the caller's string may be gone by then.
// It is written under g_loaderMutex while no load runs; longer paths are cut to 255 characters.
char g_loaderPath[256];

// --- Fathom as the probing core ----------------------------------------------------------------

bool FathomInit(const char *folders)
{
    return tb_init(folders);
}

unsigned FathomLargest()
{
    return TB_LARGEST;
}

struct Boards
{
    uint64_t white, black, kings, queens, rooks, bishops, knights, pawns;
};

// Fathom takes one set per colour and one per piece kind over both colours, so the two sides' kind
// boards are merged. Index 0 of a side holds all its men.
Boards BoardsOf(const SearchPosition &pos)
{
    const auto both = [&](int kind) { return pos.bitboards[0][kind] | pos.bitboards[1][kind]; };
    return Boards {pos.bitboards[0][0], pos.bitboards[1][0], both(kKing), both(kQueen), both(kRook),
        both(kBishop), both(kKnight), both(kPawn)};
}

// --- Table headers, checked before the probing core reads a table ---------------------------------
// The probing core parses a table's header at its first probe and stops the process on piece codes
// it does not know, so a damaged file that passed the magic test is checked here first, once.

bool PieceCodeKnown(int code)
{
    // The codes 0, 7, 8 and 15 are the ones refused out of the 16 a nibble can hold.
    return (code >= 1 && code <= 6) || (code >= 9 && code <= 14);
}

// Walks the piece lists that follow the 5 leading bytes. KQvKR has 4 pieces and no pawn, so there
// is one block of 1 + 4 bytes and the file needs at least 10. KPvKP has four blocks of 2 + 4 bytes
// and needs 29.
bool HeaderSound(const unsigned char *map, size_t size, const char *material, bool wdl)
{
    int pieces = 0, pawns[2] = {0, 0}, side = 0;
    for (const char *c = material; *c; ++c) {
        if (*c == 'v') {
            side = 1;
            continue;
        }
        ++pieces;
        if (*c == 'P')
            ++pawns[side];
    }
    if (size < 5)
        return false;
    const unsigned char flags = map[4];
    // With this flag a win/draw/loss table carries a second piece code in the high nibble of each
    // byte, so both nibbles are checked. For a distance table the high nibble is ignored.
    const bool split = wdl && (flags & 1);
    const bool hasPawns = pawns[0] + pawns[1] > 0;
    const int files = hasPawns ? 4 : 1;
    const int lead = hasPawns && pawns[0] > 0 && pawns[1] > 0 ? 2 : 1;
    size_t at = 5;
    for (int f = 0; f < files; ++f) {
        // Checked before the block is read, so a truncated file is refused instead of being read
        // past its mapping.
        if (at + size_t(lead + pieces) > size)
            return false;
        for (int i = 0; i < pieces; ++i) {
            const unsigned char b = map[at + size_t(lead + i)];
            if (!PieceCodeKnown(b & 0x0f) || (split && !PieceCodeKnown(b >> 4)))
                return false;
        }
        at += size_t(lead + pieces);
    }
    return true;
}

// 0 unknown, 1 sound (or absent), 2 damaged; per linked file name, reset with the links.
struct HeaderVerdict
{
    char name[24];
    int verdict;
};
HeaderVerdict g_headers[1024];
int g_headerCount;
pthread_mutex_t g_headerMutex = PTHREAD_MUTEX_INITIALIZER;

// Opens the file through the link folder, the same place the core is pointed at. A file that opens
// but is empty or cannot be mapped counts as damaged.
bool LinkedFileSound(const char *file, const char *material, bool wdl)
{
    char path[800];
    std::snprintf(path, sizeof path, "%s/%s", Syzygy.linkFolder, file);
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true; // absent: the core finds no table and fails the probe itself
    struct stat st;
    bool sound = false;
    if (fstat(fd, &st) == 0 && st.st_size > 0) {
        void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map != MAP_FAILED) {
            sound = HeaderSound(static_cast<const unsigned char *>(map), size_t(st.st_size), material, wdl);
            munmap(map, size_t(st.st_size));
        }
    }
    close(fd);
    return sound;
}

// The mutex stays held during the file check, so two search threads meeting the same material do
// not both read the file and print the message.
bool FileSoundCached(const char *material, const char *extension)
{
    char file[24];
    std::snprintf(file, sizeof file, "%s%s", material, extension);
    pthread_mutex_lock(&g_headerMutex);
    int verdict = 0;
    for (int i = 0; i < g_headerCount && !verdict; ++i)
        if (std::strcmp(g_headers[i].name, file) == 0)
            verdict = g_headers[i].verdict;
    if (!verdict) {
        // Character 4 of the extension tells the kinds apart: 'w' in .rtbw, 'z' in .rtbz.
        verdict = LinkedFileSound(file, material, extension[4] == 'w') ? 1 : 2;
        if (verdict == 2)
            SayLine("info string Corrupted table."); // an info line: a bare text line is no UCI
        // With the cache full the verdict is still right, but it is worked out again at each probe
        // of that material.
        if (g_headerCount < 1024) {
            std::snprintf(g_headers[g_headerCount].name, sizeof g_headers[g_headerCount].name, "%s", file);
            g_headers[g_headerCount++].verdict = verdict;
        }
    }
    pthread_mutex_unlock(&g_headerMutex);
    return verdict == 1;
}

// Both orientations of the position's material name, as the table files may be named either way.
bool MaterialSound(const SearchPosition &pos, bool dtz)
{
    static const int kKinds[5] = {kQueen, kRook, kBishop, kKnight, kPawn};
    static const char kLetters[5] = {'Q', 'R', 'B', 'N', 'P'};
    // Room for seven letters and the terminator; the n < 7 test below keeps a side with more men
    // from overrunning it.
    char sides[2][8];
    for (int s = 0; s < 2; ++s) {
        int n = 0;
        sides[s][n++] = 'K';
        for (int k = 0; k < 5; ++k)
            for (int c = PopCount(pos.bitboards[s][kKinds[k]]); c > 0 && n < 7; --c)
                sides[s][n++] = kLetters[k];
        sides[s][n] = '\0';
    }
    // King and queen against king and rook gives KQvKR and KRvKQ. The orientation that has no file
    // passes as absent, so the one on disk decides.
    for (int first = 0; first < 2; ++first) {
        char material[20];
        std::snprintf(material, sizeof material, "%sv%s", sides[first], sides[first ^ 1]);
        if (!FileSoundCached(material, ".rtbw") || (dtz && !FileSoundCached(material, ".rtbz")))
            return false;
    }
    return true;
}

// Called during a load under the write lock, so no probe can store a verdict about the old links
// in between.
void ForgetHeaders()
{
    pthread_mutex_lock(&g_headerMutex);
    g_headerCount = 0;
    pthread_mutex_unlock(&g_headerMutex);
}

int FathomWdl(const SearchPosition &pos, bool *ok)
{
    *ok = false;
    if (!MaterialSound(pos, false))
        return 0;
    const Boards b = BoardsOf(pos);
    // The table value itself: the 50-move counter is the caller's business.
    const unsigned r = tb_probe_wdl_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
        b.pawns, pos.enPassant, pos.sideToMove == kWhite);
    *ok = r != TB_RESULT_FAILED;
    // Fathom numbers the results 0 (loss) to 4 (win) with the draw at 2, so subtracting 2 gives -2
    // to 2.
    return *ok ? int(r) - 2 : 0;
}

int FathomDtz(const SearchPosition &pos, bool *ok)
{
    *ok = false;
    if (!MaterialSound(pos, true))
        return 0;
    const Boards b = BoardsOf(pos);
    const unsigned r = tb_probe_root_impl(b.white, b.black, b.kings, b.queens, b.rooks, b.bishops, b.knights,
        b.pawns, pos.reversible, pos.enPassant, pos.sideToMove == kWhite, nullptr);
    *ok = r != TB_RESULT_FAILED && r != TB_RESULT_CHECKMATE && r != TB_RESULT_STALEMATE;
    // Stalemate is a known draw and succeeds with 0, whereas checkmate stays a failed probe.
    if (r == TB_RESULT_STALEMATE) {
        *ok = true;
        return 0;
    }
    if (!*ok)
        return 0;
    const int dtz = int(TB_GET_DTZ(r));
    const unsigned wdl = TB_GET_WDL(r);
    if (wdl == TB_DRAW)
        return 0;
    // Fathom's distance has no sign, so it comes from the result: a distance of 12 is returned as
    // 12 for a win or cursed win and as -12 for a loss or blessed loss.
    return wdl >= TB_CURSED_WIN ? dtz : -dtz;
}

// The core in use. Probes read it under the read lock, and SetSyzygyCore replaces it under the
// write lock.
SyzygyCore g_core = {FathomInit, FathomLargest, FathomWdl, FathomDtz};

// --- Table files ---------------------------------------------------------------------------------

void RemoveLinks()
{
    if (!Syzygy.linkFolder[0])
        return;
    if (DIR *dir = opendir(Syzygy.linkFolder)) {
        while (const dirent *e = readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            char path[800];
            std::snprintf(path, sizeof path, "%s/%s", Syzygy.linkFolder, e->d_name);
            // Removes the link itself; the table file it points to is untouched.
            unlink(path);
        }
        closedir(dir);
    }
}

void RemoveLinkFolder()
{
    // The links go first because rmdir refuses a folder that is not empty.
    RemoveLinks();
    if (Syzygy.linkFolder[0])
        rmdir(Syzygy.linkFolder);
}

// The folder is made once and reused by later loads, so the exit handler is registered a single
// time.
bool EnsureLinkFolder()
{
    if (Syzygy.linkFolder[0])
        return true;
    // A fixed place, made private (mode 0700) by mkdtemp, so no other user can plant links in it.
    std::snprintf(Syzygy.linkFolder, sizeof Syzygy.linkFolder, "%s", "/tmp/torvex-syzygy-XXXXXX");
    if (!mkdtemp(Syzygy.linkFolder)) {
        // A non-empty name means the folder exists, so it is cleared on failure and the next load
        // tries again.
        Syzygy.linkFolder[0] = 0;
        return false;
    }
    std::atexit(RemoveLinkFolder);
    return true;
}

// Why a table file cannot be used, or null when it can.
const char *TableFault(const char *path, bool wdl)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "cannot be opened";
    struct stat st;
    const char *fault = nullptr;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fault = "not a file";
    } else if (st.st_size == 0) {
        fault = "empty file";
    } else if (st.st_size % 64 != 16) {
        // A usable size leaves 16 when divided by 64: 80 and 144 pass, 100 leaves 36 and fails.
        // This also guarantees the 4 bytes compared below.
        fault = "incomplete file";
    } else {
        void *map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
        if (map == MAP_FAILED) {
            fault = "cannot be mapped";
        } else {
            static const unsigned char kWdlMagic[4] = {0x71, 0xe8, 0x23, 0x5d};
            static const unsigned char kDtzMagic[4] = {0xd7, 0x66, 0x0c, 0xa5};
            // The magic must match the extension, so a distance table renamed to .rtbw is refused.
            if (std::memcmp(map, wdl ? kWdlMagic : kDtzMagic, 4) != 0)
                fault = "corrupted table";
            munmap(map, size_t(st.st_size));
        }
    }
    close(fd);
    return fault;
}

// Links the usable tables of every folder (the first folder holding a name wins) into the link
// folder; returns the number of win/draw/loss tables linked.
int LinkTables(const char *path)
{
    int wdlTables = 0;
    // strtok_r writes into the string it splits, so it works on a copy.
    char copy[256];
    std::snprintf(copy, sizeof copy, "%s", path);
    char *save = nullptr;
    for (char *folder = strtok_r(copy, ":", &save); folder; folder = strtok_r(nullptr, ":", &save)) {
        DIR *dir = opendir(folder);
        if (!dir)
            continue;
        while (const dirent *e = readdir(dir)) {
            const char *name = e->d_name;
            const size_t n = std::strlen(name);
            // At least one character before the 5-character extension, and at most 15, which just
            // fit material with its terminator.
            if (n < 6 || n > 20)
                continue;
            const bool wdl = std::strcmp(name + n - 5, ".rtbw") == 0;
            const bool dtz = std::strcmp(name + n - 5, ".rtbz") == 0;
            char material[16];
            std::snprintf(material, sizeof material, "%.*s", int(n - 5), name);
            if ((!wdl && !dtz) || !IsSyzygyTableName(material))
                continue;
            char link[800], target[800];
            std::snprintf(link, sizeof link, "%s/%s", Syzygy.linkFolder, name);
            if (access(link, F_OK) == 0)
                continue;
            // A relative link target would be resolved from the link folder, not from the working
            // directory, so relative folders are made absolute.
            if (folder[0] == '/')
                std::snprintf(target, sizeof target, "%s/%s", folder, name);
            else {
                char cwd[512];
                std::snprintf(
                    target, sizeof target, "%s/%s/%s", getcwd(cwd, sizeof cwd) ? cwd : ".", folder, name);
            }
            // A faulty file gets no link, so a sound file of the same name in a later folder can
            // still be used.
            if (const char *fault = TableFault(target, wdl)) {
                SayLine("info string Syzygy table %s dropped: %s", name, fault);
                continue;
            }
            if (symlink(target, link) == 0 && wdl)
                ++wdlTables;
        }
        closedir(dir);
    }
    return wdlTables;
}

// State 2 releases the waiting launcher. State 0 is set after InitSyzygy has returned, so whoever
// waits for it finds the load complete.
void *LoaderThread(void *)
{
    Syzygy.loaderState = 2;
    InitSyzygy(g_loaderPath);
    Syzygy.loaderState = 0;
    return nullptr;
}

int PieceCount(const SearchPosition &pos)
{
    return PopCount(pos.bitboards[0][0] | pos.bitboards[1][0]);
}

} // namespace

const SyzygyCore kFathomCore = {FathomInit, FathomLargest, FathomWdl, FathomDtz};

// The write lock waits for running probes, so none sees a half-copied set. Nothing is loaded here:
// the table counts stay as they were until InitSyzygy runs with the new core.
void SetSyzygyCore(const SyzygyCore &core)
{
    pthread_rwlock_wrlock(&g_tableLock);
    g_core = core;
    pthread_rwlock_unlock(&g_tableLock);
}

bool IsSyzygyTableName(const char *name)
{
    // "K" pieces "vK" pieces: 3 to 6 pieces, letters Q R B N P in that order on each side.
    static const char kOrder[] = "QRBNP";
    const char *v = std::strchr(name, 'v');
    if (name[0] != 'K' || !v || v[1] != 'K')
        return false;
    int pieces = 2;
    for (const char *side : {name + 1, v + 2}) {
        int last = 0;
        for (const char *c = side; *c && *c != 'v'; ++c) {
            const char *at = std::strchr(kOrder, *c);
            // Letters must not step back in the order: KRQvK fails because Q (0) follows R (1).
            // Equal letters, as in KRRvK, pass.
            if (!at || !*c || int(at - kOrder) < last)
                return false;
            last = int(at - kOrder);
            ++pieces;
        }
    }
    // KvK has just its two kings and fails. The loop above stops at a 'v', so a second one needs
    // its own test.
    return pieces >= 3 && pieces <= 6 && std::strchr(v + 1, 'v') == nullptr;
}

// Holds the write lock for the whole load. Clearing pieceCount first lets probes give up without
// touching the lock.
int InitSyzygy(const char *path)
{
    pthread_rwlock_wrlock(&g_tableLock);
    Syzygy.pieceCount = 0;
    Syzygy.tableCount = 0;
    int result = 0;
    if (!path || !path[0]) {
        SayLine("info string No Syzygy Tablebases found: requires valid path or install");
    } else {
        SayLine("info string Loading Syzygy Tablebases on path %s", path);
        RemoveLinks();
        ForgetHeaders();
        if (std::strcmp(path, "<empty>") == 0 || !EnsureLinkFolder()) {
            g_core.init("");
        } else {
            Syzygy.tableCount = LinkTables(path);
            // When the core refuses the folder the count is cleared too, so largest is not asked
            // and probing stays off.
            if (!g_core.init(Syzygy.tableCount ? Syzygy.linkFolder : ""))
                Syzygy.tableCount = 0;
            const unsigned largest = Syzygy.tableCount ? g_core.largest() : 0;
            if (largest > 0) {
                // Capped at the 6 pieces that IsSyzygyTableName accepts, whatever the core
                // reports.
                result = int(largest > 6 ? 6 : largest);
                SayLine(
                    "info string Found %d Syzygy tablebases with up to %d pieces", Syzygy.tableCount, result);
            } else {
                SayLine("info string No Syzygy Tablebases found: requires valid path or install");
            }
        }
    }
    Syzygy.pieceCount = result;
    pthread_rwlock_unlock(&g_tableLock);
    return result;
}

namespace {

// With the loader mutex held.
bool RefuseWhileLoading()
{
    if (Syzygy.loaderState == 0)
        return false;
    SayLine("info string Syzygy tablebase are already being initialised using path %s", Syzygy.loadingPath);
    return true;
}

} // namespace

bool SyzygyLoadRefused()
{
    pthread_mutex_lock(&g_loaderMutex);
    const bool refused = RefuseWhileLoading();
    pthread_mutex_unlock(&g_loaderMutex);
    return refused;
}

// Keeps g_loaderMutex until the loader has left state 1, so a second caller sees either a running
// load, which it refuses, or a finished one.
void LaunchSyzygyLoader(const char *path)
{
    pthread_mutex_lock(&g_loaderMutex);
    if (RefuseWhileLoading()) {
        pthread_mutex_unlock(&g_loaderMutex);
        return;
    }
    SayLine("info string Launch background thread for Syzygy load");
    std::snprintf(g_loaderPath, sizeof g_loaderPath, "%s", path);
    std::snprintf(Syzygy.loadingPath, sizeof Syzygy.loadingPath, "%s", path);
    // Must be set before the thread exists. Set afterwards, it could overwrite the thread's 2 or
    // 0, and the loop below would never end.
    Syzygy.loaderState = 1;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, LoaderThread, nullptr) != 0) {
        // Without a thread the load runs on the caller, which then blocks until it is done.
        Syzygy.loaderState = 0;
        InitSyzygy(g_loaderPath);
    } else {
        pthread_detach(thread);
        // Waits for "not 1" rather than for 2, as a quick load may already be back at 0.
        while (Syzygy.loaderState == 1)
            usleep(1000);
    }
    pthread_mutex_unlock(&g_loaderMutex);
}

void WaitForSyzygyLoader()
{
    while (Syzygy.loaderState != 0)
        usleep(5000);
}

int ProbeSyzygyWdl(const SearchPosition &pos, bool *ok)
{
    *ok = false;
    // The unlocked count test keeps the common case without tables cheap. Castling is refused
    // because Syzygy tables do not cover positions with castling rights.
    if (Syzygy.pieceCount == 0 || pos.castling != 0 || pthread_rwlock_tryrdlock(&g_tableLock) != 0)
        return 0;
    int v = 0;
    // Tested again under the lock, since a reload may have finished after the first test.
    if (Syzygy.pieceCount != 0 && PieceCount(pos) <= Syzygy.pieceCount)
        v = g_core.wdl(pos, ok);
    pthread_rwlock_unlock(&g_tableLock);
    return *ok ? v : 0;
}

int ProbeSyzygyDtz(const SearchPosition &pos, bool *ok)
{
    *ok = false;
    if (Syzygy.pieceCount == 0 || pos.castling != 0 || pthread_rwlock_tryrdlock(&g_tableLock) != 0)
        return 0;
    int v = 0;
    if (Syzygy.pieceCount != 0 && PieceCount(pos) <= Syzygy.pieceCount)
        v = g_core.dtz(pos, ok);
    pthread_rwlock_unlock(&g_tableLock);
    return *ok ? v : 0;
}

// Nearer wins score higher: w = 2 with r = 1 at ply 10 gives a lower bound of 8053, and w = -2 an
// upper bound of -8053. A cursed win (w = 1) is such a win when r is 0; when r is 1 it is exact, 2
// above the drawn score.
void SyzygySearchScore(int w, int ply, int r, int drawValue, int materialTerm, int *score, uint32_t *bound)
{
    if (w < -r) {
        *bound = 0x10000;
        *score = ply - 8063;
    } else if (w > r) {
        *bound = 0x20000;
        *score = 8063 - ply;
    } else {
        *bound = 0x30000;
        *score = 2 * r * w + drawValue + materialTerm;
    }
}

// When the probe fails, score and bound are left unwritten, so they may be read only after a true
// result.
bool ProbeSyzygyInSearch(const SearchPosition &pos, int ply, int rule50, int drawValue, int materialTerm,
    int *score, uint32_t *bound)
{
    bool ok = false;
    const int w = ProbeSyzygyWdl(pos, &ok);
    if (!ok)
        return false;
    SyzygySearchScore(w, ply, rule50, drawValue, materialTerm, score, bound);
    return true;
}

} // namespace engine
