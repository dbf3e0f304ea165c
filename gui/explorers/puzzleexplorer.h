// The guess-the-move panel: from the current position on, the user tries to find each move one
// side played in the tab's game. First attempts are counted right or wrong, the score shows as a
// bar and a sentence, and browsing ahead is refused while guessing.
#pragma once

#include "abstractexplorer.h"

#include <board.h>

#include <QList>

class BarWidget;
class Game;
class QLabel;

class PuzzleExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    PuzzleExplorer(ZerezTab *tab, const QString &settings);

    ActionKey action() const override { return ActionKey::TogglePuzzleMode; }
    bool queryChangePosition(ChangeScope scope) override;
    void titlebarButtonClicked(FontAwesomeIcon icon) override;
    void restoreConfiguration(const TextConfiguration &config) override;
    void saveConfiguration(TextConfiguration &config) const override;

    bool isFirstAttempt() const;
    bool isFinished() const { return guessed() >= m_total; }
    int guessed() const;
    int correct() const;
    int wrong() const;
    int total() const { return m_total; }
    Color color() const { return m_color; }
    QList<unsigned short> gameMoves() const;
    QString status() const;

public slots:
    void updateGame();
    void makeMove(const Move &move);
    void restart();
    void switchSides();
    void updateStatus();

private:
    unsigned short expectedNode() const;
    quint64 startKey() const;

    Game *m_game;
    quint64 m_startKey = 0;
    QList<unsigned short> m_nodes;
    int m_total = 0;
    Color m_color = White;
    bool m_changeAllowed = false;
    BarWidget *m_bar;
    QLabel *m_status;
};
