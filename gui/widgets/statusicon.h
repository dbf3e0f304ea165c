// A small coloured square in the main window's status bar.
#pragma once

#include <QLabel>

class StatusIcon : public QLabel
{
    Q_OBJECT

public:
    explicit StatusIcon(QWidget *parent = nullptr);
    void setColor(const QColor &color);
};
