// Holding helpers in the middle of a search; see searchpause.h.
#include "searchpause.h"

#include <pthread.h>

namespace engine {

namespace {

// One lock and wake-up for every helper held at a node: a pause ends for all of them at once.
pthread_mutex_t g_holdLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_holdEnded = PTHREAD_COND_INITIALIZER;

} // namespace

void PauseSearchThreads(bool paused)
{
    // The thread table's own routine sets the words and wakes helpers in their waiting loop.
    PauseHelperThreads(paused);
    if (paused)
        return;
    // The words are clear before the broadcast, and a holder tests its word under this lock
    // before it waits, so no holder misses the end of the pause.
    pthread_mutex_lock(&g_holdLock);
    pthread_cond_broadcast(&g_holdEnded);
    pthread_mutex_unlock(&g_holdLock);
}

void HoldWhilePaused(int threadIndex)
{
    pthread_mutex_lock(&g_holdLock);
    while (Threads.pause[threadIndex].load() && !Threads.quit.load())
        pthread_cond_wait(&g_holdEnded, &g_holdLock);
    pthread_mutex_unlock(&g_holdLock);
}

} // namespace engine
