// Creates a tab's panels by type, keeps the ones it created that are still open, decides what a
// repeated request for a type means (close the open ones, start or stop an analysis, or one
// more book or tree panel with Alt) and reports when panels with a menu command come and go.
#pragma once

#include <action.h>

#include <QMultiMap>
#include <QObject>

class AbstractExplorer;
class ZerezTab;

// The values are stored nowhere; the class names of saved layouts map to them.
enum class ExplorerType : int {
    Unknown = 0,
    GameView = 1,
    GameList = 2,
    GameSet = 3,
    Clock = 4,
    Analysis = 5,
    Book = 6,
    Tree = 7,
    Evaluation = 8,
    MatchEvaluation = 9,
    Engine = 10,
    Coach = 11,
    Puzzle = 12,
    Save = 13,
};

class ExplorerFactory : public QObject
{
    Q_OBJECT

public:
    explicit ExplorerFactory(ZerezTab *tab);

    // The new panel, or null when panels already open took care of the request (or the type is
    // not one of the panel types).
    AbstractExplorer *toggle(ExplorerType type, const QString &settings, bool forceNew);
    // A panel of the type, not registered; null for types without a panel class.
    virtual AbstractExplorer *create(ExplorerType type, const QString &settings);
    bool findOldInstance(ExplorerType type, const QString &settings) const;
    AbstractExplorer *find(ExplorerType type, const QString &settings) const;
    AbstractExplorer *findAnalysis(const QString &settings) const;
    QList<AbstractExplorer *> explorers(ExplorerType type) const { return m_registry.values(type); }

    static ExplorerType nameToType(const QString &className);

signals:
    void actionStatusChanged(ActionKey action, bool enabled);

public slots:
    void closed(ExplorerType type, AbstractExplorer *explorer);

protected:
    ZerezTab *tab() const { return m_tab; }

private:
    ZerezTab *m_tab;
    // Within one type the newest panel comes first.
    QMultiMap<ExplorerType, AbstractExplorer *> m_registry;
};
