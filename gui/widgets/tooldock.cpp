/*
 * Compares the height of the visible panels with their minimum heights on each resize and hides or
 * shows at most one panel per call. Panels hidden this way are recorded in m_hidden, which keeps
 * them apart from panels hidden for other reasons: only recorded ones are brought back. Drops
 * arrive through the moved signal of each added panel.
 */
#include "tooldock.h"

#include "notification.h"
#include "titledwidget.h"

#include <QResizeEvent>
#include <QTimer>

ToolDock::ToolDock(QWidget *parent)
    : QSplitter(Qt::Vertical, parent)
{ }

ToolDock::~ToolDock()
{
    // The panels die after the dock's own members: they must not call back into it.
    for (int i = 0; i < count(); ++i)
        disconnect(widget(i), nullptr, this, nullptr);
}

void ToolDock::addTool(TitledWidget *panel, int index)
{
    // A second call for the same panel would connect its signals twice.
    if (indexOf(panel) >= 0)
        return;
    if (index == -1)
        addWidget(panel);
    else
        insertWidget(index, panel);
    connect(panel, &TitledWidget::moved, this, &ToolDock::moved);
    connect(panel, &TitledWidget::closed, this, [this, panel] { panelClosed(panel); });
    // The set holds bare pointers, so a dying panel must be taken out before its address can be
    // reused.
    connect(panel, &QObject::destroyed, this, [this, panel] { m_hidden.remove(panel); });
    hideIfNeeded();
}

int ToolDock::slack() const
{
    const QList<int> sizes = this->sizes();
    int total = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget *panel = widget(i);
        // Hidden panels count for nothing. Heights 200 and 100 with minimums 150 and 120 give 50 -
        // 20 = 30, so one panel's spare room can cover another's shortage.
        if (panel->isVisibleTo(this))
            total += sizes.value(i) - panel->minimumSizeHint().expandedTo(panel->minimumSize()).height();
    }
    return total;
}

bool ToolDock::hideIfNeeded()
{
    const QList<int> sizes = this->sizes();
    if (!sizes.isEmpty() && sizes.first() == 0)
        return false;
    if (slack() >= 0)
        return false;
    // The scan starts at 1, so the first panel is never hidden for lack of space. The first
    // visible one after it goes.
    for (int i = 1; i < count(); ++i) {
        QWidget *panel = widget(i);
        if (panel->isVisibleTo(this)) {
            panel->hide();
            m_hidden.insert(panel);
            Notification::message(tr("Hiding an explorer due to lack of space"), nullptr);
            return true;
        }
    }
    return false;
}

bool ToolDock::showIfPossible()
{
    const int room = slack();
    QWidget *chosen = nullptr;
    int chosenHeight = 0;
    for (int i = 0; i < count(); ++i) {
        QWidget *panel = widget(i);
        if (panel->isVisibleTo(this) || !m_hidden.contains(panel))
            continue;
        const int height = panel->minimumSizeHint().expandedTo(panel->minimumSize()).height();
        // The lowest hidden panel is chosen, and the earlier one on a tie. With room 130 and
        // hidden heights 150 and 120, the second is shown; with room 110 none is.
        if (!chosen || height < chosenHeight) {
            chosen = panel;
            chosenHeight = height;
        }
    }
    if (!chosen || room < chosenHeight)
        return false;
    m_hidden.remove(chosen);
    chosen->show();
    return true;
}

bool ToolDock::isMovable(int index) const
{
    auto *panel = qobject_cast<TitledWidget *>(widget(index));
    return panel && panel->isMovable();
}

void ToolDock::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // A change of width alone takes the other branch, because the height has not grown.
    if (event->size().height() > event->oldSize().height())
        showIfPossible();
    else
        hideIfNeeded();
}

void ToolDock::moved(TitledWidget *from, TitledWidget *to)
{
    const int fromIndex = indexOf(from);
    const int toIndex = indexOf(to);
    if (!from || fromIndex < 0 || toIndex < 0)
        return;
    // A panel whose bar is hidden keeps its place, so the search goes down from the target to the
    // first movable one. Finding the dragged panel itself there leaves the order unchanged. For a
    // widget already in the splitter, insertWidget() moves it.
    for (int i = toIndex; i < count(); ++i) {
        if (isMovable(i)) {
            if (i != fromIndex)
                insertWidget(i, from);
            return;
        }
    }
}

void ToolDock::panelClosed(QWidget *panel)
{
    if (!m_hidden.remove(panel))
        return;
    QTimer::singleShot(0, this, [this] { showIfPossible(); });
}
