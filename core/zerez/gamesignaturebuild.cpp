// Game: the search-index signature of its main line.
#include "game.h"
#include "openingindex.h"
#include "signaturebuilder.h"

#include <utility>

namespace {

// The value of the leading digits of a text (at most nine), and where they end.
struct Digits
{
    int value = 0;
    qsizetype end = 0;
};

Digits leadingDigits(QStringView text)
{
    Digits digits;
    const char16_t *units = text.utf16();
    const qsizetype size = qMin<qsizetype>(text.size(), 9);
    for (; digits.end < size; ++digits.end) {
        const unsigned digit = unsigned(units[digits.end]) - u'0';
        if (digit > 9)
            break;
        digits.value = 10 * digits.value + int(digit);
    }
    return digits;
}

// The decimal value of a text, 0 when it is not a number or does not fit. Ratings and years
// are plain digits: those are read here, anything else the general way.
int numberOf(QStringView text)
{
    const Digits digits = leadingDigits(text);
    if (digits.end > 0 && digits.end == text.size())
        return digits.value;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

// The year of a date tag: the number before its first dot (the whole text without one).
int yearOf(QStringView date)
{
    const Digits digits = leadingDigits(date);
    if (digits.end > 0 && (digits.end == date.size() || date[digits.end] == u'.'))
        return digits.value;
    return numberOf(date.left(date.indexOf(QLatin1Char('.'))));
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
    return completeSignature(builder.signature(), *this);
}

GameSignature completeSignature(GameSignature sig, const Game &game)
{
    bool variations = false;
    for (auto it = game.m_variations.begin(); it != game.m_variations.end() && !variations; ++it)
        variations = !it->value.isEmpty();
    // The variations flag stands for variations or NAGs on two moves or more; the NAG bit,
    // the NAG search's pre-test, for any NAG.
    int nagNodes = 0;
    for (auto it = game.m_nags.begin(); it != game.m_nags.end() && nagNodes < 2; ++it)
        nagNodes += it->value.isEmpty() ? 0 : 1;
    // Every stored text counts, also one that stripping its commands left empty.
    const bool comments = !game.m_comments.isEmpty() || !game.m_precomments.isEmpty();

    sig.setOpening(OpeningIndex::signature(game));
    const TagList &tags = game.tags();
    sig.setMetadata(game.result(), numberOf(tags.view(TagWhiteElo)), numberOf(tags.view(TagBlackElo)),
        yearOf(tags.view(TagDate)));
    if (variations || nagNodes >= 2)
        sig.setAttribute(GameSignature::Variations, true);
    if (nagNodes > 0)
        sig.setAttribute(GameSignature::Nags, true);
    if (comments)
        sig.setAttribute(GameSignature::Comments, true);
    if (tags.hasExtraTags())
        sig.setAttribute(GameSignature::ExtraTags, true);
    return sig;
}
