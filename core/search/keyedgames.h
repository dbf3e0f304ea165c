// Games put in order by a key for the duplicate search, so that the games of one key stand
// together, newest first; a game whose key no other game has is left out, as it has no one to
// pair with. Almost every key of a large database is of one game, so the keys' hashes are
// computed first (in slices, side by side on the global thread pool, the calling thread among
// them) and a filter of bits finds those that may come twice; only the games of those are
// keyed and sorted. The hash only orders; keys are told apart by their own comparison.
#pragma once

#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <atomic>
#include <vector>

template<class Key>
struct KeyedGame
{
    quint64 hash = 0;
    Key key {};
    int game = 0;

    bool sameKey(const KeyedGame &other) const { return hash == other.hash && key == other.key; }
    bool operator<(const KeyedGame &other) const
    {
        if (hash != other.hash)
            return hash < other.hash;
        if (!(key == other.key))
            return key < other.key;
        return game > other.game;
    }
};

namespace KeyedGames {

// Spreads a key's hash over all 64 bits, so that its top bits pick the bits of the filter evenly.
inline quint64 spread(quint64 x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Games per slice: below twice that the calling thread does the work alone.
constexpr qint64 SliceSize = 1 << 16;

// Runs work(first, last) over [0, count) in slices, side by side when there are several.
template<class Work>
void inSlices(qint64 count, const Work &work)
{
    std::vector<qint64> starts;
    for (qint64 start = 0; start < count; start += SliceSize)
        starts.push_back(start);
    if (starts.size() <= 2) {
        if (count > 0)
            work(qint64(0), count);
        return;
    }
    QtConcurrent::blockingMap(starts, [&](const qint64 &start) { work(start, qMin(count, start + SliceSize)); });
}

// The games 1 to count that keyOf(game, keyed) accepts and whose key another accepted game
// shares (and a few that only share bits of its hash), in the order described above. keyOf
// sets the key and its hash, which need not be spread; it is asked from several threads at
// once and must only read.
template<class Key, class KeyOf>
std::vector<KeyedGame<Key>> sorted(int count, const KeyOf &keyOf)
{
    // Bits of the filter: about 16 per game, so that few single keys share a bit.
    int bits = 16;
    while (bits < 25 && (qint64(1) << bits) < 16 * qint64(count))
        ++bits;
    const int shift = 64 - bits;
    std::vector<std::atomic<quint64>> seen(size_t(1) << (bits - 6)), twice(seen.size());
    // The spread hash of every accepted game, odd; 0 for a game left out.
    std::vector<quint64> hashes(size_t(qMax(count, 0)));
    inSlices(count, [&](qint64 first, qint64 last) {
        KeyedGame<Key> keyed;
        for (qint64 i = first; i < last; ++i) {
            if (!keyOf(int(i + 1), keyed))
                continue;
            const quint64 hash = spread(keyed.hash) | 1;
            hashes[size_t(i)] = hash;
            const quint64 bit = hash >> shift;
            const quint64 mask = quint64(1) << (bit & 63);
            if (seen[bit >> 6].fetch_or(mask, std::memory_order_relaxed) & mask)
                twice[bit >> 6].fetch_or(mask, std::memory_order_relaxed);
        }
    });
    // Once every game is marked, the games of the bits that came twice, keyed in slices.
    std::vector<std::vector<KeyedGame<Key>>> slices(size_t((count + SliceSize - 1) / SliceSize));
    inSlices(count, [&](qint64 first, qint64 last) {
        for (qint64 i = first; i < last; ++i) {
            const quint64 hash = hashes[size_t(i)];
            const quint64 bit = hash >> shift;
            if (!hash || !(twice[bit >> 6].load(std::memory_order_relaxed) & (quint64(1) << (bit & 63))))
                continue;
            KeyedGame<Key> keyed;
            keyed.game = int(i + 1);
            keyOf(keyed.game, keyed);
            keyed.hash = hash;
            slices[size_t(i / SliceSize)].push_back(keyed);
        }
    });
    std::vector<KeyedGame<Key>> games;
    for (const std::vector<KeyedGame<Key>> &slice : slices)
        games.insert(games.end(), slice.begin(), slice.end());
    std::sort(games.begin(), games.end());
    return games;
}

} // namespace KeyedGames
