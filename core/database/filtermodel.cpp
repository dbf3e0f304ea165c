/*
 * Presents a game set as table rows and keeps row order, check marks and cached headers in step
 * with a changing database. A cell request maps the row to a game number through the filter, then
 * the number to a header through the cache. Sorting reorders the filter itself, and the sort
 * sequence records which column and direction that order stands for. Database signals reach the
 * update slots, which drop headers that may be stale before the views read again. While the
 * database refuses reading, a single row replaces the list.
 */
#include "filtermodel.h"

#include "database.h"

#include <partialdate.h>


const char *const FilterModel::m_columns[ColumnCount] = {
    "",
    QT_TRANSLATE_NOOP("FilterModel", "Nr"),
    QT_TRANSLATE_NOOP("FilterModel", "White"),
    QT_TRANSLATE_NOOP("FilterModel", "Elo"),
    QT_TRANSLATE_NOOP("FilterModel", "Black"),
    QT_TRANSLATE_NOOP("FilterModel", "Elo"),
    QT_TRANSLATE_NOOP("FilterModel", "Event"),
    QT_TRANSLATE_NOOP("FilterModel", "Site"),
    QT_TRANSLATE_NOOP("FilterModel", "Round"),
    QT_TRANSLATE_NOOP("FilterModel", "Date"),
    QT_TRANSLATE_NOOP("FilterModel", "Result"),
    QT_TRANSLATE_NOOP("FilterModel", "ECO"),
    QT_TRANSLATE_NOOP("FilterModel", "Length"),
    QT_TRANSLATE_NOOP("FilterModel", "Flags"),
};

// Entries match the column titles by position. Columns 0 and 1 have no tag, so applySort() gives
// them a DefaultSort.
const int FilterModel::m_tags[ColumnCount] = {-1, -1, TagWhite, TagWhiteElo, TagBlack, TagBlackElo, TagEvent,
    TagSite, TagRound, TagDate, TagResult, TagECO, TagPlyCount, TagUnnamed};

namespace {

constexpr int NumberColumn = 1;
constexpr int DateColumn = 9;
constexpr int LengthColumn = 12;
constexpr int FlagsColumn = 13;
// PartialDate::toShortString: year, month and day.
constexpr int FullDate = 7;

} // namespace

FilterModel::FilterModel(Database *database, QObject *parent)
    : QAbstractTableModel(parent)
    , m_database(database)
    , m_filter(GameSet::allGames(database))
    , m_headers(HeaderCacheSize)
    , m_sort(std::make_unique<DefaultSort>(Qt::AscendingOrder))
    , m_sequence(NumberColumn, Qt::AscendingOrder)
    , m_busy(!database->isReadable())
{
    connect(database, &Database::gameChanged, this, &FilterModel::updateGame);
    connect(database, &Database::sizeChanged, this, &FilterModel::updateSize);
    connect(database, &Database::gamesChanged, this, &FilterModel::updateAll);
    connect(database, &Database::readLockChanged, this, &FilterModel::updateReadable);
    // The flags come from the search index: rows shown while it was being built show them now.
    connect(database, &Database::indexAvailable, this, [this] {
        if (!m_filter.isEmpty())
            emit dataChanged(index(0, FlagsColumn), index(int(m_filter.size()) - 1, FlagsColumn), {Qt::DisplayRole});
    });
}

FilterModel::~FilterModel() = default;

int FilterModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_busy ? 1 : int(m_filter.size());
}

int FilterModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags FilterModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        flags |= Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return flags;
}

QVariant FilterModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole && role != Qt::FontRole && role != Qt::ForegroundRole
        && role != Qt::CheckStateRole)
        return {};
    if (!index.isValid())
        return {};
    // The busy row carries its text in column 2, White; its other cells stay empty and no game is
    // looked up.
    if (m_busy) {
        if (index.row() != 0 || index.column() != 2)
            return {};
        if (role == Qt::DisplayRole)
            return tr("The database is busy...");
        if (role == Qt::ForegroundRole && m_style)
            return m_style->busyRow(role);
        return {};
    }
    if (index.row() >= m_filter.size())
        return {};
    const int number = m_filter.value(index.row());
    if (role == Qt::CheckStateRole) {
        if (index.column() != 0)
            return {};
        return m_selection.contains(number) ? Qt::Checked : Qt::Unchecked;
    }
    if (role == Qt::DisplayRole)
        return displayValue(number, index.column());
    if (!game(number)->isDeleted() || !m_style)
        return {};
    return m_style->deletedGame(role);
}

QVariant FilterModel::displayValue(int number, int column) const
{
    switch (column) {
    case 0:
        return {};
    case NumberColumn:
        return number;
    case DateColumn: {
        PartialDate date;
        date.fromString(game(number)->tag(TagDate));
        return date.toShortString(FullDate);
    }
    case LengthColumn: {
        bool ok = false;
        const int plies = game(number)->tag(TagPlyCount).toInt(&ok);
        // Plies become full moves, rounded up: 81 plies give 41, 80 give 40. A missing or
        // non-numeric count gives 0.
        return ok ? (plies + 1) / 2 : 0;
    }
    case FlagsColumn:
        return commentData(number);
    default:
        if (column < 0 || column >= ColumnCount)
            return {};
        const QString text = game(number)->tag(Tag(m_tags[column]));
        // A value stored as a question mark is shown as an empty cell.
        return text == QLatin1String("?") ? QString() : text;
    }
}

bool FilterModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || m_busy
        || index.row() >= m_filter.size())
        return false;
    const int state = value.toInt();
    if (state == data(index, Qt::CheckStateRole).toInt())
        return false;
    const int number = m_filter.value(index.row());
    if (state == Qt::Checked)
        m_selection.insert(number);
    else
        m_selection.remove(number);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

QVariant FilterModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return QString::number(section);
    if (section < 0 || section >= ColumnCount)
        return {};
    return tr(m_columns[section]);
}

AbstractSort *FilterModel::sortFor(Tag tag, Qt::SortOrder order) const
{
    return new DatabaseSort(m_database, tag, order);
}

void FilterModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    // The check box column has no order of its own and sorts as the number column.
    if (column == 0)
        column = NumberColumn;
    bool reverse = false;
    if (column == m_sequence.column) {
        if (order == m_sequence.order)
            return;
        // Switching the direction of the current column reverses the present order instead of
        // sorting again. After a shown value has changed, that order may be wrong and reversing
        // would keep the error, so the list is sorted afresh.
        reverse = !m_sequence.invalidated;
    }
    beginResetModel();
    applySort(column, order, reverse);
    endResetModel();
}

// Takes the shortest way to the wanted order: a full filter in ascending number order is simply
// refilled, a switched direction reverses through the existing sort object, and other cases build
// a new one. The refill is tested first, so it also wins when reverse is set.
void FilterModel::applySort(int column, Qt::SortOrder order, bool reverse)
{
    m_sequence = SortSequence(column, order);
    if (column == NumberColumn && order == Qt::AscendingOrder && m_filter.isFull()) {
        m_sort = std::make_unique<DefaultSort>(Qt::AscendingOrder);
        m_filter.fill();
    } else if (reverse) {
        m_sort->reverse(m_filter);
    } else {
        const int tag = m_tags[column];
        // sortFor() is virtual, so a derived model supplies its own sort here; m_sort takes
        // ownership of the result.
        m_sort.reset(tag < 0 ? new DefaultSort(order) : sortFor(Tag(tag), order));
        m_sort->sort(m_filter);
    }
}

void FilterModel::setFilter(const GameSet &set, bool sort)
{
    beginResetModel();
    m_filter = set;
    if (sort)
        m_sort->sort(m_filter);
    // Marks do not carry over to the new set: selectedCount() counts raw marks and would include
    // games no longer listed.
    m_selection.clear();
    endResetModel();
}

GameSet FilterModel::sortedDatabase() const
{
    // A full filter already holds the whole database in the current order; otherwise the present
    // sort is applied to a fresh set of all games.
    if (m_filter.isFull())
        return m_filter;
    GameSet all = GameSet::allGames(m_database);
    m_sort->sort(all);
    return all;
}

void FilterModel::reorderGames(int target, const GameSet &games)
{
    GameSet itemOrder = sortedDatabase();
    // The move is made in the order of the whole database and then applied to the filter, so a
    // filtered list shows its part of that order and a later setFilter() with sorting follows it
    // too.
    itemOrder.move(target, games);
    beginResetModel();
    m_sort = std::make_unique<CustomSort>(itemOrder);
    m_sequence = SortSequence(CustomOrderColumn, Qt::AscendingOrder);
    m_sort->sort(m_filter);
    endResetModel();
}

// The cache holds 15 headers at a cost of 1 each, so a further insert can evict and delete an
// older one. Use the returned pointer at once and do not keep it across another call.
const Game *FilterModel::game(int number) const
{
    if (Game *cached = m_headers.object(number))
        return cached;
    auto *header = new Game(m_database->gameHeader(number));
    ++m_headerReads;
    m_headers.insert(number, header, 1);
    return header;
}

QString FilterModel::commentData(int number) const
{
    if (!m_database->isIndexAvailable())
        return {};
    return m_database->signature(number).attributesToString();
}

void FilterModel::updateGame(int number)
{
    const qint64 row = m_filter.indexOf(number);
    if (row < 0) {
        m_headers.remove(number);
        return;
    }
    const int column = m_sequence.column;
    // The check box, number and custom orders do not depend on header values, so a changed game
    // leaves them valid.
    const bool shown = column > NumberColumn && column < ColumnCount;
    // Without a cached header the old value is gone (the database holds the new one):
    // the order can no longer be trusted.
    const bool known = shown && m_headers.contains(number);
    const QVariant before = known ? displayValue(number, column) : QVariant();
    // The old value had to be taken before this; from here on displayValue() reads the header
    // anew.
    m_headers.remove(number);
    emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
    if (shown && (!known || displayValue(number, column) != before))
        m_sequence.invalidate();
}

void FilterModel::updateSize(int size)
{
    beginResetModel();
    // Headers and marks of vanished numbers would show on the games appended under them.
    const bool shrunk = m_filter.databaseSize() > size;
    // The comparison above has to come before the resize. When 100 games become 90, the marks of
    // 91 to 100 are removed.
    m_filter.resize();
    if (shrunk) {
        m_headers.clear();
        m_selection.removeIf([size](int game) { return game > size; });
    }
    const SortSequence previous = m_sequence;
    m_sequence = SortSequence();
    // A custom order is not applied again: the sequence stays at no column.
    if (previous.column >= 0 && previous.column != CustomOrderColumn)
        applySort(previous.column, previous.order, false);
    endResetModel();
}

void FilterModel::updateAll()
{
    beginResetModel();
    m_headers.clear();
    // The rows keep their order for now; the next switch of direction on this column sorts anew
    // rather than reversing.
    m_sequence.invalidate();
    endResetModel();
}

void FilterModel::updateReadable(bool)
{
    // Asked again here: the signal may come queued from a worker's thread, after
    // further lock changes.
    const bool busy = !m_database->isReadable();
    if (busy == m_busy)
        return;
    beginResetModel();
    m_busy = busy;
    endResetModel();
}

GameSet FilterModel::selection() const
{
    GameSet set(m_database);
    // Walking the filter rather than the marks gives the result in list order and leaves out marks
    // on games outside the filter.
    for (const int game : m_filter) {
        if (m_selection.contains(game))
            set.append(game);
    }
    return set;
}

Qt::CheckState FilterModel::selectionCheckState() const
{
    const QSet<int> deleted = m_database->deletedGames();
    qsizetype marked = 0;
    for (const int game : m_selection)
        marked += deleted.contains(game) ? 1 : 0;
    if (!m_selection.isEmpty() && marked == m_selection.size())
        return Qt::Checked;
    if (!m_selection.isEmpty() && marked == 0)
        return Qt::Unchecked;
    // An empty selection ends here too, as both tests above require marks. With 3 games selected,
    // 3 deleted give Checked, 0 give Unchecked, and 1 or 2 end here.
    return Qt::PartiallyChecked;
}

void FilterModel::selectAll()
{
    for (const int game : m_filter)
        m_selection.insert(game);
    selectionChanged();
}

void FilterModel::clearSelection()
{
    m_selection.clear();
    selectionChanged();
}

void FilterModel::reverseSelection()
{
    QSet<int> reversed;
    for (const int game : m_filter) {
        if (!m_selection.contains(game))
            reversed.insert(game);
    }
    m_selection = reversed;
    selectionChanged();
}

void FilterModel::selectionChanged()
{
    // rowCount() is 1 while busy and 0 for an empty list, so the signal names no row that the view
    // does not have.
    const int rows = rowCount();
    if (rows > 0)
        emit dataChanged(index(0, 0), index(rows - 1, 0), {Qt::CheckStateRole});
}

GameSetFilterModel::GameSetFilterModel(Database *database, QObject *parent)
    : FilterModel(database, parent)
{ }

AbstractSort *GameSetFilterModel::sortFor(Tag tag, Qt::SortOrder order) const
{
    // The set ranked is the filter as it stands when the sort object is made.
    return new GameSetSort(filter(), tag, order);
}
