/*
 * Moves a dialog next to the current move whenever it is shown. The event filter catches the show
 * event, place() asks the notation view for the line's rectangle and picks the screen, and topFor
 * does the vertical arithmetic on plain rectangles.
 */
#include "dialogplacementpolicy.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int Gap = 5;

// The line of the current move from the first notation view below the parent.
QRect moveLine(QObject *parent)
{
    const QList<QWidget *> widgets = parent->findChildren<QWidget *>();
    for (QWidget *widget : widgets) {
        // The view is recognised by the method's name and empty parameter list alone, so renaming
        // it there turns the placement off without a build error.
        if (widget->metaObject()->indexOfMethod("moveCoordinates()") < 0)
            continue;
        QRect line;
        // A direct connection runs the method at once, so line is filled when the call returns.
        if (QMetaObject::invokeMethod(widget, "moveCoordinates", Qt::DirectConnection, Q_RETURN_ARG(QRect, line)))
            return line;
        return {};
    }
    return {};
}

} // namespace

DialogPlacementPolicy::DialogPlacementPolicy(QDialog *dialog, Policy policy)
    : QObject(dialog)
    , m_dialog(dialog)
    , m_policy(policy)
{
    dialog->installEventFilter(this);
}

bool DialogPlacementPolicy::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_dialog && event->type() == QEvent::Show)
        place();
    return false;
}

// In an area from 0 to 1079, a line from 100 to 119 and a height of 181 give above = -86 and below
// = 124. PreferAbove then takes 124, as only that side fits. PreferBelow turns to above once
// line.bottom() + height passes 864: 700 + 181 does, 600 + 181 does not.
int DialogPlacementPolicy::topFor(const QRect &line, int height, const QRect &available, Policy policy)
{
    const int above = line.top() - height - Gap;
    const int below = line.bottom() + Gap;
    int top = below;
    if (policy == PreferAbove) {
        // Above when it fits, else below when it fits, else the side with more room.
        const bool fitsAbove = above >= available.top();
        const bool fitsBelow = below + height - 1 <= available.bottom();
        if (fitsAbove)
            top = above;
        else if (!fitsBelow && line.top() - available.top() > available.bottom() - line.bottom())
            top = above;
    } else if (policy == PreferBelow) {
        // Below while the frame ends in the upper four fifths of the screen.
        if (line.bottom() - available.top() + height > (4 * available.height()) / 5)
            top = above;
    }
    // QRect::bottom() is the last row inside, hence the + 1. The maximum is applied last, so a
    // frame taller than the area keeps its top edge visible.
    const int lowest = available.bottom() + 1 - height;
    return std::max(available.top(), std::min(top, lowest));
}

void DialogPlacementPolicy::place()
{
    QObject *parent = m_dialog->parent();
    if (!parent)
        return;
    const QRect line = moveLine(parent);
    if (!line.isValid())
        return;
    // Null when the line's centre lies on no screen; the dialog's own screen then serves.
    QScreen *screen = QGuiApplication::screenAt(line.center());
    if (!screen)
        screen = m_dialog->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect frame = m_dialog->frameGeometry();
    const int top = topFor(line, frame.height(), available, m_policy);
    const int left = std::max(available.left(), std::min(line.left(), available.right() + 1 - frame.width()));
    m_dialog->move(left, top);
}
