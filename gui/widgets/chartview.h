// A small filled line chart of integer points: cue lines at a fixed step of the vertical
// scale, labels along the bottom and a hover marker with a tool tip. The player dialog shows
// a rating history in it (x a date number, y the rating).
#pragma once

#include <QBrush>
#include <QColor>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <set>

class ChartView : public QWidget
{
    Q_OBJECT
public:
    struct ChartPoint
    {
        int x = 0;
        int y = 0;
        QString label;
        QString toolTip;
        bool isValid() const { return x != 0; }
        bool operator==(const ChartPoint &other) const { return x == other.x; }
        bool operator<(const ChartPoint &other) const { return x < other.x; }
    };

    explicit ChartView(QWidget *parent = nullptr);

    // The first point of an x stays.
    void addPoint(int x, int y, const QString &label, const QString &toolTip);
    void clear();
    void setYRange(int minimum, int maximum, int step);
    int yMinimum() const { return m_yMinimum; }
    int yMaximum() const { return m_yMaximum; }
    void setBrush(const QBrush &brush) { m_brush = brush; }
    QBrush brush() const { return m_brush; }
    void setLineColor(const QColor &color) { m_lineColor = color; }

    QPolygonF chart() const;
    QPoint chartPoint(const ChartPoint &point) const;
    ChartPoint pointAt(QPoint position) const;
    ChartPoint hoveredPoint() const { return m_hovered; }
    // The labels along the bottom: x position and text.
    QList<QPair<int, QString>> legend() const;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    int chartHeight() const { return height() - m_legendHeight; }
    // An empty or inverted range, or a step below 1, draws no cues and puts points at the bottom.
    bool hasRange() const { return m_yMaximum > m_yMinimum && m_yStep >= 1; }

    std::set<ChartPoint> m_points;
    int m_yMaximum = 0;
    int m_yMinimum = 0;
    int m_yStep = 1;
    int m_legendHeight;
    QBrush m_brush;
    QColor m_lineColor;
    ChartPoint m_hovered;
};
