// The seven-column table of a position's move rows, shared by the book and opening-tree views:
// formats the columns, sorts stably in both directions, or shows one coloured message row.
#pragma once

#include <QAbstractTableModel>

#include "movedata.h"

class MoveDataTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { MoveColumn, GamesColumn, ResultsColumn, RatingColumn, PerformanceColumn, YearColumn, PlayColumn };

    explicit MoveDataTableModel(QObject *parent = nullptr);

    void setMoves(const MoveDataList &rows);
    void setMessage(const QString &text, Qt::GlobalColor colour);
    bool hasMoves() const;
    Move move(const QModelIndex &index) const;
    Move bestMove() const;

    static QString nonZero(int value);
    static QString signedNonZero(int value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

private:
    bool showsMessage() const;
    QString displayText(const MoveData &row, int column) const;

    MoveDataList m_moves;
    int m_sortColumn = GamesColumn;
    int m_totalGames = 0;
    Qt::SortOrder m_sortOrder = Qt::DescendingOrder;
    QString m_message;
    Qt::GlobalColor m_messageColour = Qt::black;
};
