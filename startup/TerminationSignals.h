// A request to end the program from outside (SIGTERM from the service manager
// at a planned stop, SIGINT from a terminal, SIGHUP when the session goes)
// ends it as the staff's exit does: the event loop returns and the windows
// close in order, instead of the process dying in the middle of a write.
// May include platform/ only.
#pragma once

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    // Needs the application object; one at a time.
    TerminationSignals();
    ~TerminationSignals() override;

    // The signal that asked for the end; 0 while none did.
    int received() const { return m_received; }

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
    int m_received = 0;
};
