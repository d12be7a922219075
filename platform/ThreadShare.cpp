#include "platform/ThreadShare.h"

#include <sched.h>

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

} // namespace ThreadShare
