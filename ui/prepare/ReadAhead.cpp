#include "ui/prepare/ReadAhead.h"

#include "platform/threads/ThreadShare.h"

#include <utility>

namespace {
bool s_inBackground = true;
} // namespace

void ReadAhead::setInBackgroundForNew(bool inBackground)
{
    s_inBackground = inBackground;
}

bool ReadAhead::inBackgroundForNew()
{
    return s_inBackground;
}

ReadAhead::ReadAhead(std::function<void()> read, Priority priority) : m_read(std::move(read))
{
    if (s_inBackground) {
        m_thread = std::thread([this, priority] {
            // Giving way: the thread runs beside the others, and one of
            // normal share that wakes on its processor takes it back at once.
            // Behind: on a busy processor the thread runs when none of
            // normal share is ready to, and steps aside at once for one that
            // wakes (the display's and the bus's reader threads, whose
            // replies the GUI thread waits for). Where that is refused, the
            // lowest nice value.
            if (priority == Priority::GivingWay)
                ThreadShare::runAtNice(ThreadShare::givingWayNice);
            if (priority == Priority::Behind && !ThreadShare::runBehindOthers())
                ThreadShare::runAtNice(ThreadShare::lowestNice);
            run();
        });
    }
}

ReadAhead::~ReadAhead()
{
    if (m_thread.joinable())
        m_thread.join();
}

void ReadAhead::take()
{
    if (m_thread.joinable())
        m_thread.join();
    else if (!m_ran)
        run();
    if (m_error)
        std::rethrow_exception(m_error);
}

void ReadAhead::run()
{
    m_ran = true;
    try {
        m_read();
    } catch (...) {
        m_error = std::current_exception();
    }
}
