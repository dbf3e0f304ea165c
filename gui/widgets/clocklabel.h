// A large clock display; while adjustable, a click on its left half takes a minute from the
// clock and one on its right half adds one (a second with Control).
#pragma once

#include <QLabel>

class ClockLabel : public QLabel
{
    Q_OBJECT
public:
    explicit ClockLabel(QWidget *parent = nullptr);
    bool adjustable = false;

signals:
    void clockAdjusted(int seconds);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
