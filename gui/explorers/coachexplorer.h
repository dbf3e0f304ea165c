// Watches the user's moves in a game against an engine through a Coach: shows its verdict, a
// blinking coach icon while a warning stands, and offers to take the move back and to show the
// move that refutes it.
#pragma once

#include "abstractexplorer.h"

#include <coach.h>

class QDialogButtonBox;
class QLabel;
class QPropertyAnimation;
class QPushButton;

class CoachExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit CoachExplorer(ZerezTab *tab);

    Coach *coach() const { return m_coach; }
    void setPlayerColor(Color color) { m_coach->setPlayerColor(color); }
    void checkMove(Move move) { m_coach->checkMove(move); }
    void setPosition(const Board &board);
    void setIconVisible(bool visible);
    ActionKey action() const override { return ActionKey::ToggleCoach; }
    // Whether the blink runs now.
    bool isBlinking() const;

signals:
    void refutation(const Move &move);

private:
    void showMessage(CoachSuggestion suggestion, const QString &text);
    void offerTakeback();
    void requestTakeback();
    void fitHeight();

    Coach *m_coach;
    QLabel *m_icon;
    QLabel *m_message;
    QDialogButtonBox *m_buttons;
    QPushButton *m_showRefutation;
    QPropertyAnimation *m_blink;
};
