// The base of a tab's dockable panels: a titled panel that belongs to one tab, has an id unique
// in the run, keeps its settings as one line of key=value text and may refuse a change of move
// or game.
#pragma once

#include <action.h>
#include <fontawesome.h>
#include <gameset.h>
#include <move.h>
#include <textconfiguration.h>
#include <titledwidget.h>

#include <QFlags>

class ZerezTab;

class AbstractExplorer : public TitledWidget
{
    Q_OBJECT

public:
    enum WindowFlag {
        // The close button only hides the panel; a layout that does not list it leaves it alone.
        HideOnClose = 1,
        // The tab puts the panel at the top of its dock.
        PlaceFirst = 2,
    };
    Q_DECLARE_FLAGS(WindowFlags, WindowFlag)
    enum ChangeScope { ChangeMove = 0, ChangeGame = 1 };
    enum CloseReason { ExplorerClosed = 0, TabClosed = 1 };

    explicit AbstractExplorer(ZerezTab *tab, WindowFlags flags = {});

    ZerezTab *tab() const { return m_tab; }
    WindowFlags flags() const { return m_flags; }
    int explorerId() const { return m_id; }

    void settingsFromText(const QString &text);
    QString settingsToText() const;

public slots:
    // Re-reads the panel's settings keys after the preferences changed.
    virtual void configure() { }
    virtual bool queryChangePosition(ChangeScope) { return true; }
    virtual ActionKey action() const { return ActionKey(0); }
    virtual void aboutToClose(CloseReason reason);
    virtual void titlebarButtonClicked(FontAwesomeIcon icon);
    virtual void titlebarMenuClicked(FontAwesomeIcon, int) { }
    virtual void titlebarMenuToggled(FontAwesomeIcon, int, bool) { }
    virtual void restoreConfiguration(const TextConfiguration &) { }
    virtual void saveConfiguration(TextConfiguration &) const { }

signals:
    void filterSelected(const GameSet &filter);
    void actionRequested(const Action &action);
    // The null move withdraws the panel's proposal; sourceId is the panel's explorer id.
    void bestMoveChanged(Move move, int priority, int sourceId);

private:
    ZerezTab *m_tab;
    WindowFlags m_flags;
    int m_id;

    static int s_lastId;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(AbstractExplorer::WindowFlags)
