// The table model of a database's game list: one row per game of a GameSet (the
// filter) in its order, 14 columns of header fields, a check box per game for a
// multiple selection, games marked deleted shown in the view's style for them (the game
// list strikes them out in gray), and a single busy row while the database refuses reading. Headers are read only for the rows a view asks
// for and kept in a small cache, so a list of a million games never loads them all.
// Clicking a column header sorts through the sort objects of gamesort.h.
#pragma once

#include "gameset.h"
#include "gamesort.h"

#include <game.h>
#include <tag.h>

#include <QAbstractTableModel>
#include <QCache>
#include <QSet>

#include <memory>

class Database;

// The fonts and colours of the rows that a view shows apart (Qt::FontRole and
// Qt::ForegroundRole): they belong to the views, which paint them.
class GameListStyle
{
public:
    virtual ~GameListStyle() = default;
    virtual QVariant deletedGame(int role) const = 0;
    virtual QVariant busyRow(int role) const = 0;
};

class FilterModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The column and direction a list is sorted by; column 14 is the custom order and
    // -1 none.
    struct SortSequence
    {
        SortSequence() = default;
        SortSequence(int sortColumn, Qt::SortOrder sortOrder)
            : column(sortColumn)
            , order(sortOrder)
        { }
        bool isDefault() const { return column == 1 && order == Qt::AscendingOrder; }
        void invalidate() { invalidated = true; }

        int column = -1;
        Qt::SortOrder order = Qt::AscendingOrder;
        // The list may no longer be in this order (a shown value changed).
        bool invalidated = false;
    };

    static constexpr int ColumnCount = 14;
    static constexpr int CustomOrderColumn = 14;
    static constexpr int HeaderCacheSize = 15;
    static const char *const m_columns[ColumnCount];
    // The tag each column shows and sorts by; -1 for none, TagUnnamed for the index
    // attributes.
    static const int m_tags[ColumnCount];

    FilterModel(Database *database, QObject *parent = nullptr);
    ~FilterModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A new sort object for a tag column; the caller owns it.
    virtual AbstractSort *sortFor(Tag tag, Qt::SortOrder order) const;

    Database *database() const { return m_database; }
    GameSet filter() const { return m_filter; }
    void setFilter(const GameSet &set, bool sort);
    SortSequence sortSequence() const { return m_sequence; }
    // Every game of the database in the current order.
    GameSet sortedDatabase() const;
    // Puts the games right after `target`, as a custom order of the whole database.
    void reorderGames(int target, const GameSet &games);
    // A game's header through the cache, which owns it.
    const Game *game(int number) const;
    // The attribute text of the game's index signature, empty while the index is incomplete.
    QString commentData(int number) const;
    // How many headers were read from the database (cache misses) since construction.
    qint64 headerReads() const { return m_headerReads; }
    // The style of deleted games and of the busy row; none: they look like the others.
    void setStyle(const GameListStyle *style) { m_style = style; }

    GameSet selection() const;
    int selectedCount() const { return int(m_selection.size()); }
    // Checked when every selected game is marked deleted, unchecked when none is,
    // partially checked for a mixture or an empty selection.
    Qt::CheckState selectionCheckState() const;
    void selectAll();
    void clearSelection();
    void reverseSelection();

public slots:
    void updateGame(int number);
    void updateSize(int size);
    void updateAll();

private slots:
    void updateReadable(bool readable);

private:
    QVariant displayValue(int number, int column) const;
    // Sorts the filter without telling the views; the callers wrap it in a model reset.
    void applySort(int column, Qt::SortOrder order, bool reverse);
    void selectionChanged();

    Database *m_database;
    GameSet m_filter;
    mutable QCache<int, Game> m_headers;
    std::unique_ptr<AbstractSort> m_sort;
    SortSequence m_sequence;
    const GameListStyle *m_style = nullptr;
    QSet<int> m_selection;
    // What the view was last told: reading refused shows one busy row.
    bool m_busy = false;
    mutable qint64 m_headerReads = 0;
};

// The list of one particular game set: its tag sorts rank the set's own values.
class GameSetFilterModel : public FilterModel
{
    Q_OBJECT

public:
    GameSetFilterModel(Database *database, QObject *parent = nullptr);
    AbstractSort *sortFor(Tag tag, Qt::SortOrder order) const override;
};
