/*
 * Shows one analysis line as a board that can be stepped through, with its score and its moves
 * beneath. setPosition stores the start position and setAnalysis the line; showPosition then turns
 * a ply into a board position, and updateText renders the text to match. Plies count moves already
 * played, so ply 1 is the position after the first move, and 0 stands for no move shown yet.
 * Positions are worked out from the stored start position, so setPosition has to come before the
 * setAnalysis that belongs to it.
 */
#include "boardpreview.h"

#include <interactiveboardview.h>
#include <textbrowser.h>

#include <configuration.h>
#include <formathtml.h>
#include <services.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

BoardPreview::BoardPreview(QWidget *parent)
    : Dialog(parent, Qt::ToolTip)
{
    setObjectName(QStringLiteral("BoardPreview"));
    resize(194, 228);
    setWindowTitle(tr("Position preview"));
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(6);
    layout->setContentsMargins(6, 6, 6, 6);
    m_boardView = new InteractiveBoardView(this);
    m_boardView->setObjectName(QStringLiteral("boardView"));
    m_boardView->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addWidget(m_boardView);
    m_scoreLabel = new QLabel(this);
    m_scoreLabel->setObjectName(QStringLiteral("scoreLabel"));
    m_scoreLabel->setTextFormat(Qt::RichText);
    m_scoreLabel->setOpenExternalLinks(true);
    layout->addWidget(m_scoreLabel);
    m_moveText = new TextBrowser(this);
    m_moveText->setObjectName(QStringLiteral("moveText"));
    m_moveText->setFrameShape(QFrame::NoFrame);
    m_moveText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_moveText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_moveText);
    // Needs m_boardView and so comes after the widgets are made; it also sets m_lineSpacing, on
    // which the text height depends.
    updateConfiguration();
    m_boardView->configure();
}

void BoardPreview::configure()
{
    updateConfiguration();
    m_boardView->configure();
}

void BoardPreview::updateConfiguration()
{
    QFont font = QApplication::font();
    if (Configuration *configuration = Services::configuration()) {
        const QString family = configuration->value(Configuration::advancedGameFontFamily).toString();
        const int size = configuration->value(Configuration::advancedGameFontSize).toInt();
        if (!family.isEmpty())
            font.setFamily(family);
        // A stored size of 5 or less, which includes a missing value read as 0, keeps the
        // application font's own size.
        if (size > 5)
            font.setPointSize(size);
    }
    m_lineSpacing = QFontMetrics(font).lineSpacing();
    const int screenHeight = screen() ? screen()->geometry().height() : 0;
    // A square is two text lines high, but at most 1/22 of the screen: with a spacing of 17 on a
    // screen 1080 high, min(49, 34) gives 34.
    m_boardView->setSquareSize(std::min(screenHeight / 22, 2 * m_lineSpacing));
}

// Resets only the state. The board and the text keep showing the old line until the next
// setAnalysis or showPosition.
void BoardPreview::setPosition(const Board &board)
{
    m_start = board;
    m_locked = false;
    m_ply = 0;
}

void BoardPreview::setAnalysis(const Analysis &analysis, int ply)
{
    if (m_locked)
        return;
    m_analysis = analysis;
    m_lineIndex = analysis.lineIndex();
    // For index 1 the number is read from the first link in the text instead, because updateText
    // builds its anchor names from it: a text with "pv:3.1" gives 3, and one without such a link
    // gives 0.
    if (m_lineIndex == 1) {
        static const QRegularExpression number(QStringLiteral("pv:(\\d+)\\."));
        m_lineIndex = number.match(analysis.formattedText()).captured(1).toInt();
    }
    showPosition(ply, NoAnimation);
}

Analysis BoardPreview::analysis() const
{
    return m_analysis.truncated(m_ply);
}

// Clamps the target to 1..count, so a line with moves never shows its bare start position. An
// animated call plays or takes back one move when the target is a direct neighbour of m_ply, which
// relies on the board view still showing m_ply; larger jumps and calls without animation set the
// whole position.
void BoardPreview::showPosition(int target, Animation animation)
{
    const MoveList &moves = m_analysis.variation();
    const int count = moves.size();
    if (count == 0) {
        // A line without moves: the start position with the line's score.
        m_boardView->setBoard(m_start);
        m_ply = 0;
        updateText();
        return;
    }
    target = std::max(1, std::min(target, count));
    if (animation == Animated && target == m_ply + 1) {
        m_boardView->makeAnimatedMove(moves.at(target - 1));
    } else if (animation == Animated && target == m_ply - 1) {
        // The move taken back is the one after the target: going from ply 5 to 4 undoes
        // moves.at(4), the fifth move.
        m_boardView->undoAnimatedMove(moves.at(target));
    } else {
        m_boardView->setBoard(m_analysis.positionAfter(m_start, target));
        m_boardView->setLastMove(moves.at(target - 1));
    }
    // Set only after the comparisons above, which need the old ply, and before updateText, which
    // marks the move of the new one.
    m_ply = target;
    updateText();
}

// Locks only when there is a step to make. At the end of the line, or with no moves at all, the
// target equals m_ply and new analysis is still let in.
void BoardPreview::showNextPosition(int count)
{
    const int target = std::min(m_ply + count, int(m_analysis.variation().size()));
    if (target > m_ply) {
        m_locked = true;
        showPosition(target, Animated);
    }
}

void BoardPreview::showPreviousPosition(int count)
{
    // The lowest target is 1, so stepping back from ply 1 or 0 changes nothing and does not lock.
    const int target = std::max(m_ply - count, 1);
    if (target < m_ply) {
        m_locked = true;
        showPosition(target, Animated);
    }
}

void BoardPreview::setFlipped(bool flipped)
{
    m_boardView->setFlipped(flipped);
}

bool BoardPreview::isFlipped() const
{
    return m_boardView->isFlipped();
}

// The pop-up goes 20 pixels below the point and flips above it near the bottom. With a height of
// 228, an area ending at 1079 and a point at y 900, 920 + 228 passes 1039, so the top becomes 900
// - 228 - 20 = 652. The area spans the whole virtual desktop, not one monitor.
void BoardPreview::moveTo(QPoint point)
{
    QPoint place(point.x(), point.y() + 20);
    const QRect area = screen() ? screen()->virtualGeometry() : QRect();
    if (area.isValid()) {
        if (place.x() + width() >= area.right() - 5)
            place.setX(area.right() - width() - 5);
        if (place.y() + height() >= area.bottom() - 40)
            place.setY(point.y() - height() - 20);
    }
    move(place);
}

void BoardPreview::fitTextSize(int lines)
{
    // The browser lays its text out lazily: asking for the last block's place finishes it.
    QTextDocument *document = m_moveText->document();
    // The width has to be set first, since the wrapping, and with it the height, follows from it.
    document->setTextWidth(m_moveText->viewport()->width());
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    const int documentHeight = int(document->size().height());
    // Short text shrinks the browser and long text is cut at the given number of lines: 4 lines at
    // a spacing of 17 allow 70 pixels.
    m_moveText->setFixedHeight(std::min(lines * m_lineSpacing + 2, documentHeight));
    adjustSize();
}

void BoardPreview::updateText()
{
    FormatHtml html;
    const QString style = QStringLiteral("body { background-color: %1}\n")
                              .arg(m_moveText->palette().color(QPalette::Window).name())
        + html.fontStyle() + QStringLiteral("a {text-decoration: none; color: %1}\n").arg(palette().color(QPalette::Text).name());
    const QString text = m_analysis.formattedText();
    const QString end = QStringLiteral("</a>");
    // The text is split behind its first link: that part goes to the score label and the rest to
    // the move browser. Without a link everything goes to the label and the browser stays empty.
    const qsizetype split = text.indexOf(end);
    QString head = split < 0 ? text : text.left(split + end.size());
    const QString rest = split < 0 ? QString() : text.mid(split + end.size());
    if (m_analysis.hasWdl())
        head += QStringLiteral(" (%1)").arg(m_analysis.wdlScore());
    const QString page = QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>");
    m_scoreLabel->setText(page.arg(style, head));
    m_moveText->setHtml(page.arg(style, rest));
    m_moveText->selectAnchor(QStringLiteral("pv:%1.%2").arg(m_lineIndex).arg(m_ply));
    m_moveText->setFocus();
    fitTextSize(4);
}

// Hiding ends the stepping, so the pop-up accepts new analysis when it is next shown.
void BoardPreview::hideEvent(QHideEvent *event)
{
    m_locked = false;
    Dialog::hideEvent(event);
}

void BoardPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        showNextPosition(1);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        showPreviousPosition(1);
        return;
    default:
        Dialog::keyPressEvent(event);
    }
}
