// A horizontal bar split into coloured sections by value (the puzzle panel's score bar).
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>

// Holds coloured values and the total they are measured against; paintEvent() turns each value
// into a share of the width, and the modifying methods request the repaint.
class BarWidget : public QFrame
{
    Q_OBJECT

public:
    explicit BarWidget(QWidget *parent = nullptr);

    void addSection(const QColor &color, int value);
    void removeSection(int index);
    int sectionCount() const { return int(m_sections.size()); }
    // The index must be below sectionCount(), as at() does no fallback.
    int value(int index) const { return m_sections.at(index).value; }
    void setValue(int index, int value);
    void changeValue(int index, int delta);
    void clear();
    void clearValues();
    void setTotal(int total);
    int total() const { return m_total; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    struct Section
    {
        QColor color;
        int value;
    };

    // At 0 no section is painted, which also avoids a division by zero.
    int m_total = 0;
    QList<Section> m_sections;
};
