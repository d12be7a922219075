// A list of text lines as the catalogue keeps them: indexed access past the end
// raises "List index out of bounds (%d)".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class StringList
{
public:
    StringList() = default;
    explicit StringList(QStringList lines) : m_lines(std::move(lines)) { }

    qint32 count() const { return qint32(m_lines.size()); }
    // Raises Error::listIndexOutOfBounds(index) when index is outside the list.
    const QString &at(qint64 index) const;
    void append(const QString &line) { m_lines.append(line); }
    void clear() { m_lines.clear(); }
    const QStringList &lines() const { return m_lines; }

    // Splits decoded text into lines at CR, LF and CR LF, one break each; a
    // last line without a break is still a line, a final break adds no empty
    // line. Nothing is trimmed.
    static QStringList splitLines(const QString &text);

    // The text of a file's bytes: decoded (TextCodec::decodeUpToNul, which
    // drops a byte-order mark and ends the text at the first NUL), then split.
    static StringList fromFileBytes(const QByteArray &bytes);

private:
    QStringList m_lines;
};
