/*
 * Sorts and reverses game lists by two routes. DefaultSort and CustomSort hand the numbers to
 * std::sort, comparing them or their ranks. DatabaseSort reads the tag values once, has TagOrder
 * turn them into ranks, drops each game into the bucket of its rank and writes the buckets back,
 * which keeps ties in list order. GameSetSort reuses those steps by overriding order(), which goes
 * through a game's place in the set the values came from. Each reverse() works on a list that the
 * same object has sorted.
 */
#include "gamesort.h"

#include "database.h"

#include <algorithm>

DefaultSort::DefaultSort(Qt::SortOrder order)
    : m_order(order)
{ }

void DefaultSort::sort(GameSet &set)
{
    // A set with every game sorts to 1 to N, which the all-games form expresses without a list or
    // a sort.
    if (m_order == Qt::AscendingOrder && set.isFull()) {
        set.fill();
        return;
    }
    if (m_order == Qt::AscendingOrder)
        std::sort(set.dataBegin(), set.dataEnd());
    else
        std::sort(set.dataBegin(), set.dataEnd(), std::greater<int>());
}

void DefaultSort::reverse(GameSet &set)
{
    const bool wasDescending = m_order == Qt::DescendingOrder;
    m_order = wasDescending ? Qt::AscendingOrder : Qt::DescendingOrder;
    if (wasDescending && set.isFull())
        set.fill();
    else
        std::reverse(set.dataBegin(), set.dataEnd());
}

CustomSort::CustomSort(const GameSet &itemOrder)
{
    setItemOrder(itemOrder);
}

void CustomSort::setItemOrder(const GameSet &itemOrder)
{
    m_itemOrder.fill(0, itemOrder.size() + 1);
    // The place in the order becomes the rank: the order 3,1,2 stores 0,1,2,0, so game 3 ranks 0,
    // game 1 ranks 1 and game 2 ranks 2.
    for (qint64 i = 0; i < itemOrder.size(); ++i) {
        const int game = itemOrder[i];
        if (game > 0 && game < m_itemOrder.size())
            m_itemOrder[game] = int(i);
    }
}

int CustomSort::rank(int game) const
{
    // Numbers the order does not know rank after every ordered game, in number order.
    return game >= 0 && game < m_itemOrder.size() ? m_itemOrder.at(game) : game + 1;
}

void CustomSort::sort(GameSet &set)
{
    // Games added since the order was set get their number plus one, the value rank() gives for an
    // unknown number. After an order of 3 games, whose ranks end at 2, game 4 gets 5.
    while (m_itemOrder.size() <= set.databaseSize())
        m_itemOrder.append(int(m_itemOrder.size()) + 1);
    std::sort(set.dataBegin(), set.dataEnd(), [this](int a, int b) { return rank(a) < rank(b); });
}

void CustomSort::reverse(GameSet &set)
{
    // The stored order is not turned, so a later sort() gives the forward order again.
    std::reverse(set.dataBegin(), set.dataEnd());
}

template<>
int TagOrder::TagOrderer<int>::convert(const QString &text) const
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}

template<>
std::pair<int, int> TagOrder::TagOrderer<std::pair<int, int>>::convert(const QString &text) const
{
    const TagOrderer<int> integer;
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // "3" gives (3, 0) and "3.10" gives (3, 10); "3.1.2" gives (3, 0), because "1.2" is no
    // integer.
    if (text.isEmpty() || dot < 0)
        return {integer.convert(text), 0};
    return {integer.convert(text.left(dot)), integer.convert(text.mid(dot + 1))};
}

template<>
QString TagOrder::TagOrderer<QString>::convert(const QString &text) const
{
    return text;
}

namespace {

// Ascending, the values b, a, b give the keys b, a and the key indexes 0, 1, 0. The sort puts key
// 1 first, so the keys rank 1, 0 and order becomes 0, 1, 0, 1 with a value count of 2.
template<class Key>
void rankValues(const QList<QString> &values, QList<int> &order, int &valueCount, Qt::SortOrder direction)
{
    const TagOrder::TagOrderer<Key> orderer;
    // Each value is hashed once: it gets the index of its distinct key, and the distinct
    // keys alone are sorted.
    QHash<Key, int> distinct;
    QList<Key> keys;
    QList<int> keyIndex;
    keyIndex.reserve(values.size());
    for (const QString &text : values) {
        const Key key = orderer.convert(text);
        auto found = distinct.constFind(key);
        if (found == distinct.constEnd()) {
            found = distinct.insert(key, int(keys.size()));
            keys.append(key);
        }
        keyIndex.append(found.value());
    }
    QList<int> byKey(keys.size());
    for (qsizetype i = 0; i < byKey.size(); ++i)
        byKey[i] = int(i);
    if (direction == Qt::AscendingOrder)
        std::sort(byKey.begin(), byKey.end(), [&keys](int a, int b) { return keys.at(a) < keys.at(b); });
    else
        std::sort(byKey.begin(), byKey.end(), [&keys](int a, int b) { return keys.at(b) < keys.at(a); });
    QList<int> rankOfKey(keys.size());
    for (qsizetype rank = 0; rank < byKey.size(); ++rank)
        rankOfKey[byKey.at(rank)] = int(rank);
    valueCount = int(keys.size());
    order.clear();
    order.reserve(values.size() + 1);
    // The leading entry shifts the ranks by one, so 1-based game numbers or places index the list
    // directly.
    order.append(0);
    for (const int index : std::as_const(keyIndex))
        order.append(rankOfKey.at(index));
}

} // namespace

TagOrder::TagOrder(
    Tag tag, const QList<QString> &values, QList<int> &order, int &valueCount, Qt::SortOrder direction)
{
    switch (tag) {
    case TagDate:
    case TagWhiteElo:
    case TagBlackElo:
    case TagPlyCount:
        rankValues<int>(values, order, valueCount, direction);
        break;
    case TagRound:
        rankValues<std::pair<int, int>>(values, order, valueCount, direction);
        break;
    default:
        rankValues<QString>(values, order, valueCount, direction);
        break;
    }
}

DatabaseSort::DatabaseSort(Database *database, Tag tag, Qt::SortOrder order)
    : DatabaseSort(GameSet::allGames(database), tag, order)
{ }

DatabaseSort::DatabaseSort(const GameSet &set, Tag tag, Qt::SortOrder order)
{
    TagOrder(tag, values(tag, set), m_order, m_valueCount, order);
}

QStringList DatabaseSort::values(Tag tag, const GameSet &set)
{
    Database *database = set.database();
    if (!database)
        return {};
    if (tag == TagUnnamed)
        return signatureValues(set);
    // Here index i of the set is game i + 1, so the whole column can be read without passing the
    // set.
    if (set.isFull() && set.isSorted())
        return database->tagValueList(tag);
    return database->tagValueList(tag, set);
}

QStringList DatabaseSort::signatureValues(const GameSet &set)
{
    QStringList values;
    values.reserve(set.size());
    for (const int game : set)
        values.append(set.database()->signature(game).attributesToString());
    return values;
}

int DatabaseSort::order(int index) const
{
    return index >= 0 && index < m_order.size() ? m_order.at(index) : 0;
}

QList<QList<int>> DatabaseSort::buckets(const GameSet &set) const
{
    // At least one bucket, so that a sort built without values keeps every game.
    QList<QList<int>> result(std::max(m_valueCount, 1));
    const int last = int(result.size()) - 1;
    // order() is virtual, so GameSetSort ranks through its places here. Appending keeps list order
    // within a rank: games 4,1,3 with ranks 1,0,1 give the buckets 1 and 4,3.
    for (const int game : set)
        result[std::clamp(order(game), 0, last)].append(game);
    return result;
}

void DatabaseSort::sortBuckets(const QList<QList<int>> &buckets, GameSet &set) const
{
    // The buckets must hold exactly as many numbers as the set, since they overwrite its storage
    // from start to end.
    int *out = set.dataBegin();
    const auto write
        = [&out](const QList<int> &bucket) { out = std::copy(bucket.begin(), bucket.end(), out); };
    if (m_reversed == 0)
        std::for_each(buckets.begin(), buckets.end(), write);
    else
        std::for_each(buckets.rbegin(), buckets.rend(), write);
}

void DatabaseSort::sort(GameSet &set)
{
    if (set.isEmpty())
        return;
    sortBuckets(buckets(set), set);
}

void DatabaseSort::reverse(GameSet &set)
{
    // Flipped even for a list too short to turn, so that the next sort() writes the buckets in the
    // new direction.
    m_reversed = m_reversed ? 0 : 1;
    const qint64 size = set.size();
    if (size < 2)
        return;
    int *data = set.dataBegin();
    // Runs of equal rank, written back last run first, each keeping its inner order.
    QList<std::pair<qint64, qint64>> runs;
    qint64 start = 0;
    int rank = order(data[0]);
    for (qint64 i = 1; i < size; ++i) {
        const int next = order(data[i]);
        if (next != rank) {
            runs.append({start, i});
            start = i;
            rank = next;
        }
    }
    runs.append({start, size});
    // Gathered in a second list because writing straight into data would overwrite runs not yet
    // read. With ranks 0,0,1 the games 5,7,2 become 2,5,7.
    QList<int> games;
    games.reserve(size);
    for (auto run = runs.crbegin(); run != runs.crend(); ++run)
        games.append(QList<int>(data + run->first, data + run->second));
    std::copy(games.begin(), games.end(), data);
}

GameSetSort::GameSetSort(const GameSet &set, Tag tag, Qt::SortOrder order)
    : DatabaseSort(set, tag, order)
    , m_tag(tag)
    , m_direction(order)
{
    rank(set);
}

void GameSetSort::rank(const GameSet &set)
{
    m_positions.clear();
    // In number order a game's place equals its number, so order() can index the ranks by the game
    // itself and the hash stays empty.
    if (set.isFull() && set.isSorted())
        return;
    m_positions.reserve(set.size());
    for (qint64 i = 0; i < set.size(); ++i)
        m_positions.insert(set[i], int(i + 1));
}

void GameSetSort::sort(GameSet &set)
{
    if (!m_positions.isEmpty()) {
        for (const int game : set) {
            if (!m_positions.contains(game)) {
                // The ranks keep the direction they were built for; a reversal stays.
                TagOrder(m_tag, values(m_tag, set), m_order, m_valueCount, m_direction);
                // Places and ranks must come from the same set. One rebuild covers every game in
                // it, so the search ends here.
                rank(set);
                break;
            }
        }
    }
    DatabaseSort::sort(set);
}

int GameSetSort::order(int game) const
{
    if (m_positions.isEmpty())
        return DatabaseSort::order(game);
    return DatabaseSort::order(m_positions.value(game, 0));
}
