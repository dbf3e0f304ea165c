/*
 * Turns a link target into a selection, by walking the document's blocks and their fragments, and
 * scrolls to it.
 */
#include "textbrowser.h"

#include <QScrollBar>
#include <QTextBlock>

namespace {

bool carries(const QTextFragment &fragment, const QString &href)
{
    const QTextCharFormat format = fragment.charFormat();
    return format.isAnchor() && format.anchorHref() == href;
}

} // namespace

QTextCursor TextBrowser::findAnchor(const QString &href) const
{
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            if (!carries(it.fragment(), href))
                continue;
            const int start = it.fragment().position();
            int length = it.fragment().length();
            // A format change inside a link, such as a bold word, splits it into several
            // fragments, so their lengths are added up until the link ends.
            for (++it; !it.atEnd() && carries(it.fragment(), href); ++it)
                length += it.fragment().length();
            QTextCursor cursor(document());
            cursor.setPosition(start);
            cursor.setPosition(start + length, QTextCursor::KeepAnchor);
            return cursor;
        }
    }
    return textCursor();
}

void TextBrowser::selectAnchor(const QString &href)
{
    setTextCursor(findAnchor(href));
    const int step = verticalScrollBar()->singleStep();
    // The cursor stands at the end of the link. With a height of 400 and a step of 20, a top below
    // 300 scrolls 100 further.
    if (cursorRect().top() > height() - 5 * step)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + 5 * step);
    ensureCursorVisible();
}
