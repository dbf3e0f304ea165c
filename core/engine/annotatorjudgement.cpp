// The rules the annotator judges moves by: the NAG of a move from the engine's evaluations, the
// per-side error statistics and the summary sentence after the game.
#include "annotator.h"

#include "configuration.h"
#include "services.h"

#include "pgncomment.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdlib>

namespace {

// Positions in the ladder that thresholds() returns; the order here and there must stay the same.
enum Threshold { EasyLoss = 0, Loss = 1, Disadvantage = 2, Behind = 3, Edge = 4, Advantage = 5, Win = 6, EasyWin = 7 };

// An earlier summary sentence in a comment: the template with its numbers and error lists open.
QRegularExpression summaryPattern(const QString &sentence)
{
    QString pattern;
    for (qsizetype i = 0; i < sentence.size(); ++i) {
        if (sentence.at(i) == QLatin1Char('%') && i + 1 < sentence.size() && sentence.at(i + 1) >= QLatin1Char('1')
            && sentence.at(i + 1) <= QLatin1Char('4')) {
            // %1 and %3 hold averages, %2 and %4 error lists. A list stands in parentheses, so its
            // pattern stops before the closing one and cannot run on into later text.
            const bool number = sentence.at(i + 1) == QLatin1Char('1') || sentence.at(i + 1) == QLatin1Char('3');
            pattern += number ? QStringLiteral("[0-9.,]*") : QStringLiteral("[^)]*");
            ++i;
        } else {
            pattern += QRegularExpression::escape(sentence.at(i));
        }
    }
    return QRegularExpression(pattern);
}

} // namespace

// The divisor grows with the best evaluation: at best 200 it is log2(2) + 0.5 = 1.5, so a move of
// 50 loses 150 / 1.5 = 100; at best 600 the same drop of 150 counts 60. It never falls below 0.5,
// which rules out a division by zero.
void Annotator::Error::add(int played, int best, int nag)
{
    const double weight = std::log2(std::abs(double(best)) / 200.0 + 1.0) + 0.5;
    const double loss = std::trunc((double(best) - double(played)) / weight);
    // A move that scores above the best one adds no loss but still counts as a move, which lowers
    // the average. The cap applies before the conversion to int.
    const int error = loss < 1.0 ? 0 : loss > 300.0 ? 300 : int(loss);
    ++moves;
    sum += error;
    if (nag == VeryPoorMove)
        ++blunders;
    else if (nag == PoorMove)
        ++mistakes;
    else if (nag == QuestionableMove)
        ++inaccuracies;
}

QString Annotator::Error::averageText() const
{
    // Two significant digits, in pawns: an average of 123 reads 1.2, one of 5 reads 0.05.
    return QStringLiteral("%1").arg(average() / 100.0, 0, 'g', 2);
}

QList<int> Annotator::thresholds()
{
    const AbstractConfiguration *settings = Services::configuration();
    const int easyWin = settings->intValue(Configuration::evaluationEasyWin);
    const int win = settings->intValue(Configuration::evaluationWin);
    const int advantage = settings->intValue(Configuration::engineMatchAdvantage);
    const int edge = settings->intValue(Configuration::evaluationEdge);
    return {-easyWin, -win, -advantage, -edge, edge, advantage, win, easyWin};
}

int Annotator::evaluateMove(int best, int played) const
{
    return evaluateMove(best, played, m_thresholds, m_configuration.showInaccuracies());
}

int Annotator::evaluateMove(int best, int played, const QList<int> &thresholds, bool showInaccuracies)
{
    if (thresholds.size() != 8)
        return NullNag;
    const int easyWin = thresholds.at(EasyWin), win = thresholds.at(Win);
    const int advantage = thresholds.at(Advantage), edge = thresholds.at(Edge);
    // Errors count less where the position was decided anyway.
    const double s = (win + advantage) * 0.5;
    // With win 300 and advantage 100, s is 200. A best of 400 halves the loss, so a drop of 240
    // counts as 120: above advantage but not above win, a PoorMove.
    const double scale = std::abs(double(best)) > s ? s / std::abs(double(best)) : 1.0;
    if (played > easyWin) {
        // Still an easy win: only a much slower mate counts, as an inaccuracy.
        if (!showInaccuracies)
            return NullNag;
        const int mate = PgnComment::evalutionToMate(best);
        if (mate < 1 || mate > 4)
            return NullNag;
        const int playedMate = PgnComment::evalutionToMate(played);
        // With a best mate of 2, a played mate of 4 passes, while 5, or a result of 0, gives
        // QuestionableMove.
        return playedMate == 0 || playedMate > 2 * mate ? QuestionableMove : NullNag;
    }
    // Here the mover was lost even with the best move, so no further loss gets a NAG.
    if (best < -easyWin)
        return NullNag;
    const double e = std::trunc(scale * (double(best) - double(played)));
    // Tested from the largest threshold down, so the first hit is the gravest NAG; a value equal
    // to a threshold falls to the milder step.
    if (e > win)
        return VeryPoorMove;
    if (e > advantage)
        return PoorMove;
    if (e > edge && showInaccuracies)
        return QuestionableMove;
    return NullNag;
}

QString Annotator::errorString(const Error &error)
{
    // Without a translation Qt writes the plural text for every count: one takes the singular.
    QList<QString> parts;
    if (error.blunders)
        parts.append(error.blunders == 1 ? tr("1 blunder") : tr("%n blunders", nullptr, error.blunders));
    if (error.mistakes)
        parts.append(error.mistakes == 1 ? tr("1 mistake") : tr("%n mistakes", nullptr, error.mistakes));
    if (error.inaccuracies)
        parts.append(
            error.inaccuracies == 1 ? tr("1 inaccuracy") : tr("%n inaccuracies", nullptr, error.inaccuracies));
    return parts.isEmpty() ? tr("no errors") : parts.join(QStringLiteral(", "));
}

QString Annotator::summary(Color color, const Error &white, const Error &black)
{
    switch (color) {
    case White:
        return tr("White loses %1 pawn per move (%2).").arg(white.averageText(), errorString(white));
    case Black:
        return tr("Black loses %1 pawn per move (%2).").arg(black.averageText(), errorString(black));
    default:
        return tr("White loses %1 pawn per move (%2), Black loses %3 pawn per move (%4).")
            .arg(white.averageText(), errorString(white), black.averageText(), errorString(black));
    }
}

// The earlier sentence is found by the templates of summary(), so the texts below must stay word
// for word equal to those there, or the old summary remains beside the new one.
void Annotator::writeSummary(Game &game, const QString &sentence, bool overwritten)
{
    const unsigned short last = game.lastMove();
    if (!overwritten) {
        QString comment = game.comment(last);
        // The sentence of both sides first: its second half alone is a sentence of Black's.
        const QString sentences[3] = {tr("White loses %1 pawn per move (%2), Black loses %3 pawn per move (%4)."),
            tr("White loses %1 pawn per move (%2)."), tr("Black loses %1 pawn per move (%2).")};
        for (const QString &earlier : sentences)
            comment.remove(summaryPattern(earlier));
        // One pass turns three blanks into two, hence the loop.
        while (comment.contains(QLatin1String("  ")))
            comment.replace(QLatin1String("  "), QLatin1String(" "));
        if (comment != game.comment(last))
            game.setComment(last, comment);
    }
    game.appendComment(last, sentence);
}
