// A player results table: rows of game groups with a result bar. A click on a row asks for
// its games; a press on one coloured segment of the bar asks for the games of that result.
#pragma once

#include <tableview.h>

#include <playerinfo.h>

class PlayerTableModel;

class PlayerTableView : public TableView
{
    Q_OBJECT

public:
    explicit PlayerTableView(QWidget *parent = nullptr);

    void setResults(const PlayerResults &results);
    // Between one and four rows tall, never taller than all rows.
    void autosize(int rows);
    void setMaximumGameCount(int games);
    void setTooltips(const QList<QString> &labels);
    PlayerTableModel *playerModel() const { return m_model; }
    // The search of a press at the point, empty when the point is not on a bar segment.
    QString segmentSearch(const QPoint &point) const;

signals:
    void search(const QString &text);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    PlayerTableModel *m_model;
    // The press under way was a segment search: its release completes no click.
    bool m_segmentPressed = false;
};
