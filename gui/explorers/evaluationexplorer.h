// The evaluation graph of a database tab: the helper's judgement of every position of the game's
// main line at a chosen playing level. A change of the main line keeps the values of its
// unchanged beginning and asks the helper again half a second after the last change.
#pragma once

#include "abstractexplorer.h"

#include <evaluationhistory.h>

#include <QList>

class EvaluationWidget;
class Game;
class HelperRequest;
class QTimer;

class EvaluationExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    // A value of a list that stands for an unknown evaluation.
    static constexpr int Unknown = 1000000;

    explicit EvaluationExplorer(ZerezTab *tab);

    QSize sizeHint() const override;
    ActionKey action() const override { return ActionKey::ToggleEvaluationChart; }
    void titlebarMenuClicked(FontAwesomeIcon icon, int index) override;

    EvaluationWidget *chart() const { return m_chart; }
    HelperRequest *request() const { return m_request; }
    const EvaluationList &evaluations() const { return m_evaluations; }
    QString gameText() const { return m_gameText; }
    bool isWaiting() const;
    int commonPlyCount() const;
    static const QList<int> &levels();

public slots:
    void updatePosition();
    void updateGame();
    void analyzeGame();
    void analyzed(const QList<QString> &lines);
    void setEvaluations(const QList<int> &values);

private:
    quint64 startKey() const;

    QTimer *m_timer;
    HelperRequest *m_request;
    EvaluationWidget *m_chart;
    EvaluationList m_evaluations;
    const Game *m_game;
    quint64 m_startKey = 0;
    QString m_gameText;
};
