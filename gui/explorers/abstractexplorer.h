// The base of a tab's dockable panels: a titled panel that belongs to a tab, keeps its
// settings as one line of text and may refuse a change of move or game.
#pragma once

#include <action.h>
#include <gameset.h>
#include <move.h>
#include <titledwidget.h>

class ZerezTab;

class AbstractExplorer : public TitledWidget
{
    Q_OBJECT

public:
    // Bit 0: the panel stays when a layout does not name it; bit 1: it goes to the front of the dock.
    enum Flag { Permanent = 1, Front = 2 };
    enum ChangeScope { MoveChange = 0, GameChange = 1 };

    explicit AbstractExplorer(ZerezTab *tab);

    ZerezTab *tab() const { return m_tab; }
    virtual int flags() const { return 0; }
    virtual QString settingsToText() const { return {}; }
    virtual void settingsFromText(const QString &) { }
    virtual void configure() { }
    virtual bool queryChangePosition(ChangeScope) { return true; }

signals:
    void actionRequested(const Action &action);
    void bestMoveChanged(Move move, int score, int depth);
    void filterSelected(const GameSet &filter);

private:
    ZerezTab *m_tab;
};
