/*
 * Receives engine lines one by one through append, which adds lines of index 1 to the history and
 * makes an accepted line the current one of its index. The line that a deeper one displaces is
 * kept at the same index of a second list, and the importance test and the arrow compare the two.
 * Lines are laid out as HTML on arrival, against the position set at that time, so setPosition has
 * to come before append. For most modes, format only collects these ready texts, while text lays
 * out copies in a plain form.
 */
#include "analysishistory.h"

#include <cstdlib>

namespace {

// How far an evaluation must move to count: a quarter pawn while the game is level, more as the
// advantage grows.
int importanceThreshold(int evaluation)
{
    // An evaluation of 280 gives q = 1 and the threshold 25; 450 gives q = 3 and 75; 899 gives q =
    // 5 and 125, where it stays from 900 on.
    const int m = std::abs(evaluation);
    const int q = m / 150;
    if (q < 2)
        return 25;
    if (m < 900)
        return 25 * q;
    return 125;
}

QString plainLayout(AnalysisMode mode)
{
    switch (mode) {
    case StandardView:
    case StandardViewAndStatistics:
        return QStringLiteral("%e/%d %M\n");
    case ImportantChanges:
    case CompleteHistory:
        return QStringLiteral("%t: %e/%d %M\n");
    case OnlyEvaluation:
        return QStringLiteral("%e/%d\n");
    }
    return {};
}

} // namespace

AnalysisHistory::AnalysisHistory()
    : m_lines(1)
    , m_previousLines(1)
{ }

void AnalysisHistory::setLines(int count)
{
    // Zero and negative counts become 1. Both lists are resized together because append and
    // estimateSymbol use one index for both.
    const qsizetype n = count < 2 ? 1 : count;
    m_lines.resize(n);
    m_previousLines.resize(n);
}

Analysis AnalysisHistory::line(int index) const
{
    return m_lines.value(index);
}

Analysis AnalysisHistory::history(int index) const
{
    return m_history.value(index);
}

bool AnalysisHistory::isEmpty() const
{
    return m_lines.isEmpty() || m_lines.constFirst().isEmpty();
}

Analysis AnalysisHistory::last() const
{
    return isEmpty() || m_history.isEmpty() ? Analysis() : m_history.constLast();
}

void AnalysisHistory::append(const Analysis &line)
{
    const int k = line.lineIndex();
    // The history takes the line before the filters below, so a line refused as a current line
    // still appears there.
    if (k == 1) {
        m_history.append(line);
        m_history.last().format(m_position, Analysis::DetailedFormat, int(m_history.size()));
    }
    // A short line of a deep search in single-line mode is the end of a search, not a better line.
    if (m_lines.size() == 1 && line.variation().size() <= 2 && line.depth() >= 11)
        return;
    if (k < 1 || k > m_lines.size())
        return;
    const int i = k - 1;
    // Only a deeper line moves the current one to the previous lines. If 12 is shown and 13
    // arrives, the 12 is kept; a second line of depth 13 overwrites the first and is still
    // compared with the 12.
    if (m_lines.at(i).depth() < line.depth())
        std::swap(m_lines[i], m_previousLines[i]);
    m_lines[i] = line;
    // The new line must already be in m_lines, where estimateSymbol reads it, and the symbol must
    // be set before the line is formatted, because the text includes it.
    if (isChangeImportant(m_previousLines.at(i), line))
        m_lines[i].setSymbol(estimateSymbol(k));
    m_lines[i].format(m_position, Analysis::StandardFormat, k);
}

void AnalysisHistory::clear()
{
    m_history.clear();
    for (Analysis &line : m_lines)
        line.clear();
}

void AnalysisHistory::configure()
{
    for (qsizetype i = 0; i < m_history.size(); ++i)
        m_history[i].format(m_position, Analysis::DetailedFormat, int(i + 1));
    for (qsizetype i = 0; i < m_lines.size(); ++i)
        m_lines[i].format(m_position, Analysis::StandardFormat, int(i + 1));
}

bool AnalysisHistory::isChangeImportant(const Analysis &previous, const Analysis &line)
{
    if (!line.isEvaluationInWindow())
        return false;
    // The threshold follows the new evaluation and must be exceeded: 40 to 60 is a change of 20
    // and does not count, 40 to 70 is 30 and does.
    if (std::abs(line.evaluation() - previous.evaluation()) > importanceThreshold(line.evaluation()))
        return true;
    // Moves after the seventh, or past the end of the new line, are not compared. A previous line
    // shorter than that counts as a change.
    const qsizetype c = qMin(qsizetype(7), line.variation().size());
    if (previous.variation().size() < c)
        return true;
    for (qsizetype i = 0; i < c; ++i) {
        if (previous.variation().at(i) != line.variation().at(i))
            return true;
    }
    return false;
}

Analysis::Symbol AnalysisHistory::estimateSymbol(int k) const
{
    const qsizetype i = k - 1;
    if (i < 0 || i >= m_lines.size())
        return Analysis::NoSymbol;
    const Analysis &current = m_lines.at(i);
    const Analysis &previous = m_previousLines.at(i);
    if (previous.move() == current.move())
        return previous.evaluation() > current.evaluation() ? Analysis::SameMoveWorse : Analysis::SameMoveBetter;
    for (qsizetype j = 0; j < m_previousLines.size(); ++j) {
        if (j != i && m_previousLines.at(j).move() == current.move())
            return j < i ? Analysis::FallenMove : Analysis::NewBestMove;
    }
    return Analysis::NewBestMove;
}

QList<QString> AnalysisHistory::format(AnalysisMode mode) const
{
    QList<QString> texts;
    switch (mode) {
    case StandardView:
    case StandardViewAndStatistics:
        for (const Analysis &line : m_lines) {
            if (!line.isEmpty())
                texts.append(line.formattedText());
        }
        break;
    case ImportantChanges: {
        const Analysis *chosen = nullptr;
        // Each entry is measured against the last one chosen, not its neighbour, so slow drift
        // still shows. With equal moves and evaluations 40, 20, 0 from the newest back, 40 is
        // listed, 20 is skipped and 0 is listed.
        for (qsizetype i = m_history.size() - 1; i >= 0; --i) {
            const Analysis &entry = m_history.at(i);
            if (!chosen || isChangeImportant(*chosen, entry)) {
                chosen = &entry;
                texts.append(entry.formattedText());
            }
        }
        break;
    }
    case CompleteHistory:
        for (qsizetype i = m_history.size() - 1; i >= 0; --i)
            texts.append(m_history.at(i).formattedText());
        break;
    case OnlyEvaluation: {
        int c = 0;
        for (const Analysis &line : m_lines) {
            if (!line.isEmpty())
                texts.append(line.evaluationHtml(++c));
        }
        break;
    }
    }
    return texts;
}

QString AnalysisHistory::text(AnalysisMode mode, Scope scope) const
{
    const QString layout = plainLayout(mode);
    if (isEmpty() || layout.isEmpty())
        return {};
    if (scope == BestLine) {
        // Formatting overwrites the text stored in the line, so a copy is used here and in the
        // loop below; the panel's HTML stays intact.
        Analysis newest = last();
        return newest.format(m_position, layout, 0);
    }
    const QList<Analysis> &lines = mode == ImportantChanges || mode == CompleteHistory ? m_history : m_lines;
    QString text;
    for (Analysis line : lines)
        text += line.format(m_position, layout, 0);
    return text;
}
