// A line edit that hands the keys moving through a list (Up, Down, Page Up, Page Down) to its
// owner, which moves the selection of the list that belongs to the edit.
#pragma once

#include <QLineEdit>

class ComboLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;

signals:
    void keyPressed(int key);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
