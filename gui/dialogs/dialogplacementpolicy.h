// Places a dialog, each time it is shown, next to the current move of the game notation
// found among its parent's widgets, so that it does not hide the move it is about.
//
// The notation view is found by what it offers: the first descendant of the dialog's parent
// with an invokable `QRect moveCoordinates()` (the screen rectangle across the view at the
// line of its current move).
#pragma once

#include <QObject>
#include <QRect>

class QDialog;

class DialogPlacementPolicy : public QObject
{
    Q_OBJECT

public:
    enum Policy { PreferAbove = 0, PreferBelow = 1 };

    // Made by the dialog's constructor; the dialog owns it.
    DialogPlacementPolicy(QDialog *dialog, Policy policy);

    bool eventFilter(QObject *watched, QEvent *event) override;
    // Moves the dialog beside the current move; nothing without a parent or a notation view.
    void place();

    // The top of a frame of the given height beside the move's line, within the available
    // area of the screen.
    static int topFor(const QRect &line, int height, const QRect &available, Policy policy);

private:
    QDialog *m_dialog;
    Policy m_policy;
};
