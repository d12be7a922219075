#include "ui/prepare/PicturePreparer.h"

#include "platform/content/ContentFolder.h"
#include "platform/threads/ThreadShare.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <new>

#include <malloc.h>

namespace {

PicturePreparer::Runner *runnerForNew = nullptr;

qint64 bytesOf(const PictureViews &views)
{
    return views.panelImage.sizeInBytes() + views.screenImage.sizeInBytes();
}

// Once per worker thread: its name for the system's tools, and the lowest
// priority. The decodes give way to the GUI and audio threads when cores are
// scarce: at the lowest priority, measured on two cores, the GUI thread waits
// far less for a core than at a middling one.
void setUpThisWorker()
{
    static thread_local bool setUp = false;
    if (setUp)
        return;
    setUp = true;
    ThreadShare::nameThisThread("picture prep");
    ThreadShare::runAtNice(ThreadShare::lowestNice);
}

Error outOfMemory(const QString &builtName)
{
    return Error(QStringLiteral("Not enough memory to show picture %1").arg(builtName), builtName);
}

} // namespace

void PicturePreparer::setRunnerForNew(Runner *runner)
{
    runnerForNew = runner;
}

PicturePreparer::PicturePreparer(Decode decode, QObject *parent)
    : QObject(parent), m_decode(std::move(decode)), m_runner(runnerForNew)
{
    if (m_runner)
        return;
    m_pool = std::make_unique<QThreadPool>();
    m_pool->setMaxThreadCount(QThread::idealThreadCount() > 2 ? 2 : 1);
    // Idle workers end, so a tour that needs no decoding holds no thread.
    m_pool->setExpiryTimeout(30000);
}

PicturePreparer::~PicturePreparer()
{
    // Queued decodes are dropped; running ones end before the preparer does,
    // and their results, posted to a preparer that is gone, are not delivered.
    m_heldJobs.clear();
    if (m_pool) {
        m_pool->clear();
        m_pool->waitForDone();
    }
}

void PicturePreparer::start(std::function<void()> work, std::function<void()> done)
{
    ++m_inFlight;
    const QPointer<PicturePreparer> self(this);
    auto finish = [self, done = std::move(done)] {
        if (!self)
            return;
        --self->m_inFlight;
        done();
    };
    if (m_runner) {
        m_runner->start(std::move(work), std::move(finish));
        return;
    }
    std::function<void()> job = [self, work = std::move(work), finish = std::move(finish)] {
        setUpThisWorker();
        work();
        // A decode's working memory (a 24 MP progressive JPEG's coefficients,
        // about 100 MB) goes back to the system rather than staying in this
        // thread's heap for the rest of the tour.
        malloc_trim(0);
        // The preparer waits for its workers before it goes, so it is alive
        // here; the call runs on its thread, and only if it still exists then.
        QMetaObject::invokeMethod(self.data(), finish, Qt::QueuedConnection);
    };
    if (m_workersHeld)
        m_heldJobs.push_back(std::move(job));
    else
        m_pool->start(std::move(job));
}

void PicturePreparer::holdWorkers()
{
    m_workersHeld = m_pool != nullptr;
}

void PicturePreparer::releaseWorkers()
{
    if (!m_workersHeld)
        return;
    m_workersHeld = false;
    for (std::function<void()> &job : m_heldJobs)
        m_pool->start(std::move(job));
    m_heldJobs.clear();
}

void PicturePreparer::setSizes(QSize panel, QSize screen)
{
    if (panel == m_panel && screen == m_screen)
        return;
    m_panel = panel;
    m_screen = screen;
    // Results made for the old sizes find no entry when they arrive.
    m_entries.clear();
    m_waitFor.clear();
    m_onReady = nullptr;
}

QString PicturePreparer::stampOf(const QString &builtName)
{
    try {
        const QFileInfo file(ContentFolder::resolve(builtName));
        return file.absoluteFilePath() + QLatin1Char('|') + QString::number(file.size()) + QLatin1Char('|')
            + QString::number(file.lastModified().toMSecsSinceEpoch()) + QLatin1Char('|')
            + QString::number(file.metadataChangeTime().toMSecsSinceEpoch());
    } catch (const Error &) {
        return QString();
    }
}

std::list<PicturePreparer::Entry>::iterator PicturePreparer::find(const QString &builtName)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name != builtName)
            continue;
        // A file replaced since: the entry no longer speaks for it. One still
        // decoding is left to end; its result is dropped (it is not found).
        if (it->stamp != stampOf(builtName)) {
            if (it->done)
                m_entries.erase(it);
            else
                it->name.clear();
            return m_entries.end();
        }
        return it;
    }
    return m_entries.end();
}

void PicturePreparer::prepare(const QString &builtName)
{
    const auto it = find(builtName);
    if (it != m_entries.end()) {
        // Asked again: the most recent now.
        m_entries.splice(m_entries.begin(), m_entries, it);
        return;
    }
    const quint64 id = m_nextId++;
    m_entries.push_front(Entry { id, builtName, stampOf(builtName), false, {}, 0 });

    const auto outcome = std::make_shared<Outcome>();
    start(
        [outcome, builtName, panel = m_panel, screen = m_screen, decode = m_decode] {
            try {
                outcome->views = decode(builtName, panel, screen);
            } catch (const Error &error) {
                outcome->error = error;
            } catch (const std::bad_alloc &) {
                outcome->error = outOfMemory(builtName);
            }
        },
        [this, id, outcome] { finished(id, std::move(*outcome)); });
}

void PicturePreparer::loadMap(const QString &builtName,
                              std::function<void(const Picture *, const Error *)> done)
{
    struct Result
    {
        std::optional<Picture> picture;
        std::optional<Error> error;
    };
    const auto result = std::make_shared<Result>();
    start(
        [result, builtName] {
            try {
                result->picture = PictureLoader::loadMap(builtName);
            } catch (const Error &error) {
                result->error = error;
            } catch (const std::bad_alloc &) {
                result->error = outOfMemory(builtName);
            }
        },
        [result, done = std::move(done)] {
            done(result->picture ? &*result->picture : nullptr, result->error ? &*result->error : nullptr);
        });
}

void PicturePreparer::finished(quint64 id, Outcome outcome)
{
    auto it = m_entries.begin();
    while (it != m_entries.end() && it->id != id)
        ++it;
    if (it == m_entries.end())
        return;
    if (it->name.isEmpty()) {
        // Its file was replaced while it decoded.
        m_entries.erase(it);
        return;
    }
    const QString builtName = it->name;
    it->done = true;
    it->outcome = std::move(outcome);
    it->bytes = it->outcome.views ? bytesOf(*it->outcome.views) : 0;
    keepWithinBudget();

    if (m_onReady && m_waitFor == builtName) {
        const std::function<void(const Outcome &)> onReady = std::move(m_onReady);
        m_onReady = nullptr;
        m_waitFor.clear();
        const auto waited = find(builtName);
        if (waited != m_entries.end())
            onReady(waited->outcome);
    }
    emit prepared(builtName);
}

void PicturePreparer::keepWithinBudget()
{
    qint64 total = 0;
    int kept = 0;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        ++kept;
        total += it->bytes;
        // The picture waited for stays, and so do entries still decoding:
        // they hold no pixels yet and their results are on their way.
        if (kept > 2 && it->done && total > budgetBytes && it->name != m_waitFor) {
            total -= it->bytes;
            it = m_entries.erase(it);
            continue;
        }
        ++it;
    }
}

const PicturePreparer::Outcome *PicturePreparer::ready(const QString &builtName)
{
    const auto it = find(builtName);
    if (it == m_entries.end() || !it->done)
        return nullptr;
    return &it->outcome;
}

void PicturePreparer::whenReady(const QString &builtName, std::function<void(const Outcome &)> onReady)
{
    m_waitFor = builtName;
    m_onReady = std::move(onReady);
    prepare(builtName);
    if (const Outcome *outcome = ready(builtName)) {
        // Ready already, or decoded at once by a runner that does so.
        if (m_onReady && m_waitFor == builtName) {
            const std::function<void(const Outcome &)> run = std::move(m_onReady);
            m_onReady = nullptr;
            m_waitFor.clear();
            run(*outcome);
        }
    }
}

void PicturePreparer::cancelWait()
{
    m_waitFor.clear();
    m_onReady = nullptr;
}

bool PicturePreparer::waitUntilIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!idle() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!idle())
            QThread::msleep(1);
    }
    return idle();
}

qint64 PicturePreparer::keptBytes() const
{
    qint64 total = 0;
    for (const Entry &entry : m_entries)
        total += entry.bytes;
    return total;
}
