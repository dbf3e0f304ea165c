/*
 * Decides whether a board should be turned, by matching both player names against one expression
 * that update builds from the list.
 */
#include "flipplayer.h"

namespace {

const QString AnyPlayer = QStringLiteral("*");

} // namespace

FlipPlayer::FlipPlayer(const QStringList &players)
{
    update(players);
}

void FlipPlayer::update(const QStringList &players)
{
    QStringList names = players;
    m_enabled = !names.isEmpty();
    m_anyPlayer = names.contains(AnyPlayer);
    names.removeAll(AnyPlayer);
    // Names are matched literally; only "*" is a wildcard.
    QStringList patterns;
    for (const QString &name : std::as_const(names))
        patterns.append(QRegularExpression::escape(name).replace(QStringLiteral("\\*"), QStringLiteral(".*")));
    // Each name gets its own anchors: A* and B become ^A.*$|^B$, so an entry without an asterisk
    // has to match the whole name.
    m_expression.setPattern(QStringLiteral("^%1$").arg(patterns.join(QStringLiteral("$|^"))));
}

bool FlipPlayer::matches(const QString &name) const
{
    return m_expression.match(name).hasMatch();
}

bool FlipPlayer::flip(bool flipped, const QString &white, const QString &black) const
{
    if (!m_enabled)
        return false;
    if (flipped)
        return matches(white) && !matches(black);
    if (m_anyPlayer)
        return true;
    // With both players listed, or neither, the board stays as it is.
    return matches(black) && !matches(white);
}
