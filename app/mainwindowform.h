// The fixed layout of the main window: its menu entries with texts, tool tips, icons and
// action keys, the menus, the menu bar, the toolbars, the status bar and the tab widget.
#pragma once

#include <action.h>

#include <QHash>
#include <QList>
#include <QString>

class AnalysisMenu;
class GameHistoryMenu;
class ProgressStatus;
class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class ZerezTabWidget;

struct MainWindowForm
{
    // An entry with the action it carries (key None: served by the window itself).
    struct Entry
    {
        QAction *action = nullptr;
        Action carried;
    };

    void setup(QMainWindow *window, GameHistoryMenu *historyMenu);
    // The entry with this text ("&Open...", "Draw"); null when there is none.
    QAction *entry(const QString &text) const { return m_entries.value(text); }
    QMenu *menu(const QString &objectName) const { return m_menus.value(objectName); }
    QToolBar *toolBar(const QString &objectName) const { return m_toolBars.value(objectName); }
    const QList<Entry> &keyedEntries() const { return m_keyed; }
    QList<QAction *> allEntries() const { return m_entries.values(); }
    QList<QToolBar *> toolBars() const { return m_toolBarOrder; }

    ZerezTabWidget *tabWidget = nullptr;
    AnalysisMenu *analysisMenu = nullptr;
    ProgressStatus *statusBar = nullptr;

private:
    QAction *make(QMainWindow *window, const QString &text, int key, int value = 0);

    QHash<QString, QAction *> m_entries;
    QHash<QString, QMenu *> m_menus;
    QHash<QString, QToolBar *> m_toolBars;
    QList<QToolBar *> m_toolBarOrder;
    QList<Entry> m_keyed;
};
