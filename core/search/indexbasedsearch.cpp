#include "indexbasedsearch.h"
#include "gameopeninglines.h"
#include "signaturepass.h"

#include <database.h>
#include <indexfile.h>
#include <simplegame.h>

#include <progressoperation.h>

#include <QHash>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>


namespace {

// Progress weights: a game decided by its signature, and one of the two passes over a
// game that is read.
constexpr int DecidedSteps = 10;
constexpr int CandidateSteps = 1;
constexpr int ReadSteps = 9;
constexpr qint64 ProgressChunk = 4096;
// Replayed games per slice of the threads that share them.
constexpr qint64 ReplaySlice = 2048;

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

    // What the database keeps in memory is read in one pass, which moves no progress (that
    // may process events, and so write): the signatures, side by side, the opening lines of
    // the games to be read, and the main lines held of those left. The others are read after it.
    GameSet candidates(database);
    std::vector<std::pair<int, quint16>> replayed;
    GameSet toRead(database);
    qint64 steps = 0;
    {
        const MemoryPass memory = database->memoryPass();
        const IndexFile &index = memory.index();
        // The in-memory columns first: a few bytes per game where the signature has a hundred.
        const GameColumns *inMemory = memory.columns();
        const DepartureTest departures = departureTest();
        const int inMemorySize = inMemory ? inMemory->size() : 0;
        const quint16 required = IndexFile::attributeBits(requiredAttributes());
        const QList<quint16> &summaries = index.summaries();
        const qsizetype summarized = summaries.size();
        const std::vector<quint8> answers
            = SignaturePass::answers(set, index, [&](int game, const GameSignature &signature) {
                  if (required && game >= 1 && game <= summarized && !(summaries.at(game - 1) & required))
                      return quint8(NoMatch);
                  return game >= 1 && game <= inMemorySize && !departures.passes(inMemory->departures(game))
                      ? quint8(NoMatch)
                      : checkSignature(signature);
              });
        // A game to be read may be decided by the start of its line that the opening index
        // knows, once per opening number.
        QHash<quint32, std::pair<quint8, quint16>> lineAnswers;
        QList<Move> moves;
        const auto lineAnswer = [&](int game) -> std::pair<quint8, quint16> {
            const GameSignature &signature = game >= 1 && game <= index.size() ? index[game] : GameSignature::empty();
            if (!decidesByLine() || !signature.hasOpeningData())
                return {ReadGame, 0};
            const auto known = lineAnswers.constFind(signature.opening());
            if (known != lineAnswers.constEnd())
                return known.value();
            std::pair<quint8, quint16> answer {ReadGame, 0};
            if (GameOpeningLines::knownMoves(signature.opening(), moves))
                answer.first = checkLine(moves, answer.second);
            lineAnswers.insert(signature.opening(), answer);
            return answer;
        };
        const qint64 total = set.size();
        for (qint64 i = 0; i < total; ++i) {
            const quint8 answer = answers[size_t(i)];
            if (answer == ReadGame) {
                const auto [decided, ply] = lineAnswer(set[i]);
                if (decided == ReadGame) {
                    candidates.append(set[i]);
                    steps += CandidateSteps;
                    continue;
                }
                if (decided == Match)
                    result.append(set[i], ply);
            } else if (answer == Match) {
                result.append(set[i]);
            }
            steps += DecidedSteps;
        }

        // The candidates whose main line is in memory are replayed side by side; the others
        // are read. Both are then joined in number order, as the query returns its rows.
        if (inMemory && decidesByMainLine()) {
            std::vector<int> held;
            QByteArray line;
            for (const int game : std::as_const(candidates)) {
                if (game >= 1 && game <= inMemorySize && inMemory->mainline(game, line))
                    held.push_back(game);
                else
                    toRead.append(game);
            }
            std::sort(held.begin(), held.end());
            held.erase(std::unique(held.begin(), held.end()), held.end());
            replayed = replayHeld(*inMemory, held);
            steps += qint64(held.size()) * ReadSteps;
        } else {
            toRead = candidates;
        }
    }
    progress.nextSteps(int(qMin<qint64>(steps, INT_MAX)));

    std::vector<std::pair<int, quint16>> read;
    if (!toRead.isEmpty()) {
        DatabaseQuery query = database->gameList(
            columns() | DatabaseQuery::column(DatabaseQuery::GameIdIndex), toRead, DatabaseQuery::StorageOrder);
        int readSteps = 0;
        while (query.next()) {
            const quint16 found = checkGame(query);
            if (found != NotFound)
                read.emplace_back(query.id(), found);
            if (++readSteps == ProgressChunk) {
                progress.nextSteps(readSteps * ReadSteps);
                readSteps = 0;
            }
        }
        progress.nextSteps(readSteps * ReadSteps);
    }
    std::vector<std::pair<int, quint16>> joined(replayed.size() + read.size());
    std::merge(replayed.cbegin(), replayed.cend(), read.cbegin(), read.cend(), joined.begin());
    for (const auto &[game, ply] : joined)
        result.append(game, ply);
    result.setDescription(description());
    return result;
}

std::vector<std::pair<int, quint16>> IndexBasedSearch::replayHeld(const GameColumns &columns, const std::vector<int> &games) const
{
    std::vector<quint16> answers(games.size(), NotFound);
    const auto replaySlice = [&](qint64 slice) {
        QByteArray line;
        const qint64 end = qMin<qint64>(qint64(games.size()), (slice + 1) * ReplaySlice);
        for (qint64 i = slice * ReplaySlice; i < end; ++i) {
            if (columns.mainline(games[size_t(i)], line))
                answers[size_t(i)] = checkMoves(SimpleGame(line));
        }
    };
    std::vector<qint64> slices;
    for (qint64 slice = 0; slice * ReplaySlice < qint64(games.size()); ++slice)
        slices.push_back(slice);
    if (slices.size() <= 1) {
        for (const qint64 slice : slices)
            replaySlice(slice);
    } else {
        QtConcurrent::blockingMap(slices, [&replaySlice](const qint64 &slice) { replaySlice(slice); });
    }
    std::vector<std::pair<int, quint16>> found;
    for (size_t i = 0; i < games.size(); ++i) {
        if (answers[i] != NotFound)
            found.emplace_back(games[i], answers[i]);
    }
    return found;
}

quint16 IndexBasedSearch::checkMoves(const SimpleGame &) const
{
    return NotFound;
}

quint8 IndexBasedSearch::checkLine(const QList<Move> &, quint16 &) const
{
    return ReadGame;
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
