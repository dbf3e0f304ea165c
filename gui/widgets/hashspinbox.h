// A spin box for engine hash sizes that steps through powers of two and the values half
// way between them (page steps through powers of two only).
#pragma once

#include <QSpinBox>

class HashSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit HashSpinBox(QWidget *parent = nullptr);
    void stepBy(int steps) override;
};
