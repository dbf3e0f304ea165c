#include "indexbasedsearch.h"

#include <database.h>
#include <indexfile.h>

#include <progressoperation.h>

namespace {

// Progress weights: a game decided by its signature, and one of the two passes over a
// game that is read.
constexpr int DecidedSteps = 10;
constexpr int CandidateSteps = 1;
constexpr int ReadSteps = 9;
constexpr qint64 ProgressBatch = 1 << 14;

} // namespace

IndexBasedSearch::IndexBasedSearch(QObject *parent)
    : Search(parent)
{ }

int IndexBasedSearch::columns() const
{
    return DatabaseQuery::column(DatabaseQuery::FenIndex) | DatabaseQuery::column(DatabaseQuery::MainlineIndex);
}

bool IndexBasedSearch::isDatabaseReady(const GameSet &set)
{
    if (set.database() && set.database()->isIndexAvailable())
        return true;
    setError(tr("Search index is not ready yet"));
    return false;
}

GameSet IndexBasedSearch::search(const GameSet &set)
{
    Database *database = set.database();
    GameSet result(database);
    if (!isDatabaseReady(set))
        return result;
    ProgressOperation progress(database, tr("Find matching games in %1...").arg(database->name()),
        int(qMin<qint64>(10 * set.size(), INT_MAX)), ProgressOperation::NotCancellable | ProgressOperation::ProcessEvents);

    // The steps are handed to the progress in batches: the bar moves as it would step by
    // step, without a call per game.
    qint64 steps = 0;
    const auto advance = [&progress, &steps](int weight) {
        steps += weight;
        if (steps >= ProgressBatch) {
            progress.nextSteps(int(steps));
            steps = 0;
        }
    };
    GameSet candidates(database);
    const IndexFile &index = *database->indexFile();
    const int indexed = index.size();
    for (const int game : set) {
        const GameSignature &signature = game >= 1 && game <= indexed ? index[game] : GameSignature::empty();
        switch (checkSignature(signature)) {
        case ReadGame:
            candidates.append(game);
            advance(CandidateSteps);
            break;
        case Match:
            result.append(game);
            advance(DecidedSteps);
            break;
        default:
            advance(DecidedSteps);
        }
    }

    if (!candidates.isEmpty()) {
        DatabaseQuery query = database->gameList(
            columns() | DatabaseQuery::column(DatabaseQuery::GameIdIndex), candidates, DatabaseQuery::StorageOrder);
        while (query.next()) {
            const quint16 found = checkGame(query);
            if (found != NotFound)
                result.append(query.id(), found);
            advance(ReadSteps);
        }
    }
    progress.nextSteps(int(steps));
    result.setDescription(description());
    return result;
}

int IndexBasedSearch::estimateSearchPercentage(const GameSet &set, GameSignature::Attribute attribute)
{
    const qint64 size = set.size();
    if (size < 20)
        return 0;
    const qint64 stride = size / 20;
    int hits = 0;
    for (qint64 index = 0; index < size; index += stride) {
        if (set.database()->signature(set[index]).containsAttribute(attribute))
            ++hits;
    }
    return qMax(1, 5 * hits);
}
