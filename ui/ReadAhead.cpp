#include "ui/ReadAhead.h"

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

ReadAhead::ReadAhead(std::function<void()> read) : m_read(std::move(read))
{
    if (s_inBackground)
        m_thread = std::thread([this] { run(); });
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
