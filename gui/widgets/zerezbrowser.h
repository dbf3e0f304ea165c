// The notation text of one game: moves and comments are links ("move:%1", "cmt:%1",
// "precmt:%1" with the node number). Clicks, keys and the editing menu leave as requests;
// the browser never changes the game.
#pragma once

#include <action.h>

#include <textbrowser.h>

class EditMenu;
class FormatNotation;
class Game;

class ZerezBrowser : public TextBrowser
{
    Q_OBJECT

public:
    explicit ZerezBrowser(QWidget *parent = nullptr);

    void setGame(const Game *game) { m_game = game; }
    const Game *game() const { return m_game; }
    void updateGame();
    void showMove(int node);
    // The line of the current move across the browser's full width, in screen coordinates;
    // invokable, as the dialogs find the notation beside which they open by it.
    Q_INVOKABLE QRect moveCoordinates() const;
    void configure();
    // The node of the anchor under the point; 0xFFFF when there is none.
    unsigned short moveAt(const QPoint &point) const;
    EditMenu *editMenu() const { return m_editMenu; }
    FormatNotation *writer() const { return m_writer; }

signals:
    void actionRequested(const Action &action);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void showContextMenu(const QPoint &point);

    const Game *m_game = nullptr;
    FormatNotation *m_writer = nullptr;
    EditMenu *m_editMenu;
    bool m_columnView = false;
    bool m_variationPopup = false;
};
