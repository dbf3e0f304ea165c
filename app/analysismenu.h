// The View menu's "Analysis Explorer" submenu: one entry per registered engine (hidden when
// the engine list shrinks), above the fixed entries the form adds once.
#pragma once

#include <QMenu>

class ShortcutMap;

class AnalysisMenu : public QMenu
{
    Q_OBJECT

public:
    explicit AnalysisMenu(QWidget *parent = nullptr);

    // Follows the engine list of the settings group "Engines".
    void configure(const ShortcutMap *shortcuts);
    // The visible engine entries, in engine order.
    QList<QAction *> engineEntries() const;

private:
    int m_fixed = -1;
};
