// A small frameless pop-up that shows a board stepping through one engine line, with the
// line's score and moves; the keys step through it with animated moves. Stepping locks it, so
// that new lines from the engine leave the line the user steps through alone.
#pragma once

#include "dialog.h"

#include <analysis.h>
#include <board.h>

class InteractiveBoardView;
class QLabel;
class TextBrowser;

class BoardPreview : public Dialog
{
    Q_OBJECT

public:
    enum Animation { NoAnimation = 0, Animated = 1 };

    explicit BoardPreview(QWidget *parent = nullptr);

    void configure();
    void updateConfiguration();

    // The position the line starts from; unlocks.
    void setPosition(const Board &board);
    // Ignored while locked.
    void setAnalysis(const Analysis &analysis, int ply);
    // The line up to the ply shown.
    Analysis analysis() const;
    int ply() const { return m_ply; }
    int lineIndex() const { return m_lineIndex; }

    void showPosition(int ply, Animation animation = NoAnimation);
    void showNextPosition(int count = 1);
    void showPreviousPosition(int count = 1);

    bool isLocked() const { return m_locked; }
    void setLocked(bool locked) { m_locked = locked; }
    void setFlipped(bool flipped);
    bool isFlipped() const;

    // Beside the point, kept on the screen: left of it near the right edge, above it near
    // the bottom.
    void moveTo(QPoint point);
    void fitTextSize(int lines);

    InteractiveBoardView *boardView() const { return m_boardView; }
    QLabel *scoreLabel() const { return m_scoreLabel; }
    TextBrowser *moveText() const { return m_moveText; }

protected:
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateText();

    InteractiveBoardView *m_boardView;
    QLabel *m_scoreLabel;
    TextBrowser *m_moveText;
    Board m_start;
    Analysis m_analysis;
    int m_ply = 0;
    int m_lineIndex = 1;
    int m_lineSpacing = 0;
    bool m_locked = false;
};
