#include "explorerfactory.h"

#include "gameviewexplorer.h"

#include <zereztab.h>

#include <QHash>

ExplorerFactory::ExplorerFactory(ZerezTab *tab)
    : QObject(tab)
    , m_tab(tab)
{ }

ExplorerType ExplorerFactory::nameToType(const QString &className)
{
    static const QHash<QString, ExplorerType> types = {
        {QStringLiteral("GameViewExplorer"), ExplorerType::GameView},
        {QStringLiteral("GameListExplorer"), ExplorerType::GameList},
        {QStringLiteral("AnalysisExplorer"), ExplorerType::Analysis},
        {QStringLiteral("EvaluationExplorer"), ExplorerType::Evaluation},
        {QStringLiteral("ClockExplorer"), ExplorerType::Clock},
        {QStringLiteral("BookExplorer"), ExplorerType::Book},
        {QStringLiteral("TreeExplorer"), ExplorerType::Tree},
    };
    return types.value(className, ExplorerType::Unknown);
}

AbstractExplorer *ExplorerFactory::toggle(ExplorerType type, const QString &settings, bool force)
{
    if (type != ExplorerType::GameView)
        return nullptr;
    if (!force) {
        for (AbstractExplorer *panel : m_tab->findChildren<GameViewExplorer *>()) {
            if (panel != m_tab->gameView()) {
                panel->close();
                panel->deleteLater();
                return nullptr;
            }
        }
    }
    auto *panel = new GameViewExplorer(m_tab);
    panel->settingsFromText(settings);
    return panel;
}
