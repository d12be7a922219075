// The application's standard error report: every error that escapes an event
// handler, a timer tick or a window's creation ends up here, is shown, and the
// program goes on. Tests install a recorder in place of the message box.
#pragma once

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

    // Runs `step`; an error escaping it is shown and swallowed. Returns false
    // when `step` failed, so a caller can skip what follows it.
    static bool guard(const std::function<void()> &step);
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
