/*
 * Builds relative, backslash-separated paths for a stop's files and slides by plain joining, with
 * StopNumberText supplying the digits for StopFileNames.
 */
#include "catalogue/StopFileNames.h"

QString StopNumberText(qint32 index)
{
    // In 64 bits, so that the largest index still gives its number.
    const qint64 number = qint64(index) + 1;
    const QString digits = QString::number(number);
    // The test is on the index, not the number: 8 gives "09", 9 gives "10".
    return index < 9 ? QLatin1Char('0') + digits : digits;
}

StopFiles StopFileNames(qint32 index)
{
    const QString number = StopNumberText(index);
    return StopFiles { QStringLiteral("Images\\") + number + QStringLiteral(".jpg"),
                       QStringLiteral("TEXT\\") + number + QStringLiteral(".txt"),
                       QStringLiteral("FULL\\") + number + QStringLiteral(".mp3") };
}

QString SlidePath(const QString &entry)
{
    return QStringLiteral("Images\\") + entry;
}
