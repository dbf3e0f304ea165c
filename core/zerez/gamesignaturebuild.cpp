// Game: the search-index signature of its main line.
#include "game.h"
#include "openingindex.h"
#include "signaturebuilder.h"

#include <utility>

namespace {

// The decimal value of a text, 0 when it is not a number or does not fit. Ratings and years
// are plain digits: those are read here, anything else the general way.
int numberOf(QStringView text)
{
    if (!text.isEmpty() && text.size() <= 9) {
        int value = 0;
        for (const QChar c : text) {
            const char16_t unit = c.unicode();
            if (unit < u'0' || unit > u'9') {
                value = -1;
                break;
            }
            value = 10 * value + (unit - u'0');
        }
        if (value >= 0)
            return value;
    }
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

GameSignature Game::signature() const
{
    Board board = startingPosition();
    SignatureBuilder builder(board);
    for (unsigned short node = nextMove(0); node != NoNode; node = nextMove(node)) {
        const Move m = move(node);
        board.doMove(m);
        builder.add(board, m);
    }
    bool variations = false;
    for (auto it = std::as_const(m_variations).begin(); it != std::as_const(m_variations).end() && !variations; ++it)
        variations = !it->value.isEmpty();
    bool nags = false;
    for (auto it = m_nags.begin(); it != m_nags.end() && !nags; ++it)
        nags = !it->value.isEmpty();
    // Stored texts are never empty.
    const bool comments = !m_comments.isEmpty() || !m_precomments.isEmpty();
    return completeSignature(builder.signature(), *this, variations, nags, comments);
}

GameSignature completeSignature(
    GameSignature sig, const Game &game, bool variations, bool nags, bool comments)
{
    sig.setOpening(OpeningIndex::signature(game));
    const TagList &tags = game.tags();
    const QStringView date = tags.view(TagDate);
    sig.setMetadata(game.result(), numberOf(tags.view(TagWhiteElo)), numberOf(tags.view(TagBlackElo)),
        numberOf(date.left(date.indexOf(QLatin1Char('.')))));
    if (variations)
        sig.setAttribute(GameSignature::Variations, true);
    if (nags)
        sig.setAttribute(GameSignature::Nags, true);
    if (comments)
        sig.setAttribute(GameSignature::Comments, true);
    if (tags.hasExtraTags())
        sig.setAttribute(GameSignature::ExtraTags, true);
    return sig;
}
