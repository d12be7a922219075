/*
 * Runs a read on a thread started by the constructor or, when background running is off, inside
 * the first take(). run() keeps an exception in m_error, since one leaving the thread would end
 * the program, and take() rethrows it to the caller.
 */
#include "ui/ReadAhead.h"

#include <utility>

#include <sys/resource.h>
#include <unistd.h>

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
            // The lowest share: on a busy processor the thread runs when
            // none of normal priority is ready to.
            if (priority == Priority::Behind)
                setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            run();
        });
    }
}

ReadAhead::~ReadAhead()
{
    // The thread uses this object, and destroying a joinable std::thread ends the program.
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
