// The "Engine analysis" panel of the play and match tabs: for each engine of the game its
// name, statistics and current line, given by the tab as the engines think. It runs no engine.
#pragma once

#include "abstractexplorer.h"

#include <analysis.h>

class EngineAnalysisBrowser;

class EngineExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit EngineExplorer(ZerezTab *tab);

    EngineAnalysisBrowser *browser() const { return m_browser; }
    ActionKey action() const override { return ActionKey::ToggleMatchAnalysis; }

public slots:
    void configure() override;
    // A match uses slot 0 for White's engine and slot 1 for Black's; a play tab slot 0.
    void setEngineName(int slot, const QString &name);
    void setAnalysis(int slot, const Analysis &line);

private:
    EngineAnalysisBrowser *m_browser;
};
