// The panel "Engines evaluation" of a match tab: both engines' evaluation curves over the game
// being played.
#pragma once

#include "abstractexplorer.h"

#include <pieces.h>

class Analysis;
class MatchEvaluationWidget;

class MatchEvaluationExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit MatchEvaluationExplorer(ZerezTab *tab);

    MatchEvaluationWidget *chart() const { return m_widget; }
    // The line's evaluation in pawns at the move number, on the curve of the colour.
    void addAnalysis(Color color, int moveNumber, const Analysis &analysis);
    void configure() override;

public slots:
    void startGame(const QString &white, const QString &black);

private:
    MatchEvaluationWidget *m_widget;
};
