// Local book file; see localbook.h.
#include "localbook.h"

#include "bookmath.h"
#include "helperstate.h"
#include "memory.h"
#include "position.h"
#include "say.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace helper {

// Opens a book file, checks its header and answers lookups by bisection, with the shared Book
// record holding the descriptor, header and window. A lookup reads single records from the file
// until it hits, then loads the surrounding records into the window, where the position's other
// moves are found. Hits point into that window, so the next successful bisection or a close
// invalidates them. AllocateBookWindow and OpenLocalBook must both come first, otherwise a lookup
// finds nothing.
LocalBookState Book = {-1, false, {}, nullptr, 0, 0};

namespace {

// Reads exactly the bytes asked for or fails: short reads are continued, interrupted ones
// repeated, and the end of the file counts as failure.
bool ReadAt(int fd, void *into, size_t bytes, uint64_t offset)
{
    size_t done = 0;
    while (done < bytes) {
        const ssize_t n = pread(fd, static_cast<char *>(into) + done, bytes - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool ReadRecord(int64_t index, LocalBookRecord &into)
{
    // Records start right after the 32-byte header, so index 2 lies at byte 96.
    return ReadAt(Book.fd, &into, sizeof into, 32 + 32 * uint64_t(index));
}

// Compares the key words of a record with (a, b): -1 below, 0 equal, 1 above.
int Compare(const LocalBookRecord &r, uint32_t a, uint32_t b)
{
    // The comparison is unsigned with key word A first; the file has to be sorted the same way for
    // the bisection to work.
    if (r.keyA != a)
        return r.keyA < a ? -1 : 1;
    if (r.keyB != b)
        return r.keyB < b ? -1 : 1;
    return 0;
}

// Reads up to a window of records from `first`; records that cannot be read end it.
void FillWindow(int64_t first)
{
    Book.windowFirst = first;
    Book.windowCount = 0;
    const int64_t left = int64_t(Book.header.records) - first;
    const int want = left < kBookWindowRecords ? int(left) : kBookWindowRecords;
    if (want <= 0)
        return;
    const uint64_t offset = 32 + 32 * uint64_t(first);
    size_t got = 0;
    const size_t bytes = size_t(want) * sizeof(LocalBookRecord);
    char *into = reinterpret_cast<char *>(Book.window);
    while (got < bytes) {
        const ssize_t n = pread(Book.fd, into + got, bytes - got, off_t(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    // Only whole records count: 100 bytes read give 3 records, and the partial fourth is left out.
    Book.windowCount = int(got / sizeof(LocalBookRecord));
}

void ReportHeader(const LocalBookHeader &h)
{
    // The code counts 31 days to a month and 372 to a year: 3302 is 8 years, 10 months and 16 days
    // past 2014.01.01, printed as 2022.11.17.
    const int code = BookDateCode(h);
    if (code >= 0)
        engine::SayLine("Book date=%04d.%02d.%02d version=%u positions=%u variations=%u games=%u",
            code / 372 + 2014, (code % 372) / 31 + 1, (code % 372) % 31 + 1, h.version & 0xffff, h.records,
            h.variations, h.games);
    else
        engine::SayLine("Book version=%u positions=%u variations=%u games=%u", h.version, h.records, h.variations,
            h.games);
}

} // namespace

bool AllocateBookWindow()
{
    if (!Book.window)
        Book.window = static_cast<LocalBookRecord *>(
            engine::AllocateTracked("local book buffer", kBookWindowRecords, sizeof(LocalBookRecord)));
    return Book.window != nullptr;
}

bool OpenLocalBook(const char *path)
{
    CloseLocalBook();
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    Book.fd = fd;
    // Only the loaded bit is cleared here; kBookInUse keeps its value until an accepted header
    // sets both.
    Helper.optionFlags &= ~kBookLoaded;
    LocalBookHeader h {};
    struct stat st;
    // The result is true because the file did open; Book.valid stays false, so lookups find
    // nothing. Reading the full header first also matters for the size check below, whose
    // subtraction needs at least 32 bytes.
    if (!ReadAt(fd, &h, sizeof h, 0) || h.magic != kLocalBookMagic || fstat(fd, &st) != 0)
        return true;
    // A record count the file cannot hold would send the bisection past its end.
    if (uint64_t(h.records) > (uint64_t(st.st_size) - sizeof h) / sizeof(LocalBookRecord)) {
        engine::SayLine("info string Book %s is damaged: %u records in %lld bytes", path, h.records,
            static_cast<long long>(st.st_size));
        return true;
    }
    Book.header = h;
    Book.valid = true;
    ReportHeader(h);
    Helper.optionFlags |= kBookBits;
    return true;
}

void CloseLocalBook()
{
    if (Book.fd >= 0)
        close(Book.fd);
    // The window buffer stays allocated for the next book; only its count is reset below.
    Book.fd = -1;
    Book.valid = false;
    Book.header = LocalBookHeader {};
    Book.windowCount = 0;
}

int BookDateCode(const LocalBookHeader &header)
{
    return header.version >= 0x10000 ? int(header.version >> 16) : -1;
}

int BookEloBase(const LocalBookHeader &header)
{
    // A book without a date has code -1 and so gets the lower base.
    return BookDateCode(header) >= 3302 ? 2199 : 1599;
}

uint32_t BookKeyA(const engine::SearchPosition &pos)
{
    // Bit 0 of the position key gives way to the side to move, so key word A is odd exactly when
    // White is to move.
    return (uint32_t(pos.key) & ~1u) | (pos.sideToMove == engine::kWhite ? 1u : 0u);
}

uint32_t BookKeyB(const engine::SearchPosition &pos)
{
    return uint32_t(pos.key >> 32);
}

BookHit LocalBookLookup(uint32_t keyA, uint32_t keyB, engine::MoveCode move)
{
    BookHit hit {false, 0, nullptr};
    if (Book.fd < 0 || !Book.valid || !Book.window)
        return hit;
    // An empty book gives high = -1: the loop is skipped and the index returned is 0.
    int64_t low = 0, high = int64_t(Book.header.records) - 1;
    int64_t m = -1;
    while (low <= high) {
        const int64_t middle = low + (high - low) / 2;
        LocalBookRecord r;
        if (!ReadRecord(middle, r)) {
            // A record that cannot be read counts as none: look below it.
            high = middle - 1;
            continue;
        }
        const int c = Compare(r, keyA, keyB);
        if (c < 0) {
            low = middle + 1;
        } else if (c > 0) {
            high = middle - 1;
        } else {
            m = middle;
            break;
        }
    }
    if (m < 0) {
        // After a miss, low is the place where the position would be inserted.
        hit.index = low;
        return hit;
    }
    // Starts 512 records before the hit, or at the start of the file: m = 700 gives first record
    // 188 and at = 512, while m = 100 gives 0 and 100.
    FillWindow((m > 512 ? m : 512) - 512);
    int at = int(m - Book.windowFirst);
    // The window read ended before the record that the bisection had found, so only its index can
    // be returned.
    if (at >= Book.windowCount) {
        hit.index = m;
        return hit;
    }
    // Bisection may land on any of the position's records; step back to the first one, but not
    // beyond the window.
    while (at > 0 && Compare(Book.window[at - 1], keyA, keyB) == 0)
        --at;
    if ((move & engine::kMoveSquaresMask) == 0) {
        hit.found = true;
        hit.index = Book.windowFirst + at;
        hit.record = &Book.window[at];
        return hit;
    }
    // Only the squares are compared, so a move is found whatever class either side carries in its
    // upper bits.
    for (; at < Book.windowCount && Compare(Book.window[at], keyA, keyB) == 0; ++at)
        if ((Book.window[at].move & engine::kMoveSquaresMask) == (move & engine::kMoveSquaresMask)) {
            hit.found = true;
            hit.index = Book.windowFirst + at;
            hit.record = &Book.window[at];
            return hit;
        }
    hit.index = Book.windowFirst + at;
    hit.record = at < Book.windowCount ? &Book.window[at] : nullptr;
    return hit;
}

bool SamePosition(const LocalBookRecord *record, const LocalBookRecord &first)
{
    // The bounds test must come first, as a record at the window's end may not be read.
    return record < WindowEnd() && record->keyA == first.keyA && record->keyB == first.keyB;
}

const LocalBookRecord *WindowEnd()
{
    return Book.window + Book.windowCount;
}

const char *ClassText(int bookClass)
{
    static const char *const kTexts[8] = {"?", "?!", "!?", "", "", "", "", "!"};
    return kTexts[bookClass & 7];
}

uint32_t ClassWeight(int bookClass)
{
    return bookClass >= 3 && bookClass <= 7 ? 1u << bookClass : 0;
}

// Draws are split over two words, the upper 10 bits in w[1] and the lower 11 in w[2]: 3000 draws
// are stored as 1 and 952. The year is 8 bits counted from 1845, so it reaches 2100.
BookStatistics UnpackStatistics(const uint32_t w[5])
{
    BookStatistics s;
    s.blackEloOffset = int(w[0] & 0x7ff);
    s.whiteEloOffset = int((w[0] >> 11) & 0x7ff);
    s.year = int((w[0] >> 22) & 0xff) + 1845;
    s.whiteWins = (w[1] >> 10) & 0x1fffff;
    s.blackWins = w[2] & 0x1fffff;
    s.draws = ((w[1] & 0x3ff) << 11) | ((w[2] >> 21) & 0x7ff);
    return s;
}

// Each value is cut to its field width: a win count above 2097151 loses its upper bits, and a year
// outside 1845 to 2100 wraps.
void PackStatistics(const BookStatistics &s, uint32_t w[5])
{
    const uint32_t year = uint32_t(s.year - 1845) & 0xff;
    w[0] = (uint32_t(s.blackEloOffset) & 0x7ff) | ((uint32_t(s.whiteEloOffset) & 0x7ff) << 11) | (year << 22);
    w[1] = ((s.draws >> 11) & 0x3ff) | ((s.whiteWins & 0x1fffff) << 10);
    w[2] = (s.blackWins & 0x1fffff) | ((s.draws & 0x7ff) << 21);
    w[3] = 0;
    w[4] = 0;
}

BookStatistics RestoreStatistics(const LocalBookRecord &record)
{
    // Works on a copy, so the record in the window stays enciphered and can be restored again.
    uint32_t block[5];
    std::memcpy(block, record.statistics, sizeof block);
    DecipherStatistics(block);
    return UnpackStatistics(block);
}

} // namespace helper
