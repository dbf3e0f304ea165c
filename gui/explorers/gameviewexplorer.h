// The notation panel of a tab: a header with players, event and opening above the game's
// moves, comments and variations. It can hide the moves after the current one for guessing
// and be made read-only while a game is played.
#pragma once

#include "abstractexplorer.h"

#include <QUrl>

class AbstractGameDecorator;
class GameHeader;
class ZerezBrowser;

class GameViewExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit GameViewExplorer(ZerezTab *tab);

    void updateMove();
    void updateGame();
    void updateHeader();
    void setReadOnly(bool readOnly);
    void setSubtitle(const QString &subtitle);
    // Takes ownership; the decorator shows the game of the one it replaces.
    void setGameDecorator(AbstractGameDecorator *decorator);
    AbstractGameDecorator *gameDecorator() const { return m_decorator; }
    void hideNextMoves(bool hidden);
    void configure() override;
    ZerezBrowser *browser() const { return m_browser; }
    GameHeader *header() const { return m_header; }
    // The notation text last shown.
    QString html() const;

signals:
    void clicked(const QUrl &url);
    void showTag(const QString &name);

private:
    void setEditable(bool editable);

    GameHeader *m_header;
    ZerezBrowser *m_browser;
    AbstractGameDecorator *m_decorator;
    bool m_movesHidden = false;
};
