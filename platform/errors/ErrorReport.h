// The application's standard error report: every error that escapes an event
// handler, a timer tick or a window's creation ends up here, is shown, and the
// program goes on. Tests install a recorder in place of the message box.
// Every reported error also goes to the log (standard error by default) as one
// line with the time, the stop number and the file name, and to the one
// listener, if any (the kiosk's status); a failure that recurs within one stop
// goes there once.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class ErrorReport
{
public:
    virtual ~ErrorReport() = default;

    // Shows one error; `message` is the error's own text, not yet completed.
    virtual void show(const QString &message) = 0;

    // The report in use; by default the message box.
    static ErrorReport &current();
    // Replaces the report in use (nullptr restores the message box). The caller
    // keeps ownership.
    static void setCurrent(ErrorReport *report);

    // The message as the box shows it: a full stop is added when the last
    // character sorts after the full stop (so "...(5)" and "...!" stay as they are).
    static QString completed(const QString &message);

    // The box's caption: the program file's name up to its first full stop,
    // in lower case after the first letter.
    static QString applicationTitle();

    // Runs `step`; an error escaping it is logged, shown and swallowed.
    // Returns false when `step` failed, so a caller can skip what follows it.
    static bool guard(const std::function<void()> &step);

    // What the log and the listener learn of one error.
    struct Entry
    {
        QDateTime time; // local time, to the second
        qint32 stop = 0; // the current stop's number from 1; 0: none
        QString file; // the content file concerned; empty: none known
        QString message; // as the box shows it
    };
    // "sonavia-player: 2026-12-20T09:30:00+01:00 stop 3 file Images\03.jpg:
    // Cannot open file Images\03.jpg." with "-" for no stop or no file.
    static QString logLine(const Entry &entry);

    // Where the log lines go (nullptr: standard error), the current stop's
    // number (nullptr: none), and the one listener told of every error after it
    // was logged and before it is shown.
    static void setLog(std::function<void(const QString &line)> log);
    static void setStopNumber(std::function<qint32()> stopNumber);
    static void setListener(std::function<void(const Entry &entry)> listener);

    // A stop starts, or starts again. Within one stop the same failure of
    // the same file (a broken slide tried again at every tick) is logged,
    // counted and heard once, so that a kiosk's log and error count say how
    // many things broke rather than for how long; its box is shown every
    // time, as the box itself decides. Errors while no stop is current and
    // errors about no known file are logged every time.
    static void beginStop();

    // Names the file a step works on: an error that leaves the scope is
    // reported with it, unless the error names its own file (Error::file) or
    // an inner scope named one first.
    class FileScope
    {
    public:
        explicit FileScope(QString builtName);
        ~FileScope();
        FileScope(const FileScope &) = delete;
        FileScope &operator=(const FileScope &) = delete;

    private:
        QString m_name;
        int m_uncaught;
    };
};

// The real report: a modal message box with an error icon and OK.
class MessageBoxReport : public ErrorReport
{
public:
    void show(const QString &message) override;
};

// A test double that records what would have been shown.
class RecordingReport : public ErrorReport
{
public:
    void show(const QString &message) override { m_messages.append(completed(message)); }
    const QStringList &messages() const { return m_messages; }
    void clear() { m_messages.clear(); }

private:
    QStringList m_messages;
};
