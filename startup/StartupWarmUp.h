// Fills the caches of the first frame on a thread of its own while the
// program starts, so that the first control that takes a font or draws a
// skin's image finds them ready: fontconfig's configuration and font list
// from the start of main (while the application object connects to the
// display), then, once that object exists, Qt's font database, the fallbacks
// of the application's default font, and the image format plugins (the
// skin's images are read through them). The thread runs behind all others
// (ThreadShare::runBehindOthers). A second thread, of normal share,
// meanwhile connects to the session bus, which the accessibility bridge,
// made with the first control, would otherwise wait for. Nothing else runs
// on the threads, and they touch no widget.
//
// Contract:
// - Construct it before the application object; call applicationReady()
//   right after that object is made; wait() (or destroy it) before the
//   application object is destroyed.
// - wait() without applicationReady() stops the thread after fontconfig.
// - What the caches hold is what the first use would have filled them with;
//   a font or an image reader asked for on the GUI thread meanwhile waits
//   for its cache's own lock, so nothing is read twice.
#pragma once

#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

class StartupWarmUp
{
public:
    StartupWarmUp();
    ~StartupWarmUp();
    StartupWarmUp(const StartupWarmUp &) = delete;
    StartupWarmUp &operator=(const StartupWarmUp &) = delete;

    // The QGuiApplication exists: Qt's font database may be filled next.
    void applicationReady();
    // Returns once the thread has ended.
    void wait();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_applicationReady = false;
    bool m_stopping = false;
    // QGuiApplication::font(), as QFont::toString() gives it.
    QString m_defaultFont;
    std::thread m_thread;
    std::thread m_busThread;
};
