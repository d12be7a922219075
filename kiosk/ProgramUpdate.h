// Whether the program file this process runs has been replaced on disk since
// it started, as a package upgrade replaces it: the kiosk then ends at its
// next idle moment, and its service starts the new version. Widget-free.
// May include platform/ only.
#pragma once

#include <QString>

class ProgramUpdate
{
public:
    // `running` names the file the process was started from as the system
    // keeps it (by default /proc/self/exe, which stays the old file after a
    // replacement); `installed` the name it was started by (by default the
    // application's file path, taken at construction).
    explicit ProgramUpdate(QString running = QString(), QString installed = QString());

    const QString &installed() const { return m_installed; }
    // A different file now stands at the installed name. A name with no
    // file at all (a removal under way) is no replacement.
    bool replaced() const;

private:
    QString m_running;
    QString m_installed;
};
