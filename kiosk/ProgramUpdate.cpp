/*
 * Tells two files apart by device and inode, looked up afresh at each call from paths fixed at
 * construction.
 */
#include "kiosk/ProgramUpdate.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

ProgramUpdate::ProgramUpdate(QString running, QString installed)
    : m_running(running.isEmpty() ? QStringLiteral("/proc/self/exe") : std::move(running))
    , m_installed(installed.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(installed))
{ }

bool ProgramUpdate::replaced() const
{
    struct stat now = {};
    struct stat mine = {};
    if (::stat(QFile::encodeName(m_installed).constData(), &now) != 0)
        return false;
    // stat follows the /proc link to the running file itself, even once its name is gone.
    if (::stat(QFile::encodeName(m_running).constData(), &mine) != 0)
        return false;
    // Inode numbers are unique only within one device; a file rewritten in place keeps both.
    return now.st_dev != mine.st_dev || now.st_ino != mine.st_ino;
}
