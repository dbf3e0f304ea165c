// The rows of a player results table: one group of games per row with its description,
// game count and tally of results, and the search text that selects those games.
#pragma once

#include <playerinfo.h>

#include <QAbstractTableModel>
#include <QList>
#include <QString>

class PlayerTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { DescriptionColumn = 0, GamesColumn = 1, ResultColumn = 2 };
    static constexpr int SearchRole = Qt::UserRole;

    explicit PlayerTableModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setResults(const PlayerResults &results);
    // The labels of the Result column's tool tip: White's wins, then Black's wins.
    void setTooltips(const QList<QString> &labels) { m_tooltips = labels; }
    // An empty tally for a row out of range.
    Results result(int row) const;
    PlayerResult row(int row) const { return m_results.value(row); }

private:
    PlayerResults m_results;
    QList<QString> m_tooltips;
};
