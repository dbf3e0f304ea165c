/*
 * Presents either a list of move rows or a single message, never both: setting one clears the
 * other. An empty message text stands for "no message", and the row count, the cell data and the
 * move lookups all branch on that. New rows pass through `sort`, which reorders the stored list
 * itself, so a view's row number is a direct index into `m_moves` until the next reset.
 */
#include "movedatatablemodel.h"

#include <QColor>

#include <algorithm>

MoveDataTableModel::MoveDataTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{ }

void MoveDataTableModel::setMoves(const MoveDataList &rows)
{
    m_message.clear();
    m_moves = rows;
    m_totalGames = m_moves.totalGames();
    // Reapplies the column and direction last used (at first games, descending). The model reset
    // inside `sort` is also what tells the views about the new rows.
    sort(m_sortColumn, m_sortOrder);
}

// An empty text leaves the table with no rows at all.
void MoveDataTableModel::setMessage(const QString &text, Qt::GlobalColor colour)
{
    beginResetModel();
    m_moves.clear();
    m_totalGames = 0;
    m_message = text;
    m_messageColour = colour;
    endResetModel();
}

bool MoveDataTableModel::showsMessage() const
{
    return !m_message.isEmpty();
}

bool MoveDataTableModel::hasMoves() const
{
    return !showsMessage() && !m_moves.isEmpty();
}

Move MoveDataTableModel::move(const QModelIndex &index) const
{
    if (!index.isValid() || !hasMoves() || index.row() < 0 || index.row() >= m_moves.size())
        return Move();
    return m_moves.at(index.row()).move();
}

Move MoveDataTableModel::bestMove() const
{
    if (!hasMoves())
        return Move();
    qsizetype best = 0;
    // The strict comparison lets the earliest row in the current order win a tie. The winner is
    // still withheld, as a default `Move`, when it is not good.
    for (qsizetype i = 1; i < m_moves.size(); ++i)
        if (m_moves.at(i).playability() > m_moves.at(best).playability())
            best = i;
    return m_moves.at(best).isGood() ? m_moves.at(best).move() : Move();
}

QString MoveDataTableModel::nonZero(int value)
{
    return value == 0 ? QString() : QString::number(value);
}

// Gives "+12" for 12, "-5" for -5 and an empty text for 0.
QString MoveDataTableModel::signedNonZero(int value)
{
    return value > 0 ? QLatin1Char('+') + QString::number(value) : nonZero(value);
}

int MoveDataTableModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: cells have no children, so any valid parent has no rows.
    if (parent.isValid())
        return 0;
    return showsMessage() ? 1 : int(m_moves.size());
}

int MoveDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QString MoveDataTableModel::displayText(const MoveData &row, int column) const
{
    switch (column) {
    case MoveColumn:
        return row.moveText();
    case GamesColumn:
        return row.isNovelty() ? tr("Novelty") : QStringLiteral("%L1").arg(row.games());
    case ResultsColumn:
        return row.results();
    case RatingColumn:
        return nonZero(row.averageRating());
    case PerformanceColumn:
        return signedNonZero(row.ratingGain());
    case YearColumn:
        return nonZero(row.lastYear());
    case PlayColumn:
        // One decimal in the locale's format, such as 12.34 shown as 12.3%; values up to 0.01
        // leave the cell blank.
        return row.playability() > 0.01 ? QStringLiteral("%L1%").arg(row.playability(), 0, 'f', 1) : QString();
    default:
        return QString();
    }
}

QVariant MoveDataTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    if (role == Qt::TextAlignmentRole) {
        const Qt::Alignment side = index.column() == MoveColumn ? Qt::AlignLeft : Qt::AlignRight;
        return QVariant::fromValue(side | Qt::AlignVCenter);
    }
    if (hasMoves()) {
        const MoveData &row = m_moves.at(index.row());
        switch (role) {
        case Qt::ToolTipRole:
            return index.column() == ResultsColumn ? QVariant(row.scoreText()) : QVariant();
        case Qt::UserRole:
            return row.game();
        case Qt::DisplayRole:
            return displayText(row, index.column());
        default:
            return QVariant();
        }
    }
    // Only the message is left to show here, and its single row carries text and colour in the
    // first column alone.
    if (index.row() != 0 || index.column() != 0)
        return QVariant();
    if (role == Qt::ForegroundRole)
        return QColor(m_messageColour);
    if (role == Qt::DisplayRole)
        return m_message;
    return QVariant();
}

QVariant MoveDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case MoveColumn:
        return tr("Move");
    case GamesColumn:
        return tr("Games");
    case ResultsColumn:
        return tr("Results");
    case RatingColumn:
        return tr("Rating");
    case PerformanceColumn:
        return tr("Performance");
    case YearColumn:
        return tr("Year");
    case PlayColumn:
        return tr("Play%");
    default:
        return QVariant();
    }
}

void MoveDataTableModel::sort(int column, Qt::SortOrder order)
{
    using Less = bool (*)(const MoveData &, const MoveData &);
    // Indexed by column number, so the entries must stay in the order of the `Column` enum.
    static const Less orderings[7] = {
        MoveData::compareMove,
        [](const MoveData &a, const MoveData &b) { return a < b; },
        MoveData::comparePercentage,
        MoveData::compareRating,
        MoveData::compareRatingGain,
        MoveData::compareYear,
        MoveData::comparePlayability,
    };
    beginResetModel();
    m_sortColumn = column;
    m_sortOrder = order;
    // Any other column leaves the rows in their present order, but is still remembered and still
    // resets the model.
    if (column >= 0 && column < 7) {
        // Reversing before and after the ascending sort keeps equal rows in their incoming order.
        const bool descending = order == Qt::DescendingOrder;
        if (descending)
            std::reverse(m_moves.begin(), m_moves.end());
        // For example, games A5, B5, C9 descending: reversed to C, B, A, sorted to B, A, C,
        // reversed again to C, A, B, with A still ahead of B.
        std::stable_sort(m_moves.begin(), m_moves.end(), orderings[column]);
        if (descending)
            std::reverse(m_moves.begin(), m_moves.end());
    }
    endResetModel();
}
