/*
 * Builds a tab's panels and tracks the open ones in a registry keyed by type. A request enters
 * through toggle(), which first lets findOldInstance() deal with panels already open and only then
 * calls create() and registers the result. Entries leave through closed(), which also reports the
 * menu state, or through the destroyed signal, which only tidies the registry. Analysis panels are
 * told apart by engine, the other types by type alone.
 */
#include "explorerfactory.h"

#include "analysisexplorer.h"
#include "bookexplorer.h"
#include "clockexplorer.h"
#include "coachexplorer.h"
#include "engineexplorer.h"
#include "evaluationexplorer.h"
#include "gamelistexplorer.h"
#include "gamesetexplorer.h"
#include "gameviewexplorer.h"
#include "matchevaluationexplorer.h"
#include "puzzleexplorer.h"
#include "saveexplorer.h"
#include "treeexplorer.h"

#include <configuration.h>
#include <enginelist.h>
#include <modifierquery.h>
#include <services.h>
#include <textconfiguration.h>
#include <zereztab.h>

#include <QHash>

namespace {

// Settings without an engine entry give -1, which findAnalysis() takes as the configured engine.
int engineOf(const QString &settings)
{
    return TextConfiguration(settings).value(QStringLiteral("engine"), -1).toInt();
}

} // namespace

ExplorerFactory::ExplorerFactory(ZerezTab *tab)
    : QObject(tab)
    , m_tab(tab)
{ }

ExplorerType ExplorerFactory::nameToType(const QString &className)
{
    static const QHash<QString, ExplorerType> types = {
        {QStringLiteral("GameViewExplorer"), ExplorerType::GameView},
        {QStringLiteral("GameListExplorer"), ExplorerType::GameList},
        {QStringLiteral("GameSetExplorer"), ExplorerType::GameSet},
        {QStringLiteral("ClockExplorer"), ExplorerType::Clock},
        {QStringLiteral("AnalysisExplorer"), ExplorerType::Analysis},
        {QStringLiteral("BookExplorer"), ExplorerType::Book},
        {QStringLiteral("TreeExplorer"), ExplorerType::Tree},
        {QStringLiteral("EvaluationExplorer"), ExplorerType::Evaluation},
        {QStringLiteral("MatchEvaluationExplorer"), ExplorerType::MatchEvaluation},
        {QStringLiteral("EngineExplorer"), ExplorerType::Engine},
        {QStringLiteral("CoachExplorer"), ExplorerType::Coach},
        {QStringLiteral("PuzzleExplorer"), ExplorerType::Puzzle},
        {QStringLiteral("SaveExplorer"), ExplorerType::Save},
    };
    return types.value(className, ExplorerType::Unknown);
}

AbstractExplorer *ExplorerFactory::toggle(ExplorerType type, const QString &settings, bool forceNew)
{
    // findOldInstance() acts as well as looks: true means it has closed the open panels or toggled
    // the analysis, so nothing new is made. With forceNew that step is skipped.
    if (!forceNew && findOldInstance(type, settings))
        return nullptr;
    AbstractExplorer *panel = create(type, settings);
    if (!panel)
        return nullptr;
    // insert() puts the newest panel of a key before the older ones.
    m_registry.insert(type, panel);
    connect(panel, &TitledWidget::closed, this, [this, type, panel] { closed(type, panel); });
    // A panel deleted without closing (a restored layout drops it) leaves no dangling entry.
    connect(panel, &QObject::destroyed, this, [this, type, panel] { m_registry.remove(type, panel); });
    // An action value of 0 marks a panel without a menu command, for which nothing is reported.
    if (const ActionKey action = panel->action(); int(action) != 0)
        emit actionStatusChanged(action, true);
    return panel;
}

AbstractExplorer *ExplorerFactory::create(ExplorerType type, const QString &settings)
{
    switch (type) {
    case ExplorerType::GameView:
        return new GameViewExplorer(m_tab);
    case ExplorerType::Analysis:
        return new AnalysisExplorer(m_tab, settings);
    case ExplorerType::Engine:
        return new EngineExplorer(m_tab);
    case ExplorerType::GameList:
        // A game list shows a database; other tabs have none.
        return m_tab->database() ? new GameListExplorer(m_tab) : nullptr;
    case ExplorerType::GameSet:
        return m_tab->database() ? new GameSetExplorer(m_tab) : nullptr;
    case ExplorerType::Clock:
        return new ClockExplorer(m_tab);
    case ExplorerType::Coach:
        return new CoachExplorer(m_tab);
    case ExplorerType::Save:
        return new SaveExplorer(m_tab);
    case ExplorerType::Puzzle:
        // Guessing works on the game of a database tab.
        return m_tab->database() ? new PuzzleExplorer(m_tab, settings) : nullptr;
    case ExplorerType::Book:
        return new BookExplorer(m_tab, settings);
    case ExplorerType::Evaluation:
        return new EvaluationExplorer(m_tab);
    case ExplorerType::Tree:
        return m_tab->database() ? new TreeExplorer(m_tab, settings) : nullptr;
    case ExplorerType::MatchEvaluation:
        return new MatchEvaluationExplorer(m_tab);
    default:
        // The other panel types come with their panel classes.
        return nullptr;
    }
}

bool ExplorerFactory::findOldInstance(ExplorerType type, const QString &settings) const
{
    // For an analysis this finds only a panel of the same engine, so asking for a second engine
    // opens a second panel.
    AbstractExplorer *candidate = find(type, settings);
    if (!candidate)
        return false;
    // With Alt held the open panels are left alone and toggle() adds another one.
    if ((type == ExplorerType::Book || type == ExplorerType::Tree) && ModifierQuery::altHeld())
        return false;
    // The slot is looked up by name at run time, so the compiler will not notice if toggleAnalysis
    // is renamed.
    if (type == ExplorerType::Analysis) {
        // A running engine stops, a stopped one starts; the panel stays.
        QMetaObject::invokeMethod(candidate, "toggleAnalysis");
        return true;
    }
    // A plain close: each panel is destroyed and reports closed(), whatever its flags.
    for (AbstractExplorer *panel : m_registry.values(type)) {
        // The loop runs over the copy that values() returned, so closed() may take entries out of
        // the registry meanwhile. The attribute makes close() delete the panel instead of only
        // hiding it.
        panel->setAttribute(Qt::WA_DeleteOnClose);
        panel->close();
    }
    return true;
}

AbstractExplorer *ExplorerFactory::find(ExplorerType type, const QString &settings) const
{
    if (type == ExplorerType::Analysis)
        return findAnalysis(settings);
    // With several panels of the type, value() gives the newest.
    return m_registry.value(type, nullptr);
}

AbstractExplorer *ExplorerFactory::findAnalysis(const QString &settings) const
{
    int engine = engineOf(settings);
    // Without an engine in the settings the configured one is meant, as its index in the restored
    // list; a name that is not in the list gives -1, raised to 0, the first engine.
    if (engine == -1) {
        EngineList engines;
        engines.restore(EngineList::settingsGroup);
        engine = std::max(0, int(engines.indexOf(Services::configuration()->textValue(Configuration::analysisEngine))));
    }
    for (AbstractExplorer *panel : m_registry.values(ExplorerType::Analysis))
        if (engineOf(panel->settingsToText()) == engine)
            return panel;
    return nullptr;
}

void ExplorerFactory::closed(ExplorerType type, AbstractExplorer *explorer)
{
    // A count of 0 means the panel was not registered or has already left, so a repeated close
    // reports nothing.
    if (m_registry.remove(type, explorer) == 0)
        return;
    // The panel must still be alive here, as its action() is called. The command is reported off
    // only when the last panel of the type goes: with two books open, closing one reports nothing.
    const ActionKey action = explorer->action();
    if (int(action) != 0 && !m_registry.contains(type))
        emit actionStatusChanged(action, false);
}
