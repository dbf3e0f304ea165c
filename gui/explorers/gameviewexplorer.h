// The notation panel of a tab: the game's moves, comments and variations as text whose
// moves and comments are links ("move:", "cmt:", "precmt:" with the node number).
#pragma once

#include "abstractexplorer.h"

#include <QUrl>

class FormatNotation;
class QTextBrowser;

class GameViewExplorer : public AbstractExplorer
{
    Q_OBJECT

public:
    explicit GameViewExplorer(ZerezTab *tab);

    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void updateMove();
    void updateGame();
    void updateHeader();
    void hideNextMoves(bool hide);
    QTextBrowser *browser() const { return m_browser; }
    QString html() const { return m_html; }

signals:
    void clicked(const QUrl &url);
    void showTag(const QString &name);

private:
    void showHtml();

    QTextBrowser *m_browser;
    FormatNotation *m_format;
    QString m_html;
    bool m_readOnly = false;
    bool m_hideNext = false;
};
