// Maps the tour's built content names ("Images\03.jpg", "config.txt") to files
// of the tour folder, which is the process's current folder.
// Names keep their built form in every error message. The backslash is the
// separator; each component is matched exactly first and case-insensitively
// when the exact name is missing. A name that would leave the tour folder
// (an absolute path, a ".." that climbs out) is refused like a missing file.
#pragma once

#include <QByteArray>
#include <QString>

namespace ContentFolder {

// The path of the existing file for `builtName`, relative names resolved
// against the current folder; raises "Cannot open file <builtName>" when there
// is none or the name is refused.
QString resolve(const QString &builtName);

// The whole file; raises "Cannot open file <builtName>" when it cannot be read.
QByteArray readAll(const QString &builtName);

// At most the first `maxBytes` bytes of the file, and in `fileBytes` its whole
// size; raises as readAll does.
QByteArray readStart(const QString &builtName, qint64 maxBytes, qint64 *fileBytes);

} // namespace ContentFolder
