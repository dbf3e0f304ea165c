// The first pass of the searches that test signatures: one answer per game of a set, from
// the game's number and its signature in the in-memory search index (the empty signature for
// a game it lacks; the test touches it only when it needs it). Large sets are cut into slices that the global thread pool answers side by side,
// the calling thread among them; the test must therefore only read.
#pragma once

#include <gameset.h>
#include <indexfile.h>

#include <QtConcurrent/QtConcurrentMap>

#include <vector>

namespace SignaturePass {

// Games per slice: large enough that a slice outweighs waking a thread for it on a busy
// machine, so that only sets of several hundred thousand games are shared out.
constexpr qint64 SliceSize = 1 << 18;

template<class Test>
std::vector<quint8> answers(const GameSet &set, const IndexFile &index, const Test &test)
{
    const qint64 total = set.size();
    std::vector<quint8> answers(size_t(total), 0);
    const int indexed = index.size();
    const auto answerSlice = [&](qint64 slice) {
        const qint64 end = qMin(total, (slice + 1) * SliceSize);
        for (qint64 i = slice * SliceSize; i < end; ++i) {
            const int game = set[i];
            answers[size_t(i)] = quint8(test(game, game >= 1 && game <= indexed ? index[game] : GameSignature::empty()));
        }
    };
    std::vector<qint64> slices;
    for (qint64 slice = 0; slice * SliceSize < total; ++slice)
        slices.push_back(slice);
    if (slices.size() <= 1) {
        for (const qint64 slice : slices)
            answerSlice(slice);
    } else {
        QtConcurrent::blockingMap(slices, [&answerSlice](const qint64 &slice) { answerSlice(slice); });
    }
    return answers;
}

} // namespace SignaturePass
