/*
 * Shows rich text with one status message above it and pops up a board for links of the form
 * pv:line.ply. A mouse move finds the link under the pointer, updatePreview() asks the subclass
 * for that line through analysis(), and the preview then follows the keys. While the board is open
 * the view holds a borrowed keyboard focus, which hidePreview() returns. When the text changes
 * under a resting pointer, the link is read again at the remembered point. configure() builds the
 * style that setText() puts into the page, so it has to run before text is set.
 */
#include "abstractanalysisbrowser.h"

#include <boardpreview.h>
#include <formatnotation.h>
#include <palette.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRawFont>
#include <QTextDocument>
#include <QtMath>

AbstractAnalysisBrowser::AbstractAnalysisBrowser(QWidget *parent)
    : QTextBrowser(parent)
    , m_preview(new BoardPreview(this))
{
    setLineWrapMode(QTextEdit::NoWrap);
    setOpenLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    installEventFilter(this);
    connect(this, &QTextEdit::textChanged, this, &AbstractAnalysisBrowser::rereadAnchor);
    m_hoverClock.start();
    // Named with its class because an override in a subclass is not reached from this constructor;
    // a subclass with its own configure() has to run it itself.
    AbstractAnalysisBrowser::configure();
}

void AbstractAnalysisBrowser::setFlipped(bool flipped)
{
    m_preview->setFlipped(flipped);
}

bool AbstractAnalysisBrowser::isFlipped() const
{
    return m_preview->isFlipped();
}

// The view filters its own events. Entering and leaving both restart the hover clock, so
// mouseMoveEvent() ignores the pointer for the first 200 ms after either. Losing the window closes
// the board just as leaving the view does.
bool AbstractAnalysisBrowser::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Leave || type == QEvent::WindowDeactivate) && m_preview->isVisible())
            hidePreview();
        if (type == QEvent::Enter || type == QEvent::Leave)
            m_hoverClock.restart();
    }
    return QTextBrowser::eventFilter(watched, event);
}

void AbstractAnalysisBrowser::mouseMoveEvent(QMouseEvent *event)
{
    const QString anchor = anchorAt(event->position().toPoint());
    const bool isMove = anchor.startsWith(QLatin1String("pv:"));
    // A move within the same link changes nothing while its board is open. With the board hidden
    // the same pv link still passes, so after Escape the next mouse move over it opens the board
    // again.
    if (m_hoverClock.elapsed() < hoverDelayMs || (anchor == m_anchor && (!isMove || m_preview->isVisible()))) {
        event->ignore();
        return;
    }
    m_anchor = anchor;
    m_anchorPoint = event->position().toPoint();
    if (isMove) {
        updatePreview();
        m_preview->moveTo(event->globalPosition().toPoint());
        m_preview->show();
        if (!hasFocus()) {
            // The keys step through the line while the preview shows; the focus goes back after.
            m_borrowedFocus = QApplication::focusWidget();
            setFocus(Qt::OtherFocusReason);
        }
    } else if (m_preview->isVisible()) {
        hidePreview();
    }
    QTextBrowser::mouseMoveEvent(event);
}

void AbstractAnalysisBrowser::keyPressEvent(QKeyEvent *event)
{
    if (!m_preview->isVisible()) {
        QTextBrowser::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape: hidePreview(); break;
    case Qt::Key_Home: m_preview->showPosition(0); break;
    case Qt::Key_End: m_preview->showPosition(999); break;
    case Qt::Key_Left: m_preview->showPreviousPosition(1); break;
    case Qt::Key_Up: m_preview->showPreviousPosition(10); break;
    case Qt::Key_Right: m_preview->showNextPosition(1); break;
    case Qt::Key_Down: m_preview->showNextPosition(10); break;
    // Other keys go on to the parent widget and do not scroll the text behind the open board.
    default:
        event->ignore();
        return;
    }
    event->accept();
}

void AbstractAnalysisBrowser::hidePreview()
{
    if (!m_preview->isVisible())
        return;
    m_preview->hide();
    giveFocusBack();
}

// The borrower is a guarded pointer: if that widget was destroyed while the board was open, or
// none had the focus before, there is nothing to return to.
void AbstractAnalysisBrowser::giveFocusBack()
{
    if (!m_borrowedFocus)
        return;
    m_borrowedFocus->setFocus(Qt::OtherFocusReason);
    m_borrowedFocus.clear();
}

// Runs on textChanged, so a rebuild by the subclass refreshes the board although the mouse has not
// moved. If the new text has no pv link at that point, the board stays on its former line.
void AbstractAnalysisBrowser::rereadAnchor()
{
    if (!m_preview->isVisible())
        return;
    // The text under the pointer may belong to a line the engine has just refreshed.
    m_anchor = anchorAt(m_anchorPoint);
    updatePreview();
}

void AbstractAnalysisBrowser::updatePreview()
{
    if (!m_anchor.startsWith(QLatin1String("pv:")))
        return;
    const QString rest = m_anchor.section(QLatin1Char(':'), 1);
    const int line = rest.section(QLatin1Char('.'), 0, 0).toInt();
    const int ply = rest.section(QLatin1Char('.'), 1).toInt();
    const Analysis analysis = this->analysis(line, -1);
    if (!analysis.isEmpty())
        m_preview->setAnalysis(analysis, ply);
}

void AbstractAnalysisBrowser::configure()
{
    FormatNotation notation;
    m_style = notation.fontStyle();
    m_style += QStringLiteral(".white {color: %1}").arg(Palette::colorName(Palette::Color(4)));
    m_style += QStringLiteral("\n.black {color: %1} a {text-decoration: none; color: %2} a.link {color: %3; cursor: wait} "
                              ".button {background-color: #dddddd; vertical-align: center; text-align: center; font-weight: bold}")
                   .arg(Palette::colorName(Palette::Color(5)), palette().color(QPalette::Text).name(),
                       palette().color(QPalette::Link).name());

    // The height of a line as this view lays it out: the game font of the style (or the view's own
    // font when none is set), a bold evaluation and figurines, in a document like the view's own.
    // Font metrics of the chosen font alone miss the figurines' taller lines and the view's font.
    QTextDocument sample;
    sample.setDefaultFont(document()->defaultFont());
    // Without a margin the height holds text lines alone; a caller that sizes the view adds the
    // margin itself.
    sample.setDocumentMargin(0);
    sample.documentLayout()->setPaintDevice(viewport());
    const QString line = QStringLiteral("<b>+0.25/20</b>\u2191 1.e4 e5 2.%1 %2").arg(
        notation.formatSan(QStringLiteral("Nf3")), notation.formatSan(QStringLiteral("Qxd8+")));
    sample.setHtml(QStringLiteral("<style>%1</style><body>%2<br>%2</body>").arg(m_style, line));
    // The sample holds the same line twice, so half its height is one line, rounded up: 37 pixels
    // for both give 19.
    m_lineHeight = qCeil(sample.size().height() / 2);
}

void AbstractAnalysisBrowser::setText(const QString &body)
{
    // No html and head elements around the body: the document is the same, and the parser
    // matches the style sheet against fewer ancestors of every link.
    setHtml(QStringLiteral("<style>%1</style><body>%2</body>").arg(m_style, body));
}

// A notice or an error gives way only to a message of its own level or higher: with an Error (3)
// on show a Notice (2) is dropped, while another Error replaces it. The text is inserted as HTML,
// so the caller escapes what must appear literally.
void AbstractAnalysisBrowser::setMessage(const QString &text, int level)
{
    if (m_level >= Notice && level < m_level)
        return;
    m_message = level == Transient
        ? QStringLiteral("<span style='color: %2'>%1</span>").arg(text, QColor(Qt::gray).name())
        : text;
    m_level = level;
    updateView();
}

void AbstractAnalysisBrowser::clearMessage()
{
    if (m_message.isEmpty() && m_level == NoMessage)
        return;
    m_message.clear();
    m_level = NoMessage;
    updateView();
}

// Notices and errors stay. This lets a subclass call it whenever engine output arrives without
// wiping a report the user still has to read.
void AbstractAnalysisBrowser::clearTemporaryMessage()
{
    if (m_level <= Transient)
        clearMessage();
}
