// A rich-text browser that selects the run of text carrying a link and scrolls it into view,
// keeping some lines below it visible (the current move of a line or a game).
#pragma once

#include <QTextBrowser>
#include <QTextCursor>

class TextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    using QTextBrowser::QTextBrowser;

    // The consecutive fragments of one block carrying the link, selected; the current
    // cursor when no fragment carries it.
    QTextCursor findAnchor(const QString &href) const;
    void selectAnchor(const QString &href);
};
