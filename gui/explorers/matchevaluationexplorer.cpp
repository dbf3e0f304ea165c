/*
 * Feeds a two-curve chart with engine evaluations during a game; startGame() has to come first,
 * because the chart drops values for a curve it does not have.
 */
#include "matchevaluationexplorer.h"

#include "matchevaluationwidget.h"

#include <analysis.h>
#include <palette.h>
#include <titlebar.h>

MatchEvaluationExplorer::MatchEvaluationExplorer(ZerezTab *tab)
    : AbstractExplorer(tab, HideOnClose)
    , m_widget(new MatchEvaluationWidget(this))
{
    titleBar()->setWindowTitle(tr("Engines evaluation"));
    setWidget(m_widget);
    setFocusPolicy(Qt::NoFocus);
}

void MatchEvaluationExplorer::startGame(const QString &white, const QString &black)
{
    m_widget->clear();
    // addAnalysis() picks the curve by int(color), so these keys must match the colour values.
    m_widget->addChart(0, white, Palette::color(Palette::MatchFirst));
    m_widget->addChart(1, black, Palette::color(Palette::MatchSecond));
}

void MatchEvaluationExplorer::addAnalysis(Color color, int moveNumber, const Analysis &analysis)
{
    // Dividing by 100.0 keeps the fraction: 35 is drawn as 0.35.
    m_widget->addValue(int(color), QPointF(moveNumber, analysis.evaluation() / 100.0));
}

void MatchEvaluationExplorer::configure()
{
    m_widget->setChartColor(0, Palette::color(Palette::MatchFirst));
    m_widget->setChartColor(1, Palette::color(Palette::MatchSecond));
    update();
}
