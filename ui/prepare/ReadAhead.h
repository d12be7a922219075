// One read of the start-up begun ahead on a thread of its own: it starts when
// the ReadAhead is made and is taken at the step that needs it, which waits
// for it and raises its error there, as reading at that step would have.
// The read runs on its own thread: it may touch no widget, and nothing the
// caller's thread uses before take().
#pragma once

#include <exception>
#include <functional>
#include <thread>

class ReadAhead
{
public:
    // Reads made from now on run on their own thread (the default), or, when
    // off, at take() on the caller's thread, exactly where the step used to
    // read (the test program turns it off).
    static void setInBackgroundForNew(bool inBackground);
    static bool inBackgroundForNew();

    // How the read's thread shares a processor with the others: as any
    // thread does; giving way to them (ThreadShare::givingWayNice: it runs on any
    // free processor, and the GUI thread or the display's reader thread that
    // wakes beside it takes its processor back at once); or behind all of
    // them (ThreadShare::runBehindOthers: it runs only on a processor no
    // other thread wants). A read that gives way or runs behind must start no
    // thread of its own (a sizeable image scaled, a fill split out), which
    // would keep its place.
    enum class Priority { Normal, GivingWay, Behind };

    explicit ReadAhead(std::function<void()> read, Priority priority = Priority::Normal);
    // Waits for a read still running; its result and error are dropped.
    ~ReadAhead();
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // Waits for the read (or runs it), then raises what it raised.
    void take();

private:
    void run();

    std::function<void()> m_read;
    std::exception_ptr m_error;
    std::thread m_thread;
    bool m_ran = false;
};
