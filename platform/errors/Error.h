// The system's one error type and its standard messages.
// Every failure travels as an Error up to the handler that reports it in the
// error box; nothing returns error codes.
#pragma once

#include <QString>

#include <exception>

class Error : public std::exception
{
public:
    explicit Error(QString message);
    // An error about the content file `file` (its built name): the log and the
    // kiosk's status name it beside the message, whether or not the message
    // names it too ("JPEG error #%d" does not).
    Error(QString message, QString file);

    const QString &message() const noexcept { return m_message; }
    // The built name of the content file the error is about; empty when it
    // is about none, or the step that raised it does not know it.
    const QString &file() const noexcept { return m_file; }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // "Cannot open file %s": a content file is missing, unreadable or
    // refused; the error is about that file.
    static Error cannotOpenFile(const QString &name);
    // "List index out of bounds (%d)": a line or list read past its end.
    static Error listIndexOutOfBounds(qint64 index);
    // "'%s' is not a valid integer value": the integer conversion failed.
    static Error notValidInteger(const QString &text);

private:
    QString m_message;
    QString m_file;
    QByteArray m_utf8;
};
