/*
 * Turns whatever escapes a guarded step into a log line, a call to the listener and a shown
 * message. While an error unwinds, `FileScope` destructors leave a file name in `g_pendingFile`;
 * `guard` catches the error, puts the error's own file there if it has one, and calls `report`,
 * which uses up the name. The state is held in plain globals without a lock, so these calls belong
 * on one thread.
 */
#include "platform/errors/ErrorReport.h"

#include "platform/errors/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QSet>

#include <cstdio>
#include <exception>
#include <utility>

namespace {
ErrorReport *g_report = nullptr;
std::function<void(const QString &)> g_log;
std::function<qint32()> g_stopNumber;
std::function<void(const ErrorReport::Entry &)> g_listener;
// The file named by the innermost scope an error has left, until it is reported.
QString g_pendingFile;
// The failures of a file logged during the current stop: each a file and a
// message.
QSet<std::pair<QString, QString>> g_loggedInStop;

QString fileOf(const QString &message)
{
    // Made by the same function that words the error, so the two cannot drift apart: "Cannot open
    // file a.bmp" gives "a.bmp", ahead of any pending name.
    const QString prefix = Error::cannotOpenFile(QString()).message();
    if (message.startsWith(prefix) && message.size() > prefix.size())
        return message.mid(prefix.size());
    return g_pendingFile;
}

void report(const QString &message)
{
    ErrorReport::Entry entry;
    entry.time = QDateTime::currentDateTime();
    entry.stop = g_stopNumber ? g_stopNumber() : 0;
    entry.file = fileOf(message);
    entry.message = ErrorReport::completed(message);
    // Cleared before the log, the listener and the box run, so an error raised during them does
    // not inherit this name.
    g_pendingFile.clear();
    if (entry.stop > 0 && !entry.file.isEmpty()) {
        const std::pair<QString, QString> failure(entry.file, entry.message);
        if (g_loggedInStop.contains(failure)) {
            ErrorReport::current().show(message);
            return;
        }
        g_loggedInStop.insert(failure);
    }
    const QString line = ErrorReport::logLine(entry);
    if (g_log) {
        g_log(line);
    } else {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stderr);
        std::fflush(stderr);
    }
    if (g_listener)
        g_listener(entry);
    ErrorReport::current().show(message);
}
} // namespace

ErrorReport &ErrorReport::current()
{
    // Looked up at each call, so a replaced report takes effect with the next error.
    static MessageBoxReport box;
    return g_report ? *g_report : box;
}

void ErrorReport::setCurrent(ErrorReport *report)
{
    g_report = report;
}

QString ErrorReport::completed(const QString &message)
{
    // Letters and digits sort after the full stop, so "JPEG error #53" gains one; a text already
    // ending in one is unchanged, which makes a second pass harmless.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ErrorReport::applicationTitle()
{
    QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (name.isEmpty())
        name = QCoreApplication::applicationName();
    // Cut at the first dot, not the last: "Tour-Player.x.bin" becomes "Tour-Player", then
    // "Tour-player" below.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

bool ErrorReport::guard(const std::function<void()> &step)
{
    try {
        step();
        // A file named by a scope whose error was handled on the way.
        g_pendingFile.clear();
        return true;
    } catch (const Error &e) {
        // An error that knows its file ("JPEG error #%d") names it itself.
        if (!e.file().isEmpty())
            g_pendingFile = e.file();
        report(e.message());
    } catch (const std::exception &e) {
        report(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        // Nothing is known of such an exception, so the message is empty; a pending file name can
        // still identify it.
        report(QString());
    }
    return false;
}

QString ErrorReport::logLine(const Entry &entry)
{
    // The parts are joined, not filled in with `arg`, so a "%1" inside a file name or message
    // stays as it is.
    const QString dash = QStringLiteral("-");
    return QStringLiteral("sonavia-player: ") + entry.time.toString(Qt::ISODate) + QStringLiteral(" stop ")
        + (entry.stop > 0 ? QString::number(entry.stop) : dash) + QStringLiteral(" file ")
        + (entry.file.isEmpty() ? dash : entry.file) + QStringLiteral(": ") + entry.message;
}

void ErrorReport::setLog(std::function<void(const QString &)> log)
{
    g_log = std::move(log);
}

void ErrorReport::setStopNumber(std::function<qint32()> stopNumber)
{
    g_stopNumber = std::move(stopNumber);
}

void ErrorReport::setListener(std::function<void(const Entry &)> listener)
{
    g_listener = std::move(listener);
}

void ErrorReport::beginStop()
{
    g_loggedInStop.clear();
}

// The count at entry tells an error leaving this scope from one already under way: 0 rising to 1
// names the file, while a scope opened during unwinding starts and ends at 1 and names nothing.
ErrorReport::FileScope::FileScope(QString builtName)
    : m_name(std::move(builtName)), m_uncaught(std::uncaught_exceptions())
{ }

ErrorReport::FileScope::~FileScope()
{
    // Left by an error: the innermost scope names the file.
    if (std::uncaught_exceptions() > m_uncaught && g_pendingFile.isEmpty())
        g_pendingFile = m_name;
}

void MessageBoxReport::show(const QString &message)
{
    QMessageBox box(QMessageBox::Critical, applicationTitle(), completed(message), QMessageBox::Ok);
    // Blocks until the box is closed but runs an event loop of its own, so timers still fire and
    // another error may be reported meanwhile.
    box.exec();
}
