/*
 * Measures track lengths on a one-thread pool and keeps the results in a small queue that only the
 * GUI thread touches. `prepare` adds an unfinished entry and queues a scan; the scan's outcome is
 * posted back to `finished`, which fills in the entry, trims the queue and runs the waiting
 * callback, if it is for that file. `known` and `whenMeasured` read the same entries, so they need
 * no lock. Entries are found by a key built from the file's current state, so a changed file
 * counts as a new one.
 */
#include "platform/audio/TrackLengths.h"

#include "platform/threads/ThreadShare.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QThreadPool>

#include <deque>
#include <mutex>

namespace {

constexpr size_t kKept = 16;

QString keyOf(const QString &path)
{
    const QFileInfo file(path);
    return file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
        + QString::number(file.lastModified().toMSecsSinceEpoch());
}

} // namespace

struct TrackLengths::Shared
{
    struct Entry
    {
        QString key;
        bool done = false;
        std::optional<Mp3Length> length;
        std::optional<Error> error;
    };

    // Only the GUI thread reads and writes the entries; workers hand their
    // results over through the event loop.
    std::deque<Entry> entries;
    QThreadPool pool;
    // Counts scans from queueing until `finished` has run on the GUI thread, so `busy` stays true
    // while a result still waits in the event loop.
    int inFlight = 0;
    QString waitKey;
    std::function<void(const Mp3Length *, const Error *)> onMeasured;

    Entry *find(const QString &key)
    {
        for (Entry &entry : entries) {
            if (entry.key == key)
                return &entry;
        }
        return nullptr;
    }

    void finished(const QString &key, std::optional<Mp3Length> length, std::optional<Error> error)
    {
        --inFlight;
        Entry *entry = find(key);
        if (!entry)
            return;
        entry->done = true;
        entry->length = std::move(length);
        entry->error = std::move(error);
        // Only finished entries leave, oldest first: with 17 entries and a finished front one
        // goes, while an unfinished front keeps the queue longer than `kKept`.
        while (entries.size() > kKept && entries.front().done)
            entries.pop_front();
        if (onMeasured && waitKey == key) {
            // Moved out and reset before the call, so that the callback can register a new wait
            // without having it wiped afterwards.
            const auto done = std::move(onMeasured);
            onMeasured = nullptr;
            waitKey.clear();
            // Searched again because the trim above may have removed entries, and `entry` with
            // them.
            const Entry *measured = find(key);
            if (measured)
                done(measured->length ? &*measured->length : nullptr,
                     measured->error ? &*measured->error : nullptr);
        }
    }
};

TrackLengths::TrackLengths() : m_shared(std::make_shared<Shared>())
{
    m_shared->pool.setMaxThreadCount(1);
    m_shared->pool.setExpiryTimeout(30000);
}

TrackLengths::~TrackLengths()
{
    // Scans not yet started are dropped; one already running is waited for.
    m_shared->pool.clear();
    m_shared->pool.waitForDone();
}

void TrackLengths::prepare(const QString &path, const QString &builtName)
{
    const QString key = keyOf(path);
    if (m_shared->find(key))
        return;
    m_shared->entries.push_back(Shared::Entry { key, false, std::nullopt, std::nullopt });
    ++m_shared->inFlight;
    // Weak, so a result still queued in the event loop when the owner is destroyed finds nothing
    // to lock and is discarded.
    const std::weak_ptr<Shared> shared = m_shared;
    m_shared->pool.start([shared, key, path, builtName] {
        ThreadShare::nameThisThread("track lengths");
        std::optional<Mp3Length> length;
        std::optional<Error> error;
        try {
            length = Mp3Length::measure(path, builtName);
        } catch (const Error &e) {
            // Carried back as a value and kept like a length, so a file that failed is not scanned
            // again while its entry stays.
            error = e;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shared, key, length, error] {
                if (const std::shared_ptr<Shared> alive = shared.lock())
                    alive->finished(key, length, error);
            },
            Qt::QueuedConnection);
    });
}

std::optional<Mp3Length> TrackLengths::known(const QString &path)
{
    if (const Shared::Entry *entry = m_shared->find(keyOf(path)); entry && entry->done) {
        if (entry->error)
            throw *entry->error;
        return entry->length;
    }
    return Mp3Length::fromHeader(path);
}

void TrackLengths::whenMeasured(const QString &path, const QString &builtName,
                                std::function<void(const Mp3Length *, const Error *)> done)
{
    prepare(path, builtName);
    const QString key = keyOf(path);
    if (const Shared::Entry *entry = m_shared->find(key); entry && entry->done) {
        // The result is already there, so `done` runs before this call returns; an earlier wait is
        // dropped as it would be by a new one.
        cancelWait();
        done(entry->length ? &*entry->length : nullptr, entry->error ? &*entry->error : nullptr);
        return;
    }
    m_shared->waitKey = key;
    m_shared->onMeasured = std::move(done);
}

void TrackLengths::cancelWait()
{
    m_shared->waitKey.clear();
    m_shared->onMeasured = nullptr;
}

bool TrackLengths::busy() const
{
    return m_shared->inFlight > 0;
}
