// A generated config.txt for the benchmarks: `stops` stops, each with the
// slides at the times of one entry of `slideTimes` (taken in turn), and the
// instructions and about blocks.
#pragma once

#include "catalogue/StopFileNames.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

// mm:ss, as the catalogue writes a slide's time.
inline QString timeText(qint32 ms)
{
    const qint32 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

inline void writeCatalogue(const QString &dir, int stops, const std::vector<std::vector<qint32>> &slideTimes)
{
    QStringList lines { QStringLiteral("Name=Bench tour"), QStringLiteral("Size=0"),
                        QStringLiteral("Number=%1").arg(stops) };
    for (int i = 0; i < stops; ++i) {
        lines << QStringLiteral("[%1.Stop %2] ").arg(StopNumberText(i)).arg(i + 1)
              << QStringLiteral("X=%1").arg(100 + 10 * (i % 50))
              << QStringLiteral("Y=%1").arg(100 + 10 * (i / 50)) << QString() << QString() << QString();
        const std::vector<qint32> &times = slideTimes[size_t(i) % slideTimes.size()];
        for (size_t k = 0; k < times.size(); ++k)
            lines << QStringLiteral("s%1-%2.jpg %3 Slide %4.")
                         .arg(i % int(slideTimes.size()))
                         .arg(k)
                         .arg(timeText(times[k]))
                         .arg(k + 1);
        lines << QStringLiteral("[END]");
    }
    lines << QStringLiteral("[Instructions]") << QStringLiteral("Choose a stop.") << QStringLiteral("[END]")
          << QStringLiteral("[About]") << QStringLiteral("Bench.") << QStringLiteral("[END]")
          << QStringLiteral("[ENDCONFIG]");
    QFile file(dir + QStringLiteral("/config.txt"));
    if (file.open(QIODevice::WriteOnly))
        file.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
}
