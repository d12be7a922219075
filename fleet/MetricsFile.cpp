/*
 * Keeps a text file current through a worker thread. update() decides whether a new text is due,
 * and write() puts it into a single pending slot and starts Shared::run() unless a run is under
 * way; run() writes until the slot is empty. The flag `writing`, changed only under the mutex,
 * settles who takes a text and who removes the file on withdrawal.
 */
#include "fleet/MetricsFile.h"

#include "platform/content/WholeFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

// What the GUI thread and the writer share, under `mutex`. Held by the writer
// too, so that a write still running when the file object goes finds it.
struct MetricsFile::Shared
{
    // Set before the first run starts and not changed after, so the writer reads it without the
    // lock.
    QString path;
    QMutex mutex;
    QWaitCondition idle;
    QByteArray pending;
    bool hasPending = false;
    bool writing = false;
    bool withdraw = false;
    qint32 writes = 0;
    QString failure;

    // The writer's loop: the newest text until none waits.
    void run()
    {
        QMutexLocker lock(&mutex);
        // The last look at the slot and the clearing of `writing` happen under one hold of the
        // lock. A text from write() is therefore either seen here or starts a new run; none is
        // left lying.
        while (hasPending) {
            const QByteArray text = std::move(pending);
            pending.clear();
            hasPending = false;
            // Released for the disk work, so that write() can replace the pending text meanwhile.
            lock.unlock();
            const QString why = WriteFileWhole(path, text);
            lock.relock();
            noteResult(why);
        }
        // After the last write, which would bring the file back, and before `writing` falls, so
        // that waitForWrites() returns with the file already removed.
        if (withdraw)
            QFile::remove(path);
        writing = false;
        idle.wakeAll();
    }

    // Once per run of failures: monitoring must not flood the journal.
    void noteResult(const QString &why)
    {
        // Called with the mutex held. `failure` also remembers that a run of failures is on: two
        // failures and then two good writes print two lines, one at the first failure and one at
        // the first good write.
        if (why.isEmpty()) {
            ++writes;
            if (!failure.isEmpty()) {
                std::fputs(qPrintable(QStringLiteral("sonavia-player: the metrics file ") + path
                                      + QStringLiteral(" is written again.\n")),
                           stderr);
            }
            failure.clear();
            return;
        }
        if (failure.isEmpty()) {
            std::fputs(qPrintable(QStringLiteral("sonavia-player: cannot write the metrics file ") + path
                                  + QStringLiteral(": ") + why + QLatin1Char('\n')),
                       stderr);
        }
        failure = why;
    }
};

QString MetricsFilePath(bool kiosk, const QString &metricsFile, const QString &textfileFolder,
                        QString *whyNot)
{
    // Taken unchecked, in kiosk mode or not; a bad path shows up at the first write.
    if (!metricsFile.isEmpty())
        return metricsFile;
    if (!kiosk)
        return QString();
    QString reason;
    // Making a file in a folder needs write and search permission, hence both flags. errno is read
    // before another call can change it.
    if (!QFileInfo(textfileFolder).isDir()) {
        reason = QStringLiteral("there is no such folder");
    } else if (::access(QFile::encodeName(textfileFolder).constData(), W_OK | X_OK) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!reason.isEmpty()) {
        if (whyNot) {
            *whyNot = QStringLiteral("sonavia-player: no metrics for Prometheus: node exporter's textfile "
                                     "folder %1 cannot be written (%2); --metrics-file names another place.")
                          .arg(textfileFolder, reason);
        }
        return QString();
    }
    return QDir(textfileFolder).filePath(QStringLiteral("sonavia-kiosk.prom"));
}

MetricsFile::MetricsFile(Clock &clock, QString path, std::function<QDateTime()> now)
    : m_clock(clock)
    , m_path(std::move(path))
    , m_now(std::move(now))
    , m_shared(std::make_shared<Shared>())
    , m_pool(std::make_unique<QThreadPool>())
{
    if (!m_now) {
        m_now = [] {
            return QDateTime::currentDateTime();
        };
    }
    m_shared->path = m_path;
    m_pool->setMaxThreadCount(1);
    // The writer waits on the disk, not on a processor: its thread stays,
    // instead of being made again for every write five seconds apart.
    m_pool->setExpiryTimeout(-1);
}

MetricsFile::~MetricsFile()
{
    // QThreadPool's destructor waits for its threads without limit. So the wait is bounded here,
    // and a pool still busy after it is released, not destroyed.
    waitForWrites(2000);
    // A write stuck on the disk keeps the shared state alive; its thread is
    // left to end with the program.
    if (!waitForWrites(0))
        m_pool.release();
}

bool MetricsFile::update(const KioskMetrics &metrics)
{
    const qint64 nowMs = m_clock.nowMs();
    if (m_withdrawn)
        return false;
    // Handed over at 10000, an unchanged state is skipped at 14999 and written at 15000. Nothing
    // here runs on a timer, so the heartbeat depends on regular calls.
    if (m_everHanded && metrics.stateChanges() == m_lastStateChanges && nowMs - m_lastHandedMs < kHeartbeatMs)
        return false;
    m_everHanded = true;
    m_lastHandedMs = nowMs;
    m_lastStateChanges = metrics.stateChanges();
    write(metrics.text(m_now(), nowMs));
    return true;
}

void MetricsFile::write(QByteArray text)
{
    if (m_withdrawn)
        return;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->pending = std::move(text);
    m_shared->hasPending = true;
    if (m_shared->writing)
        return;
    m_shared->writing = true;
    lock.unlock();
    // The task holds its own reference and not `this`, which may be gone before the write ends.
    std::shared_ptr<Shared> shared = m_shared;
    m_pool->start([shared] { shared->run(); });
}

bool MetricsFile::waitForWrites(int timeoutMs) const
{
    QMutexLocker lock(&m_shared->mutex);
    QDeadlineTimer deadline
        = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
    // A loop, since a wait can wake without cause or after a new run has begun. The deadline is a
    // fixed point in time, so waiting again does not extend it; on time-out the flag is read once
    // more.
    while (m_shared->writing) {
        if (!m_shared->idle.wait(&m_shared->mutex, deadline))
            return !m_shared->writing;
    }
    return true;
}

void MetricsFile::withdraw()
{
    if (m_withdrawn)
        return;
    m_withdrawn = true;
    QMutexLocker lock(&m_shared->mutex);
    m_shared->withdraw = true;
    // The running writer removes the file after its last write; removing it here could be undone
    // by that write.
    if (m_shared->writing)
        return;
    lock.unlock();
    QFile::remove(m_path);
}

qint32 MetricsFile::writes() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->writes;
}

QString MetricsFile::failure() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->failure;
}
