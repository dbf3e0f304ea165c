/*
 * Joins a tab to the browser that holds the engine lines. Positions and board flips go straight
 * from the tab's signals to the browser, while names and lines pass through the panel's slots,
 * which keep no state of their own.
 */
#include "engineexplorer.h"

#include "engineanalysisbrowser.h"

#include <zereztab.h>

#include <titlebar.h>

EngineExplorer::EngineExplorer(ZerezTab *tab)
    : AbstractExplorer(tab)
    , m_browser(new EngineAnalysisBrowser)
{
    m_browser->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_browser->setLineWrapMode(QTextEdit::NoWrap);
    setWidget(m_browser);
    connect(tab, &ZerezTab::flipped, m_browser, &AbstractAnalysisBrowser::setFlipped);
    // The signal tells only of later flips, so the present state is set by hand, like the position
    // below.
    m_browser->setFlipped(tab->isActionChecked(ActionKey::FlipBoard));
    titleBar()->setWindowTitle(tr("Engine analysis"));
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tab, &ZerezTab::positionChanged, m_browser, &EngineAnalysisBrowser::setPosition);
    m_browser->setPosition(tab->position());
}

void EngineExplorer::configure()
{
    m_browser->configure();
}

void EngineExplorer::setEngineName(int slot, const QString &name)
{
    m_browser->setFormat(slot, EngineAnalysisBrowser::namedFormat(name));
    // The slot's old line is emptied so that it does not stand under the new name.
    m_browser->setAnalysis(slot, Analysis());
}

void EngineExplorer::setAnalysis(int slot, const Analysis &line)
{
    m_browser->setAnalysis(slot, line);
}
