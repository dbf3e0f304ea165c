#include "guessgamedecorator.h"

#include <QCoreApplication>

GuessGameDecorator::GuessGameDecorator(QObject *parent)
    : AbstractGameDecorator(parent)
{ }

void GuessGameDecorator::updateGame()
{
    if (!m_game) {
        m_copy = Game();
        return;
    }
    m_copy = m_game->truncated(true);
    if (m_game->atLineEnd())
        return;
    m_copy.setResult(ResultUnknown);
    const QString question = QStringLiteral("%1%2 %3")
                                 .arg(m_copy.moveNumber())
                                 .arg(m_copy.position().sideToMove() == Black ? QStringLiteral("...") : QStringLiteral("."))
                                 .arg(QCoreApplication::translate("GuessGameDecorator", "What would you play here?"));
    // At the start the question goes before the first move, where the writers show the text
    // of the start node: its precomment (the start node's comment is never written).
    if (m_copy.current() == 0)
        m_copy.appendPrecomment(0, question);
    else
        m_copy.appendComment(m_copy.current(), question);
}

bool GuessGameDecorator::updateMove()
{
    updateGame();
    return true;
}
