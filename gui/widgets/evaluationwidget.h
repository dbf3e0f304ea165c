// The evaluation of every position of a game as a bar chart: one bar per position above the
// zero line when White stands better and below it when Black does, a grid of whole pawns, move
// numbers along the bottom and the current position's column tinted. A click on a bar reports
// that position's game node.
#pragma once

#include <evaluationhistory.h>

#include <QWidget>

class EvaluationWidget : public QWidget
{
    Q_OBJECT
public:
    enum Status { Empty = 0, NoMoves = 1, Analyzing = 2, Ready = 3 };

    explicit EvaluationWidget(QWidget *parent = nullptr);

    void setEvaluations(const EvaluationList &evaluations, int startPly);
    void setStatus(Status status);
    void setCurrent(unsigned short nodeId);
    void fitToContent(QSize size);
    int moveAt(QPoint position) const;

    Status status() const { return m_status; }
    const EvaluationList &evaluations() const { return m_evaluations; }
    int startPly() const { return m_startPly; }
    unsigned short current() const { return m_current; }
    int range() const { return m_range; }
    int barWidth() const { return m_barWidth; }
    int pixelsPerPawn() const { return m_pixelsPerPawn; }
    int zeroLine() const { return m_zeroLine; }
    int margin() const { return m_margin; }
    int digitHeight() const { return m_digitHeight; }
    // The move-number labels along the bottom: evaluation index and text.
    QList<QPair<int, QString>> moveLabels() const;

signals:
    void clicked(int nodeId);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void paintBars(QPainter &painter);
    void paintLegend(QPainter &painter);
    void paintMessage(QPainter &painter, const QString &text);

    int m_range = 400;
    int m_barWidth = 20;
    int m_pixelsPerPawn = 10;
    int m_zeroLine = 100;
    int m_margin = 5;
    int m_digitHeight;
    int m_axisLabelWidth;
    int m_moveLabelWidth;
    EvaluationList m_evaluations;
    unsigned short m_current = 0xFFFF;
    int m_hoveredIndex = -1;
    int m_startPly = 0;
    Status m_status = Empty;
};
