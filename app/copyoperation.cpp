#include "copyoperation.h"

#include <database.h>

CopyOperation::CopyOperation(const GameSet &set, Database *target)
    : m_set(set)
    , m_target(target)
{
    // The pool must not delete it: deleteLater hands the end to the GUI thread.
    setAutoDelete(false);
}

void CopyOperation::run()
{
    if (m_target->appendGames(m_set))
        emit finished();
    deleteLater();
}
