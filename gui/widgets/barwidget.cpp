/*
 * Paints coloured sections side by side, each as wide as its value's share of the total. The
 * sections are addressed by their position in the list, and changes to them schedule a repaint.
 * Until setTotal() gives a total other than 0, only the white background appears.
 */
#include "barwidget.h"

#include <QPainter>

BarWidget::BarWidget(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
}

void BarWidget::addSection(const QColor &color, int value)
{
    m_sections.append({color, value});
    if (value != 0)
        update();
}

void BarWidget::removeSection(int index)
{
    // Later sections move down by one, so indexes held by callers shift.
    m_sections.removeAt(index);
    update();
}

void BarWidget::setValue(int index, int value)
{
    if (m_sections[index].value == value)
        return;
    m_sections[index].value = value;
    update();
}

void BarWidget::changeValue(int index, int delta)
{
    if (delta != 0)
        setValue(index, m_sections.at(index).value + delta);
}

void BarWidget::clear()
{
    m_sections.clear();
    update();
}

void BarWidget::clearValues()
{
    for (Section &section : m_sections)
        section.value = 0;
    update();
}

void BarWidget::setTotal(int total)
{
    m_total = total;
    update();
}

QSize BarWidget::minimumSizeHint() const
{
    return QSize(0, 20);
}

void BarWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect contents = contentsRect();
    painter.fillRect(contents, Qt::white);
    if (m_total == 0)
        return;
    painter.setPen(Qt::NoPen);
    int x = contents.left();
    for (const Section &section : m_sections) {
        // Whole pixels, rounded down for each section: value 3 of 7 in 200 pixels gives 85. The
        // sum may fall a few pixels short of the full width.
        const int width = contents.width() * section.value / m_total;
        if (width == 0)
            continue;
        painter.fillRect(QRect(x, contents.top(), width, contents.height()), section.color);
        x += width;
    }
}
