// The names of a stop's own files, which follow from its number and are not in
// the catalogue, and the names of its slides. Building a name touches no file
// and cannot fail; a missing file shows when the consumer opens it.
#pragma once

#include <QString>

struct StopFiles
{
    QString picture; // "Images\" + number text + ".jpg"
    QString text; // "TEXT\" + number text + ".txt"
    QString audio; // "FULL\" + number text + ".mp3"
};

// The number text of the stop with 0-based `index`: "01" to "09" for indices
// 0 to 8, then the stop number in plain decimal ("10", "99", "100"). The same
// text forms the stop's header prefix in the catalogue ("[03.").
QString StopNumberText(qint32 index);

// The picture, text and audio names of the stop with 0-based `index`
// (0 <= index < stopCount).
StopFiles StopFileNames(qint32 index);

// A slide's picture name: "Images\" followed by the catalogue's entry as
// written, subfolders included; an empty entry gives "Images\" alone.
QString SlidePath(const QString &entry);
