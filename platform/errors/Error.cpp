/*
 * Builds errors with their standard wording and a UTF-8 copy of the text, which `what` can point
 * into for as long as the error lives.
 */
#include "platform/errors/Error.h"

// `m_message` is declared first, so it is filled before `m_utf8` reads it.
Error::Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{ }

Error::Error(QString message, QString file)
    : m_message(std::move(message)), m_file(std::move(file)), m_utf8(m_message.toUtf8())
{ }

Error Error::cannotOpenFile(const QString &name)
{
    return Error(QStringLiteral("Cannot open file %1").arg(name), name);
}

Error Error::listIndexOutOfBounds(qint64 index)
{
    return Error(QStringLiteral("List index out of bounds (%1)").arg(index));
}

Error Error::notValidInteger(const QString &text)
{
    return Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
