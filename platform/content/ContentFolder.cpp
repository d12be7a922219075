#include "platform/content/ContentFolder.h"

#include "platform/errors/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

bool isDriveLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The entry of `folder` that `component` names: the exact name when an entry
// of the wanted kind has it, else the first entry of that kind (in name order,
// so the choice is stable) equal to it ignoring letter case. Empty when none.
QString matchEntry(const QString &folder, const QString &component, bool wantFile)
{
    const QFileInfo exact(folder + u'/' + component);
    if (wantFile ? exact.isFile() : exact.isDir())
        return component;

    const QDir::Filters kind = (wantFile ? QDir::Files : QDir::Dirs) | QDir::Hidden | QDir::NoDotAndDotDot;
    const QStringList entries = QDir(folder).entryList(kind, QDir::Name);
    for (const QString &entry : entries) {
        if (entry.compare(component, Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

} // namespace

namespace ContentFolder {

QString resolve(const QString &builtName)
{
    QString name = builtName;
    name.replace(u'\\', u'/');
    const bool absolute
        = name.startsWith(u'/') || (name.size() >= 2 && name.at(1) == u':' && isDriveLetter(name.at(0)));
    // A name ending in a separator names a folder, never a file.
    if (name.isEmpty() || name.contains(QChar(0)) || absolute || name.endsWith(u'/'))
        throw Error::cannotOpenFile(builtName);

    const QString top = QDir::currentPath();
    const QStringList components = name.split(u'/', Qt::SkipEmptyParts);
    QStringList found;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        if (component == u".")
            continue;
        if (component == u"..") {
            if (found.isEmpty())
                throw Error::cannotOpenFile(builtName);
            found.removeLast();
            continue;
        }
        const bool last = i == components.size() - 1;
        const QString folder = found.isEmpty() ? top : top + u'/' + found.join(u'/');
        const QString entry = matchEntry(folder, component, last);
        if (entry.isEmpty())
            throw Error::cannotOpenFile(builtName);
        found.append(entry);
    }

    const QString path = top + u'/' + found.join(u'/');
    // A name ending in "." or ".." lands on a folder.
    if (found.isEmpty() || !QFileInfo(path).isFile())
        throw Error::cannotOpenFile(builtName);
    return path;
}

QByteArray readAll(const QString &builtName)
{
    QFile file(resolve(builtName));
    if (!file.open(QIODevice::ReadOnly))
        throw Error::cannotOpenFile(builtName);
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Error::cannotOpenFile(builtName);
    return bytes;
}

QByteArray readStart(const QString &builtName, qint64 maxBytes, qint64 *fileBytes)
{
    QFile file(resolve(builtName));
    if (!file.open(QIODevice::ReadOnly))
        throw Error::cannotOpenFile(builtName);
    QByteArray bytes = file.read(maxBytes);
    if (file.error() != QFileDevice::NoError)
        throw Error::cannotOpenFile(builtName);
    *fileBytes = std::max<qint64>(file.size(), bytes.size());
    return bytes;
}

} // namespace ContentFolder
