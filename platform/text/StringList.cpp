/*
 * Splits decoded text into lines in one pass and hands them out by an index checked in 64 bits,
 * before it is narrowed.
 */
#include "platform/text/StringList.h"

#include "platform/errors/Error.h"
#include "platform/text/TextCodec.h"

const QString &StringList::at(qint64 index) const
{
    if (index < 0 || index >= m_lines.size())
        throw Error::listIndexOutOfBounds(index);
    return m_lines.at(qsizetype(index));
}

QStringList StringList::splitLines(const QString &text)
{
    QStringList lines;
    const qsizetype size = text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < size) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            // Start moves past the whole break: in "a\r\nb" the CR is at 1, the LF is skipped, and
            // the next line starts at 3.
            start = ++i;
        } else {
            ++i;
        }
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

StringList StringList::fromFileBytes(const QByteArray &bytes)
{
    return StringList(splitLines(TextCodec::decodeUpToNul(bytes)));
}
