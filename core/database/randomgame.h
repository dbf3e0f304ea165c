// Hands out the indexes 0 to n - 1 of a list in a random order, none repeated before all
// n were given: a walk with a large prime stride visits every index once per cycle, and a
// small buffer shuffles the walk's order afresh in every cycle.
#pragma once

#include <QList>
#include <QtGlobal>

class RandomGame
{
public:
    explicit RandomGame(int size = 0);

    // A new size picks a new stride and starts the cycle afresh; the same size keeps the
    // walk, so a caller may set it before every draw.
    void setSize(int size);
    int size() const { return m_size; }
    void selectSeed();
    int next();
    int nextValue();

private:
    static quint32 bounded(quint32 limit);

    int m_size = 0;
    int m_current = 0;
    int m_produced = 0;
    qint64 m_stride = 0;
    QList<int> m_buffer;
};
