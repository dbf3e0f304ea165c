// Creates a tab's panels by type. Only the notation panel exists so far; the other panel
// types are known by name so that saved layouts naming them are read without loss.
#pragma once

#include <action.h>

#include <QObject>

class AbstractExplorer;
class ZerezTab;

enum class ExplorerType : int {
    Unknown = 0,
    GameView = 1,
    GameList = 2,
    Analysis = 3,
    Evaluation = 4,
    Clock = 5,
    Book = 6,
    Tree = 7,
};

class ExplorerFactory : public QObject
{
    Q_OBJECT

public:
    explicit ExplorerFactory(ZerezTab *tab);

    // A new panel of the type, or null when a panel of that type was closed (unless forced)
    // or none can be made.
    AbstractExplorer *toggle(ExplorerType type, const QString &settings, bool force);
    static ExplorerType nameToType(const QString &className);

signals:
    void actionStatusChanged(ActionKey key, bool on);

private:
    ZerezTab *m_tab;
};
