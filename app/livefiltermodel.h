// The game list model of a live tab: a star beside the number of every game the relay changed
// since the user last left it.
#pragma once

#include <filtermodel.h>

#include <QPixmap>
#include <QSet>

class LiveFilterModel : public FilterModel
{
    Q_OBJECT

public:
    LiveFilterModel(Database *database, QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void setStar(const QPixmap &star) { m_star = star; }
    void mark(const QSet<int> &games);
    void unmark(int game);
    bool isMarked(int game) const { return m_marked.contains(game); }

private:
    QPixmap m_star;
    QSet<int> m_marked;
};
