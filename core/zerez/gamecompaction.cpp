// Renumbering a game after moves were removed, and the node order of stored
// game records (the encoder order).
#include "game.h"

#include <utility>

namespace {

template<typename T>
NodeMap<T> renumbered(const NodeMap<T> &entries, const QList<unsigned short> &newNumber)
{
    // Entries are copied under their new numbers. A removed node has NoNode in newNumber, and its
    // entry is left out with it.
    NodeMap<T> result;
    for (const auto &entry : entries) {
        if (entry.node < newNumber.size() && newNumber.at(entry.node) != Game::NoNode)
            result.insert(newNumber.at(entry.node), entry.value);
    }
    return result;
}

NodeTexts renumbered(const NodeTexts &texts, const QList<unsigned short> &newNumber)
{
    NodeTexts result;
    for (const unsigned short node : texts.nodes()) {
        if (node >= newNumber.size() || newNumber.at(node) == Game::NoNode)
            continue;
        const QByteArrayView text = texts.utf8(node);
        // A listed node may have an empty text; it goes through setEmpty so that the entry
        // survives the copy.
        if (text.isEmpty())
            result.setEmpty(newNumber.at(node));
        else
            result.set(newNumber.at(node), text);
    }
    return result;
}

} // namespace

void Game::compact()
{
    // The main line first, then each variation line as a whole in the order found.
    QList<unsigned short> order;
    order.reserve(m_moves.size());
    QList<unsigned short> lineStarts {0};
    for (qsizetype i = 0; i < lineStarts.size(); ++i) {
        for (unsigned short n = lineStarts.at(i); n != NoNode; n = m_moves.at(n).next) {
            order.append(n);
            if (const QList<unsigned short> *variations = std::as_const(m_variations).find(n))
                lineStarts.append(*variations);
        }
    }

    QList<unsigned short> newNumber(m_moves.size(), NoNode);
    for (qsizetype i = 0; i < order.size(); ++i)
        newNumber[order.at(i)] = static_cast<unsigned short>(i);
    // NoNode marks a missing link and is not an index into the table, so it is passed through
    // before the lookup.
    const auto mapped = [&newNumber](unsigned short n) { return n == NoNode ? NoNode : newNumber.at(n); };

    QList<MoveNode> nodes;
    nodes.reserve(order.size());
    NodeMap<QList<unsigned short>> variations;
    for (const unsigned short old : order) {
        MoveNode node = m_moves.at(old);
        node.previous = mapped(node.previous);
        node.next = mapped(node.next);
        nodes.append(node);
        const QList<unsigned short> *branches = std::as_const(m_variations).find(old);
        // An empty list is not carried over, so m_variations.isEmpty() can be trusted after
        // compacting.
        if (!branches || branches->isEmpty())
            continue;
        QList<unsigned short> firsts;
        firsts.reserve(branches->size());
        for (const unsigned short v : *branches)
            firsts.append(mapped(v));
        variations.insert(mapped(old), firsts);
    }

    // The current node keeps its place under its new number, with m_depth and the board left as
    // they are. If it was removed, the game goes to its start; callers wanting another place must
    // move there first.
    const unsigned short current = mapped(m_currentNode);
    m_moves = nodes;
    m_variations = variations;
    m_comments = renumbered(m_comments, newNumber);
    m_precomments = renumbered(m_precomments, newNumber);
    m_nags = renumbered(m_nags, newNumber);
    if (current == NoNode)
        goToStart();
    else
        m_currentNode = current;
    updatePlyCount();
}

int Game::currentEncoderId() const
{
    if (m_variations.isEmpty())
        return m_currentNode;
    if (m_depth == 0) {
        int steps = 0;
        for (unsigned short n = m_currentNode; n != 0 && n != NoNode; n = m_moves.at(n).previous)
            ++steps;
        return steps;
    }
    // The variation moves are numbered on from the main line: with m_plyCount 4 the first move
    // found in a variation gets 5.
    int id = m_plyCount;
    for (const auto &branch : std::as_const(m_variations)) {
        for (const unsigned short first : branch.value) {
            for (unsigned short n = first; n != NoNode; n = m_moves.at(n).next) {
                ++id;
                if (n == m_currentNode)
                    return id;
            }
        }
    }
    return 0;
}

QString Game::dump() const
{
    QString text;
    for (qsizetype i = 0; i < m_moves.size(); ++i) {
        const MoveNode &node = m_moves.at(i);
        text += QStringLiteral("Node %1(%2): \u2190%3 \u2192%4 ")
                    .arg(i)
                    .arg(node.move.toAlgebraic())
                    .arg(unsigned(node.previous))
                    .arg(unsigned(node.next));
        // The numbers in brackets are the first nodes of the variations branching here.
        const QList<unsigned short> *variations = m_variations.find(static_cast<unsigned short>(i));
        if (variations && !variations->isEmpty()) {
            QStringList firsts;
            for (const unsigned short v : *variations)
                firsts += QString::number(v);
            text += QStringLiteral(" [%1]").arg(firsts.join(QLatin1Char(',')));
        }
        text += QLatin1Char('\n');
    }
    return text;
}
