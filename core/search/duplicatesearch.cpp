/*
 * Finds games that are copies of one another and decides which of each pair is kept. In search(),
 * index() keys and sorts the games, findDuplicates() cuts the sorted keys into groups, canMatch()
 * filters pairs by signature, and check() compares moves, headers and annotations. Candidate pairs
 * wait in m_pending so that their games are read in batches into a cache that lasts for one batch.
 * Accepted duplicates enter m_skipped and take no further part. DuplicateFinder runs the header
 * search, then the signature search without the duplicates already found, and joins both results.
 */
#include "duplicatesearch.h"

#include <database.h>
#include <databasequery.h>
#include <gamecolumns.h>
#include <indexfile.h>

#include <formatpgn.h>
#include <progressoperation.h>

#include <gamesignature.h>

#include <algorithm>

namespace {

// Plies by which the shorter of two header-equal games may fall short and still count
// as a copy without a header match.
constexpr int LengthTolerance = 20;
// Names that short say too little for the exact search to trust them.
constexpr int ShortestName = 8;
// One equal tag gives at most 3 points, so a single agreement is not enough.
constexpr int HeaderScoreNeeded = 4;

// Year and opening are not among the columns because indexRows takes them from the signature.
constexpr int HeaderColumns = DatabaseQuery::column(DatabaseQuery::GameIdIndex)
    | DatabaseQuery::column(DatabaseQuery::ResultIndex) | DatabaseQuery::column(DatabaseQuery::WhiteIdIndex)
    | DatabaseQuery::column(DatabaseQuery::BlackIdIndex);

} // namespace

// ---- AbstractDuplicate

AbstractDuplicate::AbstractDuplicate(Database *database, ProgressOperation *progress, const DuplicateList &skip)
    : m_database(database)
    , m_found(database)
    , m_progress(progress)
{
    // Originals stay in play: a further copy of one of them must still find its pair.
    for (const DuplicateGame &pair : skip)
        m_skipped.insert(pair.duplicate);
}

AbstractDuplicate::~AbstractDuplicate() = default;

// index() must come first, as it fills the keyed games that findDuplicates() groups. After a
// cancel the pairs found so far are dropped and the list returned is empty.
DuplicateList AbstractDuplicate::search()
{
    index();
    findDuplicates();
    return isCancelled() ? DuplicateList(m_database) : m_found;
}

bool AbstractDuplicate::isCancelled() const
{
    return m_progress && m_progress->isCancelled();
}

void AbstractDuplicate::nextStep(int steps)
{
    if (m_progress)
        m_progress->nextSteps(steps);
}

bool AbstractDuplicate::isAnnotated(int game) const
{
    const GameSignature signature = m_database->signature(game);
    return signature.containsAttribute(GameSignature::Variations)
        || signature.containsAttribute(GameSignature::Comments);
}

// Expects games sorted so that equal keys are neighbours, since a group is simply a run of them. A
// run longer than GroupLimit is cut, and games from different parts are not compared; this bounds
// the pairs, of which n games have n(n - 1) / 2. The last checkPending handles groups still
// waiting below the batch size.
template<class Key>
void AbstractDuplicate::checkGroups(const std::vector<KeyedGame<Key>> &games)
{
    QList<int> group;
    for (size_t first = 0; first < games.size();) {
        size_t last = first + 1;
        while (last < games.size() && last - first < size_t(GroupLimit) && games[last].sameKey(games[first]))
            ++last;
        if (last - first > 1) {
            group.clear();
            for (size_t i = first; i < last; ++i)
                group.append(games[i].game);
            checkGroup(group);
        }
        nextStep(int(last - first));
        if (isCancelled())
            return;
        first = last;
    }
    checkPending();
}

template<class Key>
void AbstractDuplicate::countLeftOut(const std::vector<KeyedGame<Key>> &games)
{
    // Each search owes the progress two steps per game. Keyed games get their second step in
    // checkGroups, so all the rest is paid here: with 1000 games of which 900 are keyed, 1100
    // steps now and 900 later.
    nextStep(int(qMin<qint64>(2 * m_database->size() - qint64(games.size()), INT_MAX)));
}

// Collects the pairs worth reading; nothing is loaded yet. The test b < c takes each pair once and
// puts the lower number in the original's place, which check() may still reverse. Games without a
// possible partner do not enter involved and are never read for this group.
void AbstractDuplicate::checkGroup(const QList<int> &games)
{
    Pending pending;
    for (const int b : games) {
        for (const int c : games) {
            if (isCancelled())
                return;
            if (b < c && canMatch(b, c)) {
                pending.pairs.append(DuplicateGame(b, c));
                if (!pending.involved.contains(b))
                    pending.involved.append(b);
                if (!pending.involved.contains(c))
                    pending.involved.append(c);
            }
        }
    }
    if (pending.pairs.isEmpty())
        return;
    m_pendingGames += pending.involved.size();
    m_pending.append(pending);
    if (m_pendingGames >= PendingGames)
        checkPending();
}

void AbstractDuplicate::checkPending()
{
    if (m_pending.isEmpty())
        return;
    // One read for the games of all waiting groups; the groups are then checked in order.
    QList<int> involved;
    involved.reserve(m_pendingGames);
    for (const Pending &pending : std::as_const(m_pending))
        involved.append(pending.involved);
    prepareCache(involved);
    for (const Pending &pending : std::as_const(m_pending)) {
        for (const DuplicateGame &pair : pending.pairs) {
            if (isCancelled())
                break;
            // Tested here and not when the pair was collected, because pairs accepted meanwhile
            // change the answer. With copies 1, 2 and 3, accepting (1, 2) and (1, 3) makes (2, 3)
            // superfluous.
            if (isSkipped(pair.original) || isSkipped(pair.duplicate))
                continue;
            add(check(pair));
        }
    }
    // Reached after a cancel too, since the break above leaves only the inner loop; the next batch
    // must start with an empty cache and a zero count.
    clearCache();
    m_pending.clear();
    m_pendingGames = 0;
}

// Loads moves and header for every game of the batch, and the stored records for annotated ones,
// which compareAnnotated needs. check() relies on this having run: move() and game() fall back to
// empty values for a game that is not cached.
void AbstractDuplicate::prepareCache(const QList<int> &games)
{
    QList<int> sorted = games;
    std::sort(sorted.begin(), sorted.end());
    DatabaseQuery query
        = m_database->gameList(DatabaseQuery::AllColumns, GameSet(m_database, sorted), DatabaseQuery::StorageOrder);
    while (query.next()) {
        const int number = query.id();
        m_moves.insert(number, query.gameMoves());
        const bool annotated = isAnnotated(number);
        // Annotated games are decoded only where their stored records differ.
        m_games.insert(number, query.header());
        if (annotated)
            m_stored.insert(number, query.storedMoves());
    }
}

void AbstractDuplicate::clearCache()
{
    m_moves.clear();
    m_games.clear();
    m_stored.clear();
}

SimpleGame AbstractDuplicate::move(int game) const
{
    return m_moves.value(game, SimpleGame(QByteArray()));
}

Game AbstractDuplicate::game(int game) const
{
    return m_games.value(game);
}

// Returns the pair, possibly turned round so that the game to keep comes first, or a default pair
// of two zeros, which add() discards as invalid. The cheap header test precedes the move
// comparison when exact moves are asked for.
DuplicateGame AbstractDuplicate::check(DuplicateGame pair)
{
    const DuplicateGame invalid;
    if (exactMoves() && !matchHeader(pair))
        return invalid;
    const bool firstAnnotated = isAnnotated(pair.original);
    const bool secondAnnotated = isAnnotated(pair.duplicate);
    if (firstAnnotated && secondAnnotated)
        return compareAnnotated(pair);
    // The annotated game takes the original's place, so that its comments and variations are the
    // ones kept.
    if (secondAnnotated)
        pair.swap();
    const SimpleGame first = move(pair.original);
    const SimpleGame second = move(pair.duplicate);
    if (exactMoves() && first.plyCount() != second.plyCount())
        return invalid;
    const int comparison = first.compare(second);
    if (comparison == 3)
        return invalid;
    // The same moves from different set-up positions are different games.
    if (first.hasNonstandardPosition() && first.startingPosition().toFen() != second.startingPosition().toFen())
        return invalid;
    // Result 1 asks for the pair to be turned round. An annotated original must not become the
    // duplicate, so such a pair is given up instead.
    if (comparison == 1) {
        if (isAnnotated(pair.original))
            return invalid;
        pair.swap();
    }
    if (exactMoves())
        return pair;
    // Games of 40 and 25 plies differ by 15 and pass at once; 80 and 50 differ by 30 and need a
    // matching header. So does a game without moves, which would otherwise pass as the beginning
    // of any short game.
    const int difference = qAbs(first.plyCount() - second.plyCount());
    const int shorter = qMin(first.plyCount(), second.plyCount());
    if (difference <= LengthTolerance && shorter >= 1)
        return pair;
    return matchHeader(pair) ? pair : invalid;
}

void AbstractDuplicate::add(DuplicateGame pair)
{
    if (!pair.isValid())
        return;
    m_found.append(pair);
    // Only the duplicate leaves: with n copies of a game, the one kept pairs with all n - 1.
    m_skipped.insert(pair.duplicate);
}

// With exact moves, result and both names must agree as well, and a name of seven characters is
// refused even when equal. Without them the names are not looked at here.
bool AbstractDuplicate::matchHeader(DuplicateGame pair) const
{
    const Game a = game(pair.original);
    const Game b = game(pair.duplicate);
    if (exactMoves()) {
        if (a.tag(TagResult) != b.tag(TagResult))
            return false;
        for (const Tag tag : {TagWhite, TagBlack}) {
            if (a.tag(tag) != b.tag(tag) || a.tag(tag).size() < ShortestName)
                return false;
        }
    }
    int score = 0;
    for (const Tag tag : {TagDate, TagEventDate, TagSite, TagEvent}) {
        const QString value = a.tag(tag);
        if (value != b.tag(tag))
            continue;
        // Agreement counts more the more it says: 1 for two empty values, 2 for up to five
        // characters, 3 beyond. An equal ten-character date and an event date missing from both
        // give 3 + 1 = 4, just enough.
        score += value.isEmpty() ? 1 : value.size() <= 5 ? 2 : 3;
    }
    return score >= HeaderScoreNeeded;
}

DuplicateGame AbstractDuplicate::compareAnnotated(DuplicateGame pair) const
{
    // Games stored alike with the same tags are written alike: most copies are found so,
    // without writing them.
    const auto original = m_stored.constFind(pair.original);
    const auto duplicate = m_stored.constFind(pair.duplicate);
    if (original != m_stored.cend() && duplicate != m_stored.cend()
        && original->mainline == duplicate->mainline && original->annotations == duplicate->annotations
        && original->deleted == duplicate->deleted
        && game(pair.original).tags() == game(pair.duplicate).tags())
        return pair;
    // The cache holds header and records apart; this joins them into a complete game for the
    // writer.
    const auto whole = [this](int number) {
        Game game = this->game(number);
        const auto stored = m_stored.constFind(number);
        if (stored != m_stored.cend())
            stored->addTo(&game);
        return game;
    };
    FormatPgn writer;
    // Two annotated games count as copies only if their written text is identical, so a difference
    // that shows in the text keeps both.
    return writer.saveGame(whole(pair.original)) == writer.saveGame(whole(pair.duplicate)) ? pair
                                                                                           : DuplicateGame();
}

// ---- HeaderDuplicate

bool HeaderKey::operator<(const HeaderKey &other) const
{
    // Keep the same fields here and in qHash below: a field that was hashed but not compared would
    // give equal keys different hashes.
    return std::tie(whiteId, blackId, year, opening, result)
        < std::tie(other.whiteId, other.blackId, other.year, other.opening, other.result);
}

size_t qHash(const HeaderKey &key, size_t seed)
{
    return qHashMulti(seed, key.whiteId, key.blackId, key.year, key.result, key.opening);
}

DuplicateList HeaderDuplicate::candidates(Database *database, ProgressOperation *progress, const DuplicateList &skip)
{
    HeaderDuplicate search(database, progress, skip);
    return search.search();
}

void HeaderDuplicate::index()
{
    // Carries the outcome out of the block, so that memory is released before the progress moves
    // or indexRows queries the database.
    bool keyed = false;
    {
        const MemoryPass memory = m_database->memoryPass();
        const GameColumns *columns = memory.columns();
        const IndexFile &signatures = memory.index();
        // The signatures are indexed by game number, so the quick way is taken only if there are
        // at least as many as games.
        if (columns && signatures.size() >= memory.games()) {
            m_keyed = KeyedGames::sorted<HeaderKey>(columns->size(), [&](int game, KeyedGame<HeaderKey> &key) {
                if (isSkipped(game))
                    return false;
                const GameSignature &signature = signatures[game];
                key.key = HeaderKey {columns->whiteId(game), columns->blackId(game), signature.year(),
                    int(signature.result()), signature.opening()};
                key.hash = qHash(key.key);
                return true;
            });
            keyed = true;
        }
    }
    // The progress moves after the pass; without the columns every row is read.
    if (keyed)
        countLeftOut(m_keyed);
    else
        indexRows();
}

void HeaderDuplicate::indexRows()
{
    m_keyed.clear();
    m_keyed.reserve(size_t(m_database->size()));
    DatabaseQuery query = m_database->gameList(HeaderColumns);
    while (query.next()) {
        if (isCancelled())
            return;
        const int number = query.id();
        // The progress moves row by row: this pass reads every row and can take seconds.
        if (isSkipped(number)) {
            // A skipped game will not appear in checkGroups, so both of its steps are paid at
            // once; other games pay one here and one there.
            nextStep(2);
            continue;
        }
        const GameSignature signature = m_database->signature(number);
        KeyedGame<HeaderKey> keyed;
        keyed.key = HeaderKey{query.whiteId(), query.blackId(), signature.year(), int(query.result()), signature.opening()};
        keyed.hash = KeyedGames::spread(qHash(keyed.key));
        keyed.game = number;
        m_keyed.push_back(keyed);
        nextStep();
    }
    // checkGroups compares neighbours only, so the rows, which arrive in query order, must be
    // sorted first.
    std::sort(m_keyed.begin(), m_keyed.end());
}

void HeaderDuplicate::findDuplicates()
{
    checkGroups(m_keyed);
}

bool HeaderDuplicate::canMatch(int a, int b)
{
    // Judges by the two signatures alone, which spares reading the moves of pairs that cannot
    // match.
    return m_database->signature(a).canBeSimilarGame(m_database->signature(b));
}

// ---- SignatureDuplicate

DuplicateList SignatureDuplicate::candidates(
    Database *database, ProgressOperation *progress, const DuplicateList &skip)
{
    SignatureDuplicate search(database, progress, skip);
    return search.search();
}

void SignatureDuplicate::index()
{
    {
        const MemoryPass memory = m_database->memoryPass();
        const IndexFile &signatures = memory.index();
        // The smaller of both counts keeps every index within the signatures. Only signatures are
        // needed here, so there is no second way through the rows as in HeaderDuplicate.
        m_keyed = KeyedGames::sorted<quint64>(int(qMin<qint64>(memory.games(), signatures.size())),
            [&](int game, KeyedGame<quint64> &keyed) {
                const GameSignature &signature = signatures[game];
                // Games left out here are neither grouped nor compared; countLeftOut pays their
                // steps.
                if (isSkipped(game) || signature.isTrivialGame())
                    return false;
                keyed.key = signature.gameHash();
                // The key is a hash already and serves as its own.
                keyed.hash = keyed.key;
                return true;
            });
    }
    countLeftOut(m_keyed);
}

void SignatureDuplicate::findDuplicates()
{
    checkGroups(m_keyed);
}

bool SignatureDuplicate::canMatch(int a, int b)
{
    return m_database->signature(a).canBeSameGame(m_database->signature(b));
}

// ---- DuplicateFinder

DuplicateFinder::DuplicateFinder(Database *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_duplicates(database)
    , m_progress(std::make_unique<ProgressOperation>(database, tr("Finding duplicates in %1").arg(database->name()),
          int(qMin<qint64>(4 * database->size(), INT_MAX))))
{ }

DuplicateFinder::~DuplicateFinder() = default;

// finished() is emitted after a cancel as well, with an empty list. The list is also emptied at
// the start, so results of an earlier run do not remain.
void DuplicateFinder::find()
{
    m_duplicates = DuplicateList(m_database);
    if (!run())
        m_duplicates = DuplicateList(m_database);
    emit finished();
}

bool DuplicateFinder::run()
{
    if (m_database->isEmpty())
        return true;
    const DuplicateList byHeader = HeaderDuplicate::candidates(m_database, m_progress.get(), DuplicateList(m_database));
    if (m_progress->isCancelled())
        return false;
    // The header pairs are passed as the skip list, so their duplicates cannot be found twice.
    // Their originals can still become duplicates here, which is why pointToKeptGames has to
    // follow.
    const DuplicateList bySignature = SignatureDuplicate::candidates(m_database, m_progress.get(), byHeader);
    m_duplicates = byHeader;
    m_duplicates.append(bySignature);
    pointToKeptGames(m_duplicates);
    // Sorting comes after the redirection because that changes the originals, the only field
    // compared. Pairs with the same original keep the order in which they were found.
    std::stable_sort(m_duplicates.begin(), m_duplicates.end());
    return !m_progress->isCancelled();
}

// A game is a duplicate at most once and leaves the search then, so following originals
// always ends at a game that is kept.
void DuplicateFinder::pointToKeptGames(DuplicateList &pairs)
{
    QHash<int, int> originalOf;
    originalOf.reserve(pairs.size());
    for (const DuplicateGame &pair : std::as_const(pairs))
        originalOf.insert(pair.duplicate, pair.original);
    for (DuplicateGame &pair : pairs) {
        // With the pairs (1, 2), (5, 1) and (7, 5), the original of 2 moves from 1 to 5 and then
        // to 7, which is no one's duplicate. The map is filled beforehand, so changing pairs in
        // the loop does not disturb the lookups.
        auto next = originalOf.constFind(pair.original);
        while (next != originalOf.cend()) {
            pair.original = next.value();
            next = originalOf.constFind(pair.original);
        }
    }
}
