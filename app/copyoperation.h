// Copies a set of games into another database on a thread of the global pool; reports only a
// success. Made on the GUI thread without a parent; it deletes itself when done.
#pragma once

#include <gameset.h>

#include <QObject>
#include <QRunnable>

class Database;

class CopyOperation : public QObject, public QRunnable
{
    Q_OBJECT

public:
    CopyOperation(const GameSet &set, Database *target);

    void run() override;

signals:
    void finished();

private:
    GameSet m_set;
    Database *m_target;
};
