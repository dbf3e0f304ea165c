/*
 * Keeps the HTML source in m_html so that it can be laid out again with new colours. updateStyle()
 * builds the style sheet from the palette and then sets the stored HTML, and event() calls it on
 * each palette change. Text must come in through setStyledHtml(): anything set directly with
 * setHtml() is replaced by m_html at the next change.
 */
#include "styledtextbrowser.h"

#include <palette.h>

#include <QEvent>

StyledTextBrowser::StyledTextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    updateStyle();
}

StyledTextBrowser::~StyledTextBrowser() = default;

void StyledTextBrowser::setStyledHtml(const QString &html)
{
    m_html = html;
    setHtml(html);
}

void StyledTextBrowser::updateStyle()
{
    document()->setDefaultStyleSheet(
        QStringLiteral("table {margin-top: 0.5em; margin-bottom: 1em}\n"
                       "td {margin: 0; padding-right: 0.5em; padding-left: 0.5em}\n"
                       "a {text-decoration: none}\n"
                       "table a {color: %1}\n"
                       ".odd {background-color: %2}\n"
                       ".even {background-color: %3}\n")
            .arg(Palette::colorName(Palette::WindowText), Palette::colorName(Palette::OddRow),
                Palette::colorName(Palette::EvenRow)));
    // The style sheet applies to HTML set after it.
    setHtml(m_html);
}

bool StyledTextBrowser::event(QEvent *event)
{
    if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
        updateStyle();
    return QTextBrowser::event(event);
}
