// Book writing; see bookwriter.h.
#include "bookwriter.h"

#include "bookkey.h"
#include "bookmath.h"

#include "state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace helper {

// Turns a BookContents in memory into a local book file. WriteLocalBookFile orders the records by
// position, writes the header, then packs, enciphers and writes one record after another. The keys
// of an entry come from RootBookKeys, which reads the engine's root position, so that position
// must be set up before the call.
int DateCodeOf(int year, int month, int day)
{
    // A month counts as 31 days and a year as 372, which keeps codes in date order: 2015-03-02
    // gives 372 + 62 + 1 = 435.
    return (year - 2014) * 372 + (month - 1) * 31 + (day - 1);
}

uint8_t WeightByteOfClass(int moveClass)
{
    // u = b & 31 from 12 on gives 2^(u / 4) << 10: classes 3 to 7 map to u = 12, 16, ... 28.
    return moveClass >= 3 && moveClass <= 7 ? uint8_t(12 + 4 * (moveClass - 3)) : 0;
}

void EncipherStatistics(uint32_t block[5])
{
    // Zero stays zero: the statistics of records without games need no power.
    if (!(block[0] | block[1] | block[2] | block[3] | block[4]))
        return;
    PowerModular(block, block, kBookPrivateExponent, 5, kBookModulus, kBookWords);
}

void RootBookKeys(uint32_t &keyA, uint32_t &keyB)
{
    keyA = BookKeyA(engine::RootPosition());
    keyB = BookKeyB(engine::RootPosition());
}

bool WriteLocalBookFile(const std::string &path, const BookContents &book, std::string &error)
{
    std::vector<size_t> order(book.entries.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indices are sorted because the book is const; the stable sort keeps the order of records
    // that share both keys.
    std::stable_sort(order.begin(), order.end(), [&book](size_t a, size_t b) {
        const BookEntry &x = book.entries[a], &y = book.entries[b];
        return x.keyA != y.keyA ? x.keyA < y.keyA : x.keyB < y.keyB;
    });
    LocalBookHeader header {};
    header.magic = kLocalBookMagic;
    header.records = uint32_t(book.entries.size());
    header.variations = book.variations;
    header.games = book.games;
    header.version = book.year ? uint32_t(DateCodeOf(book.year, book.month, book.day)) << 16 | uint32_t(book.version & 0xffff)
                               : uint32_t(book.version);
    // Derived from the header, so its fields must be filled in before this call.
    const int base = BookEloBase(header);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = path + ": cannot be written";
        return false;
    }
    bool ok = std::fwrite(&header, sizeof header, 1, f) == 1;
    for (size_t i : order) {
        const BookEntry &e = book.entries[i];
        LocalBookRecord r {};
        r.keyA = e.keyA;
        r.keyB = e.keyB;
        // Squares take bits 0 to 11 and the class bits 12 to 14: 0x31c with class 6 becomes
        // 0x631c.
        r.move = uint16_t((e.move & 0x0fff) | ((e.moveClass & 7) << 12));
        r.weight = e.weight >= 0 ? uint8_t(e.weight) : WeightByteOfClass(e.moveClass);
        BookStatistics s {};
        s.whiteWins = e.whiteWins;
        s.draws = e.draws;
        s.blackWins = e.blackWins;
        s.year = e.year ? e.year : 1845;
        s.whiteEloOffset = std::clamp(e.whiteElo - base, 0, 2047);
        s.blackEloOffset = std::clamp(e.blackElo - base, 0, 2047);
        PackStatistics(s, r.statistics);
        EncipherStatistics(r.statistics);
        ok = ok && std::fwrite(&r, sizeof r, 1, f) == 1;
    }
    // The close comes first in the expression, so the file is closed even after a failed write,
    // and a failing final flush counts as an error.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        error = path + ": cannot be written";
    return ok;
}

} // namespace helper
