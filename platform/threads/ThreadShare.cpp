#include "platform/threads/ThreadShare.h"

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace ThreadShare {

bool runBehindOthers()
{
    // 0: the calling thread (the kernel takes a thread id here).
    sched_param param {};
    param.sched_priority = 0;
    return sched_setscheduler(0, SCHED_IDLE, &param) == 0;
}

bool runsBehindOthers()
{
    return sched_getscheduler(0) == SCHED_IDLE;
}

bool runAtNice(int nice)
{
    // On Linux a nice value belongs to the thread whose id is given.
    return setpriority(PRIO_PROCESS, id_t(gettid()), nice) == 0;
}

int niceValue()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

void makeQtPoolThreadsHere()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable arrival;
        int arrived = 0;
    };
    const auto gate = std::make_shared<Gate>();
    const int threads = pool->maxThreadCount();
    // Threads already in the pool take the first jobs; each later job finds
    // every thread held and makes a new one. Should the pool be busy, no job
    // waits longer than a second.
    for (int i = 0; i < threads; ++i) {
        pool->start([gate, threads] {
            std::unique_lock lock(gate->mutex);
            ++gate->arrived;
            gate->arrival.notify_all();
            gate->arrival.wait_for(lock, std::chrono::seconds(1), [&] { return gate->arrived >= threads; });
        });
    }
}

void nameThisThread(const char *name)
{
    prctl(PR_SET_NAME, name, 0, 0, 0);
}

} // namespace ThreadShare
