/*
 * Turns a left click into a signed number of seconds and emits it, without touching the shown
 * text.
 */
#include "clocklabel.h"

#include <QMouseEvent>

ClockLabel::ClockLabel(QWidget *parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
    QFont clockFont = font();
    clockFont.setPointSize(24);
    clockFont.setWeight(QFont::Bold);
    setFont(clockFont);
}

void ClockLabel::mousePressEvent(QMouseEvent *event)
{
    if (adjustable && event->button() == Qt::LeftButton) {
        const bool fine = event->modifiers() & Qt::ControlModifier;
        const int amount = fine ? 1 : 60;
        // With a width of 101 the middle is 50: x 49 subtracts, x 50 adds.
        emit clockAdjusted(qRound(event->position().x()) < width() / 2 ? -amount : amount);
    }
    QLabel::mousePressEvent(event);
}
