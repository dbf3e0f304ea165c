/*
 * Holds one analysis line per slot and renders them as a single rich text. m_lines and m_formats
 * are indexed by slot and grow on demand, independently of each other. Lines are formatted against
 * m_board, so a new line, board or configuration means formatting again before updateView() joins
 * the stored texts.
 */
#include "engineanalysisbrowser.h"

#include <boardpreview.h>

EngineAnalysisBrowser::EngineAnalysisBrowser(QWidget *parent)
    : AbstractAnalysisBrowser(parent)
{
    m_board.fromFen(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    preview()->configure();
}

QString EngineAnalysisBrowser::namedFormat(const QString &name)
{
    // The name goes into rich text and into a layout whose "%" starts a code.
    QString shown = name.toHtmlEscaped();
    // Engine 5% becomes Engine 5%%, while arg() fills %1 and leaves %s for the analysis layout.
    shown.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return QStringLiteral("<b>%1:</b> %s<br>").arg(shown) + Analysis::PlainFormat;
}

void EngineAnalysisBrowser::setFormat(int slot, const QString &format)
{
    if (slot < 0)
        return;
    while (m_formats.size() <= slot)
        m_formats.append(QString());
    // Nothing is redrawn here: the format takes effect the next time the slot's line is formatted.
    m_formats[slot] = format;
}

QString EngineAnalysisBrowser::format(int slot) const
{
    return slot >= 0 && slot < m_formats.size() ? m_formats[slot] : Analysis::PlainFormat;
}

void EngineAnalysisBrowser::setAnalysis(int slot, const Analysis &line)
{
    if (slot < 0)
        return;
    while (m_lines.size() <= slot)
        m_lines.append(Analysis());
    m_lines[slot] = line;
    m_lines[slot].format(m_board, format(slot), slot + 1);
    updateView();
}

void EngineAnalysisBrowser::setPosition(const Board &board)
{
    for (int slot = 0; slot < m_lines.size(); ++slot) {
        Analysis &line = m_lines[slot];
        // m_board still holds the previous position here and is replaced after the loop. If the
        // line was e4 e5 Nf3 and e4 is played, e5 Nf3 remains; after a different move the line is
        // emptied.
        const Board after = line.positionAfter(m_board, 1);
        // The move played is the one the line predicted: the line goes on from there.
        if (after.getKey() == board.getKey() && after.sideToMove() == board.sideToMove())
            line.truncateMove(line.move());
        else
            line.clear();
        line.format(board, format(slot), slot + 1);
    }
    m_board = board;
    preview()->setPosition(board);
    updateView();
}

Analysis EngineAnalysisBrowser::analysis(int line, int ply) const
{
    // Callers count lines from 1, slots count from 0. A negative ply asks for the whole line.
    const Analysis found = this->line(line - 1);
    return ply < 0 ? found : found.truncated(ply);
}

void EngineAnalysisBrowser::configure()
{
    AbstractAnalysisBrowser::configure();
    preview()->configure();
    for (int slot = 0; slot < m_lines.size(); ++slot)
        m_lines[slot].format(m_board, format(slot), slot + 1);
    updateView();
    updateGeometry();
}

void EngineAnalysisBrowser::updateView()
{
    setText(formatAnalysis());
}

QString EngineAnalysisBrowser::formatAnalysis() const
{
    // With White at the bottom, Black's engine is listed at the top.
    QStringList texts;
    for (const Analysis &line : m_lines)
        texts.append(line.formattedText());
    if (!isFlipped())
        std::reverse(texts.begin(), texts.end());
    return texts.join(QStringLiteral("<br>"));
}

QSize EngineAnalysisBrowser::sizeHint() const
{
    // Room for four lines of text, plus frame and document margin on both edges: 15 pixels a line,
    // frame 1 and margin 4 give 60 + 10 = 70.
    return {50, 4 * lineHeight() + int(2 * (frameWidth() + document()->documentMargin()))};
}
