#include "platform/ThreadShare.h"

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

void nameThisThread(const char *name)
{
    prctl(PR_SET_NAME, name, 0, 0, 0);
}

} // namespace ThreadShare
