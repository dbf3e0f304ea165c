// Game: the search-index signature of its main line.
#include "game.h"
#include "openingindex.h"

namespace {

// The decimal value of a text, 0 when it is not a number or does not fit.
int numberOf(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

GameSignature Game::signature() const
{
    Board board = startingPosition();
    GameSignature sig = board.buildSignatures();
    // Material is sampled only where it has settled: after two quiet moves in a row.
    int quietRun = 1;
    for (unsigned short node = nextMove(0); node != NoNode; node = nextMove(node)) {
        const Move m = move(node);
        board.doMove(m);
        const bool tactical = m.isTactical();
        board.updateSignatures(sig, m, !tactical && quietRun > 0);
        quietRun = tactical ? 0 : quietRun + 1;
    }
    sig.setOpening(OpeningIndex::signature(*this));

    const QString date = m_tags.value(TagDate);
    sig.setMetadata(m_result, numberOf(m_tags.value(TagWhiteElo)), numberOf(m_tags.value(TagBlackElo)),
        numberOf(date.left(date.indexOf(QLatin1Char('.')))));

    bool variations = false;
    for (auto it = m_variations.cbegin(); it != m_variations.cend() && !variations; ++it)
        variations = !it->isEmpty();
    bool nags = false;
    for (auto it = m_nags.begin(); it != m_nags.end() && !nags; ++it)
        nags = !it->value.isEmpty();
    // Stored texts are never empty.
    const bool comments = !m_comments.isEmpty() || !m_precomments.isEmpty();
    if (variations)
        sig.setAttribute(GameSignature::Variations, true);
    if (nags)
        sig.setAttribute(GameSignature::Nags, true);
    if (comments)
        sig.setAttribute(GameSignature::Comments, true);
    if (m_tags.hasExtraTags())
        sig.setAttribute(GameSignature::ExtraTags, true);
    return sig;
}
