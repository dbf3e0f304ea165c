// The drawing of a match's evaluation curves: one curve per engine over the move numbers, a grid
// in pawns with its labels, a legend with the engine names and a read-out of both values at the
// move under the mouse.
#pragma once

#include <QColor>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QWidget>

class QPainter;

class MatchEvaluationWidget : public QWidget
{
    Q_OBJECT

public:
    struct Chart {
        QList<QPointF> points;
        QString name;
        QColor color;
    };

    explicit MatchEvaluationWidget(QWidget *parent = nullptr);

    void addChart(int key, const QString &name, const QColor &color);
    // Dropped when no chart has the key.
    void addValue(int key, QPointF point);
    void setChartColor(int key, const QColor &color);
    // Keeps the move range and the vertical range, so a new game continues the scale.
    void clear();

    QSize sizeHint() const override { return {250, 200}; }
    QSize minimumSizeHint() const override { return {250, 50}; }

    // The widget position of a (move, pawns) point.
    QPointF scorePoint(QPointF point) const;
    // True when the legend goes to the bottom.
    bool labelLocation() const;
    // The label of grid line i, counted from -range at the top.
    static QString lineLabel(int i);

    int range() const { return m_range; }
    int step() const { return m_step; }
    int firstMove() const { return m_firstMove; }
    int lastMove() const { return m_lastMove; }
    const QMap<int, Chart> &charts() const { return m_charts; }
    // The read-out at the last mouse position; empty where it shows nothing.
    QString hoverText() const { return m_hoverText; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void drawHorizontalLines(QPainter &painter);
    void drawCharts(QPainter &painter);
    void drawLegend(QPainter &painter);
    void drawHover(QPainter &painter);

    QMap<int, Chart> m_charts;
    int m_firstMove = 0;
    int m_lastMove = 0;
    int m_range = 4;
    int m_step = 20;
    QPoint m_hoverPos;
    int m_margin = 5;
    int m_maxStep = 20;
    QString m_hoverText;
};
