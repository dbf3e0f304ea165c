/*
 * Turns the helper's reply into one entry per node and writes entries into a game. parse fills the
 * table, dropping what an earlier call left, by walking the main line beside the reply's lines;
 * each entry is keyed by the position before its move. info and annotate look entries up by that
 * node, so they need a parse of the same game first.
 */
#include "bookannotator.h"

#include "numbertext.h"

#include "log.h"
#include "services.h"

#include "game.h"
#include "nagset.h"

namespace {

// How many games per unit of effort a verdict needs, by NAG 0 to 5: sound verdicts need fewer.
constexpr int reliabilityDivisors[6] = {4000, 8000, 1000, 8000, 1000, 1000};

} // namespace

bool BookAnnotator::Info::isGood() const
{
    return nag == NullNag || nag == GoodMove || nag == VeryGoodMove || nag == SpeculativeMove;
}

bool BookAnnotator::Info::isReliable(int effort) const
{
    if (!isGood() || nag < 0 || nag > 5)
        return false;
    // At effort 20000 a plain book move (NAG 0) gives 20000 / 4000 = 5 and so needs at least 6
    // games.
    return effort / reliabilityDivisors[nag] < games;
}

BookAnnotator::BookAnnotator(QObject *parent)
    : QObject(parent)
{ }

int BookAnnotator::parse(const Game &game, const QList<QString> &lines, int effort)
{
    m_infos.clear();
    unsigned short node = game.start();
    int reliable = 0;
    bool unbroken = true;
    for (const QString &line : lines) {
        const QList<QString> pieces = line.split(QLatin1Char(' '));
        Info info;
        // "e2e4! games=120 try d2d4" gives the NAG of "!", 120 games and the suggestion d2d4.
        info.nag = NagSet::fromString(pieces.constFirst().mid(4));
        info.games = decimalOrZero(pieces.value(1).mid(6));
        info.suggestions = pieces.mid(2).join(QLatin1Char(' ')).remove(QStringLiteral("try "));
        m_infos.insert(node, info);
        // The first unreliable move ends the count; later verdicts are still stored.
        if (unbroken) {
            if (info.isReliable(effort))
                ++reliable;
            else
                unbroken = false;
        }
        node = game.nextMove(node);
        if (node == Game::NoNode) {
            Services::log()->debug(LogArea::Book,
                QStringLiteral("%1 book moves annotated by the helper but the game has only %2 moves.")
                    .arg(lines.size())
                    .arg(game.plyCount()));
            break;
        }
    }
    return reliable;
}

BookAnnotator::Info BookAnnotator::info(unsigned short node) const
{
    // A node without an entry yields a default Info, whose isValid() is false.
    return m_infos.value(node);
}

void BookAnnotator::annotate(Game &game) const
{
    const auto found = m_infos.constFind(game.current());
    // Without alternatives nothing is written, not even the verdict's NAG.
    if (found == m_infos.constEnd() || found->suggestions.isEmpty())
        return;
    const Info &verdict = *found;
    if (verdict.nag != NullNag)
        game.addNag(game.nextMove(), Nag(verdict.nag));
    const QList<QString> pieces = verdict.suggestions.split(QLatin1Char(' '));
    int count = 0;
    for (const QString &piece : pieces) {
        const QString move = piece.size() > 4 ? piece.left(4) : piece;
        const unsigned short node = game.addVariation(move);
        if (node == Game::NoNode) {
            Services::log()->error(LogArea::Book, tr("Book annotator can't add suggestion %1").arg(piece));
            return;
        }
        if (count > 0)
            game.setPrecomment(node, tr("Or"));
        else
            game.setPrecomment(node, verdict.nag == Novelty ? tr("Theoretical move is") : tr("Theory prefers"));
        const Nag nag = NagSet::fromString(piece.mid(4));
        if (nag != NullNag)
            game.addNag(node, nag);
        // Leaves the variation so that the next alternative branches from the same position.
        game.exitVariation();
        ++count;
    }
}
