// The base of the panels that show a table of candidate moves for the position on the tab's
// board (book, opening tree): quick changes of position are gathered into one search after a
// short delay, an empty or failed search shows one message row, the best move of the rows goes
// to the tab, and a click on a row plays its move.
#pragma once

#include "abstractexplorer.h"

#include <board.h>
#include <movedata.h>

class MoveDataTableModel;
class MoveItemDelegate;
class QTimer;
class TableView;

class MoveTableExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    enum Section { MoveSection = 0, GamesSection, ResultsSection, RatingSection, PerformanceSection,
        YearSection, PlaySection };

    explicit MoveTableExplorer(ZerezTab *tab);

    void setMoves(const MoveDataList &moves);
    void showError(const QString &text);
    void setEmptyMessage(const QString &text, bool force);
    void setDelay(int milliseconds);
    void toggleSection(Section section, bool visible);

    Board position() const { return m_position; }
    bool hasPosition() const;
    // The tab's board has moved on and the panel waits to search its new position.
    bool isPositionPending() const;
    Move move(const QModelIndex &index) const;
    Move bestMove() const;
    TableView *tableView() const { return m_view; }
    MoveDataTableModel *model() const { return m_model; }
    int heightForRows(int rows) const;
    QSize sizeHint() const override;

public slots:
    void configure() override;
    virtual void startSearch() = 0;
    virtual void rowClicked(const QModelIndex &index);
    virtual int moveQuality() const { return 0; }
    void updatePosition();
    void searchTriggered();

private:
    TableView *m_view;
    MoveDataTableModel *m_model;
    MoveItemDelegate *m_delegate;
    Board m_position;
    QString m_emptyMessage;
    QTimer *m_timer;
};
