// The kiosk's metrics file for node exporter's textfile collector: always
// whole (written in full beside it, flushed and renamed, so that a scrape
// never reads half a file and a failed write keeps the last good one),
// rewritten at least every five seconds with a new heartbeat and at once when
// the playback's state changes.
//
// Threads: the text is rendered on the caller's thread (the GUI thread; tens
// of microseconds for a tour of 100 stops) and written on a worker thread of
// the file's own, so that a slow or stuck disk never holds the event loop.
// One write runs at a time; a text handed over while one runs replaces any
// text still waiting, so the newest wins and writes never pile up.
// May include platform/ and fleet/.
#pragma once

#include "fleet/KioskMetrics.h"
#include "platform/time/Clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

// Where the metrics go: `metricsFile` when given; else in kiosk mode
// sonavia-kiosk.prom in node exporter's textfile folder `textfileFolder`
// when that folder exists and may be written; else nowhere (empty), and
// `whyNot` (when given) says why in one line.
QString MetricsFilePath(bool kiosk, const QString &metricsFile, const QString &textfileFolder,
                        QString *whyNot = nullptr);
// Node exporter's default textfile folder on Debian.
constexpr const char *kDefaultTextfileFolder = "/var/lib/prometheus/node-exporter";

class MetricsFile
{
public:
    // Rewritten at least this often, so that the heartbeat is never older.
    static constexpr qint64 kHeartbeatMs = 5000;

    // `now` gives the heartbeat's time; by default the current time.
    MetricsFile(Clock &clock, QString path, std::function<QDateTime()> now = nullptr);
    // Waits a little for the write in flight; one still stuck then finishes
    // on its own.
    ~MetricsFile();
    MetricsFile(const MetricsFile &) = delete;
    MetricsFile &operator=(const MetricsFile &) = delete;

    // Renders and hands over the metrics when their state or current stop
    // changed since the last hand-over, or that was kHeartbeatMs ago or
    // more; else, or once withdrawn, does nothing. Returns whether it handed
    // them over.
    bool update(const KioskMetrics &metrics);
    // Hands `text` to the writer at once.
    void write(QByteArray text);

    // Waits until nothing waits to be written or is being written; false
    // when `timeoutMs` (negative: no limit) ran out first.
    bool waitForWrites(int timeoutMs = -1) const;
    // Removes the file once the writes handed over are done, and writes no
    // more: at a planned end, so that the monitoring sees a kiosk that no
    // longer runs rather than one whose heartbeat stands still.
    void withdraw();

    const QString &path() const { return m_path; }
    // Writes done well.
    qint32 writes() const;
    // The reason of the last failed write; empty after a good one.
    QString failure() const;

private:
    struct Shared;

    Clock &m_clock;
    QString m_path;
    std::function<QDateTime()> m_now;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QThreadPool> m_pool;
    bool m_everHanded = false;
    bool m_withdrawn = false;
    qint64 m_lastHandedMs = 0;
    quint64 m_lastStateChanges = 0;
};
