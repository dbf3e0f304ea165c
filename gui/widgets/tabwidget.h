// A tab widget of a multi-page dialog with keyboard actions for the next and previous tab.
// The two key sequences come from one lookup, which the shell connects to its shortcut map.
#pragma once

#include <action.h>

#include <QKeySequence>
#include <QTabWidget>

#include <functional>

class QAction;

class TabWidget : public QTabWidget
{
    Q_OBJECT

public:
    using ShortcutLookup = std::function<QKeySequence(ActionKey)>;

    explicit TabWidget(QWidget *parent = nullptr);

    // The lookup of the tab widgets made from now on; none leaves the actions without keys.
    static void setShortcutLookup(ShortcutLookup lookup);

    // Current index moves by delta, wrapping around.
    void nextPreviousTab(int delta);
    QAction *nextTabAction() const { return m_next; }
    QAction *previousTabAction() const { return m_previous; }

private:
    QAction *m_next;
    QAction *m_previous;
};
