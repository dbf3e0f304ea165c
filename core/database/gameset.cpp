/*
 * Answers the same questions from two forms of a set: a flag with a remembered game count, or an
 * explicit list. Readers branch on the flag; the write accessors, move() and the single-game
 * remove() and replace() call setLinearAll(false) before they touch the list. The remembered count
 * is taken when a set is built or switched to the all-games form and otherwise changes in
 * resize(), so it can differ from the database's present size. Remembered nodes are keyed by game
 * number, not by index, so reordering the list does not disturb them.
 */
#include "gameset.h"

#include "database.h"

#include <algorithm>
#include <vector>

GameSet::GameSet(Database *database)
    : m_database(database)
    , m_databaseSize(currentSize(database))
{ }

GameSet::GameSet(Database *database, const QList<int> &games)
    : m_database(database)
    , m_games(games)
    , m_databaseSize(currentSize(database))
{ }

qint64 GameSet::currentSize(const Database *database)
{
    return database ? database->size() : 0;
}

GameSet GameSet::allGames(Database *database)
{
    GameSet set(database);
    set.m_linearAll = true;
    return set;
}

GameSet GameSet::singleGame(Database *database, int game)
{
    return GameSet(database, {game});
}

GameSet GameSet::fromString(Database *database, const QString &text)
{
    GameSet set(database);
    const QLatin1String prefix("GameSet(");
    if (!text.startsWith(prefix) || !text.endsWith(QLatin1Char(')')) || text.size() < prefix.size() + 1)
        return set;
    const QStringView numbers = QStringView(text).mid(prefix.size(), text.size() - prefix.size() - 1);
    for (const QStringView part : numbers.split(QLatin1Char(','))) {
        // A number stands alone: the conversion would also take one with white space around.
        bool ok = false;
        const int game = part.toInt(&ok, 10);
        // An empty part has already failed the conversion, so front() and back() are not reached
        // on an empty view. A part that fails keeps its place as 0: "GameSet(3,x,5)" gives 3, 0,
        // 5.
        ok = ok && !part.front().isSpace() && !part.back().isSpace();
        set.m_games.append(ok ? game : 0);
    }
    return set;
}

bool GameSet::isFull() const
{
    const qint64 games = currentSize(m_database);
    // Once the database has changed size, even the all-games form is not full until resize() runs.
    if (m_linearAll)
        return m_databaseSize == games;
    if (m_games.size() != games)
        return false;
    // With as many entries as games, all in range and none repeated, no number from 1 to N can be
    // absent. The extra slot lets a game number index the vector directly.
    std::vector<bool> seen(std::size_t(games + 1), false);
    for (const int game : m_games) {
        if (game < 1 || game > games || seen[std::size_t(game)])
            return false;
        seen[std::size_t(game)] = true;
    }
    return true;
}

int GameSet::value(qint64 index) const
{
    return index >= 0 && index < size() ? (*this)[index] : 0;
}

bool GameSet::isSorted() const
{
    return m_linearAll || std::is_sorted(m_games.cbegin(), m_games.cend());
}

bool GameSet::isStrictlyAscending() const
{
    return m_linearAll
        || std::adjacent_find(m_games.cbegin(), m_games.cend(), std::greater_equal<int>()) == m_games.cend();
}

qint64 GameSet::indexOf(int game) const
{
    if (m_linearAll)
        return game >= 1 && game <= m_databaseSize ? game - 1 : -1;
    if (m_games.isEmpty())
        return -1;
    // lower_bound needs ascending order, so the list is checked first. Both searches give the
    // first place of a repeated number.
    if (std::is_sorted(m_games.cbegin(), m_games.cend())) {
        const auto it = std::lower_bound(m_games.cbegin(), m_games.cend(), game);
        return it != m_games.cend() && *it == game ? it - m_games.cbegin() : -1;
    }
    return m_games.indexOf(game);
}

int GameSet::nextPrevious(int game, int step) const
{
    if (isEmpty())
        return 0;
    qint64 index = indexOf(game);
    // A game the set lacks counts as standing at the first place, and the step still applies: in
    // 3,17,5 an unknown game with step 1 gives 17, while 5 with step 1 stays at 5.
    if (index < 0)
        index = 0;
    index = std::clamp<qint64>(index + step, 0, size() - 1);
    return (*this)[index];
}

QSet<int> GameSet::numbersOf(const GameSet &set)
{
    QSet<int> numbers;
    numbers.reserve(set.size());
    for (const int game : set)
        numbers.insert(game);
    return numbers;
}

QList<int> GameSet::toList() const
{
    if (!m_linearAll)
        return m_games;
    QList<int> games;
    games.reserve(m_databaseSize);
    for (qint64 game = 1; game <= m_databaseSize; ++game)
        games.append(int(game));
    return games;
}

QString GameSet::toString(const QString &prefix, const QString &suffix) const
{
    QString text = prefix;
    text.reserve(prefix.size() + suffix.size() + 7 * size());
    bool first = true;
    for (const int game : *this) {
        if (!first)
            text += QLatin1Char(',');
        text += QString::number(game);
        first = false;
    }
    return text + suffix;
}

bool GameSet::operator==(const GameSet &other) const
{
    if (m_database != other.m_database || size() != other.size())
        return false;
    // Two lists compare directly. Otherwise the numbers are compared index by index, so the
    // all-games form equals a list of 1 to N in order.
    if (!m_linearAll && !other.m_linearAll)
        return m_games == other.m_games;
    for (qint64 i = 0; i < size(); ++i) {
        if ((*this)[i] != other[i])
            return false;
    }
    return true;
}

// Switching on discards the list and takes the present game count. Switching off expands the
// remembered count instead, so size() and the number at each index stay the same. A set already in
// the wanted form is left as it is, count included.
void GameSet::setLinearAll(bool on)
{
    if (on == m_linearAll)
        return;
    m_games.clear();
    m_linearAll = on;
    if (on) {
        m_databaseSize = currentSize(m_database);
        return;
    }
    m_games.reserve(m_databaseSize);
    for (qint64 game = 1; game <= m_databaseSize; ++game)
        m_games.append(int(game));
}

// Indexing a non-const set picks this overload even for a read, which expands the all-games form
// into a list.
int &GameSet::operator[](qint64 index)
{
    setLinearAll(false);
    return m_games[index];
}

// This and dataEnd() may run in either order, as the arguments of one std::sort call do: the first
// expands and unshares the list, so the second points into the same storage.
int *GameSet::dataBegin()
{
    setLinearAll(false);
    return m_games.data();
}

int *GameSet::dataEnd()
{
    setLinearAll(false);
    return m_games.data() + m_games.size();
}

void GameSet::append(int game, quint16 position)
{
    m_games.append(game);
    m_positions.insert(game, position);
}

void GameSet::append(const GameSet &other)
{
    if (m_linearAll)
        return;
    if (other.m_linearAll) {
        m_games.reserve(m_games.size() + other.m_databaseSize);
        for (qint64 game = 1; game <= other.m_databaseSize; ++game)
            m_games.append(int(game));
    } else {
        m_games.append(other.m_games);
    }
    for (auto it = other.m_positions.cbegin(); it != other.m_positions.cend(); ++it)
        m_positions.insert(it.key(), it.value());
}

bool GameSet::remove(int game)
{
    const qint64 index = indexOf(game);
    if (index < 0)
        return false;
    // The index found above still fits after the expansion, which writes game n at index n - 1.
    // Only the first place of a repeated number is removed.
    setLinearAll(false);
    m_games.removeAt(index);
    m_positions.remove(game);
    return true;
}

bool GameSet::remove(const GameSet &other)
{
    if (other.isEmpty())
        return false;
    const QSet<int> removed = numbersOf(other);
    QList<int> kept;
    kept.reserve(size());
    for (const int game : *this) {
        if (!removed.contains(game))
            kept.append(game);
    }
    // Set directly, because setLinearAll() would first write out a full list that the next line
    // replaces.
    m_linearAll = false;
    m_games = kept;
    m_positions.removeIf([&removed](const auto &entry) { return removed.contains(entry.key()); });
    return true;
}

bool GameSet::replace(int oldGame, int newGame)
{
    if (indexOf(newGame) >= 0)
        return remove(oldGame);
    const qint64 index = indexOf(oldGame);
    if (index < 0)
        return false;
    setLinearAll(false);
    m_games[index] = newGame;
    m_positions.remove(oldGame);
    return true;
}

void GameSet::move(int target, const GameSet &moved)
{
    setLinearAll(false);
    const QSet<int> movedNumbers = numbersOf(moved);
    QList<int> games;
    games.reserve(m_games.size());
    for (const int game : std::as_const(m_games)) {
        if (!movedNumbers.contains(game))
            games.append(game);
        // The block goes in where target stood even when target is itself among the moved: in
        // 1,2,3,4, moving 4,2 to target 2 gives 1,4,2,3.
        if (game == target) {
            for (const int m : moved)
                games.append(m);
        }
    }
    m_games = games;
}

GameSet GameSet::complement() const
{
    GameSet result(m_database);
    if (isEmpty()) {
        result.m_linearAll = true;
        return result;
    }
    if (m_linearAll)
        return result;
    const QSet<int> present = numbersOf(*this);
    for (qint64 game = 1; game <= m_databaseSize; ++game) {
        if (!present.contains(int(game)))
            result.m_games.append(int(game));
    }
    return result;
}

void GameSet::resize()
{
    const qint64 current = currentSize(m_database);
    if (current == m_databaseSize)
        return;
    // The all-games form needs only the new count set below. A list whose remembered count is 3
    // gains 4 and 5 when the database has grown to 5, whatever it held before.
    if (current > m_databaseSize) {
        if (!m_linearAll) {
            for (qint64 game = m_databaseSize + 1; game <= current; ++game)
                m_games.append(int(game));
        }
    } else if (!m_linearAll) {
        m_games.removeIf([current](int game) { return game > current; });
    }
    m_databaseSize = current;
}

void GameSet::clear()
{
    m_description.clear();
    m_games.clear();
    m_positions.clear();
    m_linearAll = false;
}

void GameSet::setPositions(const GameSet &other)
{
    if (other.m_positions.isEmpty())
        return;
    for (const int game : *this) {
        if (!m_positions.contains(game)) {
            const auto found = other.m_positions.constFind(game);
            if (found != other.m_positions.constEnd())
                m_positions.insert(game, found.value());
        }
    }
}

QDebug operator<<(QDebug debug, const GameSet &set)
{
    const QDebugStateSaver saver(debug);
    debug.noquote().nospace() << set.toString(QStringLiteral("GameSet("), QStringLiteral(")"));
    return debug;
}
