// The orders of a game list. A sort rearranges the numbers of a GameSet in place: by
// game number, by one header tag (or the index attributes), or in an order the user
// made by moving games. Ties keep the order the list had before, so sorting by one
// column and then by another gives a two-level order; reverse() turns a sorted list
// around without sorting again.
#pragma once

#include <gameset.h>
#include <tag.h>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class Database;

class AbstractSort
{
public:
    virtual ~AbstractSort() = default;
    virtual void sort(GameSet &set) = 0;
    // Turns the direction of a list this object sorted.
    virtual void reverse(GameSet &set) = 0;
};

// By game number.
class DefaultSort : public AbstractSort
{
public:
    explicit DefaultSort(Qt::SortOrder order);
    void sort(GameSet &set) override;
    void reverse(GameSet &set) override;

private:
    Qt::SortOrder m_order;
};

// By an explicit order of every game of the database; games added after it follow in
// number order.
class CustomSort : public AbstractSort
{
public:
    explicit CustomSort(const GameSet &itemOrder);
    void setItemOrder(const GameSet &itemOrder);
    void sort(GameSet &set) override;
    void reverse(GameSet &set) override;

private:
    int rank(int game) const;

    // The rank of each game by number; entry 0 unused.
    QList<int> m_itemOrder;
};

// Turns tag texts into integer ranks: dates, ratings and ply counts compare as integers,
// rounds as pairs of integers ("3.10" after "3.2"), everything else as case-sensitive text.
class TagOrder
{
public:
    template<class Key>
    struct TagOrderer
    {
        Key convert(const QString &text) const;
    };

    // `order` becomes 0 followed by the rank of each value; ranks follow the direction.
    TagOrder(
        Tag tag, const QList<QString> &values, QList<int> &order, int &valueCount, Qt::SortOrder direction);
};

// By the value of one tag (or, for TagUnnamed, the attribute text of the index
// signature), read once for every game of a set and kept as ranks; a list is then sorted
// by bucketing its games on their ranks.
class DatabaseSort : public AbstractSort
{
public:
    // Over all games of the database: the ranks are indexed by game number.
    DatabaseSort(Database *database, Tag tag, Qt::SortOrder order);
    // Over the values of the set's games in set order.
    DatabaseSort(const GameSet &set, Tag tag, Qt::SortOrder order);

    void sort(GameSet &set) override;
    void reverse(GameSet &set) override;
    virtual QList<QList<int>> buckets(const GameSet &set) const;
    // The rank at an index of the order list; 0 outside it.
    virtual int order(int index) const;

    static QStringList values(Tag tag, const GameSet &set);
    static QStringList signatureValues(const GameSet &set);
    int valueCount() const { return m_valueCount; }
    void sortBuckets(const QList<QList<int>> &buckets, GameSet &set) const;

protected:
    QList<int> m_order;
    int m_reversed = 0;
    int m_valueCount = 0;
};

// A DatabaseSort over the values of one particular set, for a list that is not the
// whole database: a game's rank is found through its place in that set.
class GameSetSort : public DatabaseSort
{
public:
    GameSetSort(const GameSet &set, Tag tag, Qt::SortOrder order);
    // A set holding games that the set this sort was built over lacks (a list given new
    // games) has its values read first, so that those games are ranked by their own.
    void sort(GameSet &set) override;
    // The rank of a game; a game outside the set ranks 0.
    int order(int game) const override;

private:
    void rank(const GameSet &set);

    Tag m_tag;
    Qt::SortOrder m_direction;
    // Game number to its 1-based place; empty when the set was full and sorted.
    QHash<int, int> m_positions;
};
