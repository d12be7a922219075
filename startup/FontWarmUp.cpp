#include "startup/FontWarmUp.h"

#include <QFontDatabase>
#include <QStringList>

#include <fontconfig/fontconfig.h>

FontWarmUp::FontWarmUp() : m_thread([this] { run(); })
{ }

FontWarmUp::~FontWarmUp()
{
    wait();
}

void FontWarmUp::applicationReady()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_applicationReady = true;
    }
    m_changed.notify_one();
}

void FontWarmUp::wait()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void FontWarmUp::run()
{
    // Reads fontconfig's configuration files and its cache of the installed
    // fonts: the larger part of the first font's cost.
    FcInit();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_applicationReady || m_stopping; });
    if (!m_applicationReady)
        return;
    lock.unlock();
    // Qt's font database (all its functions are thread-safe), filled through
    // the platform's integration.
    QFontDatabase::families();
}
