#include "startup/StartupWarmUp.h"

#include "platform/threads/ThreadShare.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QStringList>

#include <fontconfig/fontconfig.h>

StartupWarmUp::StartupWarmUp() : m_thread([this] { run(); })
{ }

StartupWarmUp::~StartupWarmUp()
{
    wait();
}

void StartupWarmUp::applicationReady()
{
    // Only a bus the session names: connecting without one would start a
    // bus of its own.
    if (!m_busThread.joinable() && !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        m_busThread = std::thread([] { QDBusConnection::sessionBus(); });
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_applicationReady = true;
        m_defaultFont = QGuiApplication::font().toString();
    }
    m_changed.notify_one();
}

void StartupWarmUp::wait()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    if (m_busThread.joinable())
        m_busThread.join();
}

void StartupWarmUp::run()
{
    // Behind every other thread: while the window is made, the GUI thread
    // waits on the display's and the bus's reader threads for its replies,
    // and on a two-core kiosk a warm-up holding a processor to the end of
    // its time slice made each of them wait for one. The GUI thread itself
    // waits here only on a cache's lock this thread holds, and then leaves
    // its processor to it.
    ThreadShare::runBehindOthers();
    // Reads fontconfig's configuration files and its cache of the installed
    // fonts: the larger part of the first font's cost.
    FcInit();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_applicationReady || m_stopping; });
    if (!m_applicationReady)
        return;
    const QString defaultFont = m_defaultFont;
    lock.unlock();
    // Qt's font database (all its functions are thread-safe), filled through
    // the platform's integration.
    QFontDatabase::families();
    // The application's default font, which a text control lays out its
    // empty document in as it is made: its family is often a generic name
    // that no installed font has, and Qt then asks fontconfig for a sorted
    // list of fallbacks, which it keeps for every thread. The engine made
    // here stays in this thread's own cache.
    QFont font;
    if (font.fromString(defaultFont))
        QFontInfo(font).family();
    // Loads the image format plugins, which the first image read (the
    // skin's, in the first paint) looks through; image readers and their
    // plugins serve any thread.
    QImageReader::supportedImageFormats();
}
