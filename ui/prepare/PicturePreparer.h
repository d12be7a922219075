// Decodes pictures for ShowPicture ahead of their cue, on a small pool of
// worker threads, so that at the cue the GUI thread only hands ready pixels to
// the windows. The workers call PictureViews::load, which touches no widget
// and makes QImages only; each result (the views, or the loader's Error) comes
// back by value to the GUI thread through a queued call. Everything else here
// runs on the GUI thread.
//
// Memory: prepared pictures are kept, most recently asked first, while their
// pixels (both views) stay within budgetBytes; the two asked last are kept
// whatever their size. A picture on screen shares its pixels with its entry.
// While a decode runs it needs its own working memory besides (a 24 MP
// progressive JPEG about 100 MB); one worker runs on a machine with two cores
// or fewer, two otherwise, each at the lowest priority (nice 19).
#pragma once

#include "platform/errors/Error.h"
#include "platform/pictures/PictureLoader.h"
#include "ui/prepare/PictureViews.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class QThreadPool;

class PicturePreparer : public QObject
{
    Q_OBJECT

public:
    // How a picture file becomes its views; run on a worker thread. Tests
    // pass one that waits for them before it decodes.
    using Decode = std::function<PictureViews(const QString &builtName, QSize panel, QSize screen)>;

    // The pixels kept prepared: enough for six pictures on a 1920 x 1080 screen.
    static constexpr qint64 budgetBytes = qint64(48) << 20;

    // Where the decodes run. The preparer's own is a pool of worker threads
    // that hands each result back through the GUI thread's event loop. A
    // test runs them at once on its own thread, or holds them until it lets
    // them go, so that every order of cue and result can be shown.
    class Runner
    {
    public:
        virtual ~Runner() = default;
        // Runs `work` somewhere, then `done` on the GUI thread.
        virtual void start(std::function<void()> work, std::function<void()> done) = 0;
    };
    // The runner of the preparers made from now on; nullptr gives each its
    // own pool. The caller keeps ownership and outlives those preparers.
    static void setRunnerForNew(Runner *runner);

    explicit PicturePreparer(Decode decode = &PictureViews::load, QObject *parent = nullptr);
    ~PicturePreparer() override;

    // The sizes the views are made for; a change forgets what was prepared.
    void setSizes(QSize panel, QSize screen);

    // Starts decoding `builtName` unless it is prepared or on its way (from
    // the file as it is now: one replaced since is decoded again).
    void prepare(const QString &builtName);

    // The outcome for `builtName` once its decode has ended: the views, or the
    // loader's error. Null while it is not ready or was never asked for.
    struct Outcome
    {
        std::optional<PictureViews> views;
        std::optional<Error> error;
    };
    const Outcome *ready(const QString &builtName);

    // `onReady` runs on the GUI thread when `builtName`'s decode ends (at once
    // when it has ended), with the outcome; a later call replaces an earlier
    // one that has not run, so only the picture asked for last is waited for.
    void whenReady(const QString &builtName, std::function<void(const Outcome &)> onReady);
    void cancelWait();

    // Decodes the map `builtName` (PictureLoader::loadMap) on a worker;
    // `done` runs on the GUI thread with the picture or the loader's error.
    // Nothing of it is kept here.
    void loadMap(const QString &builtName, std::function<void(const Picture *, const Error *)> done);

    // Decodes asked for from now on wait until releaseWorkers(), so that
    // they do not take the cores the first frame needs. Only the preparer's
    // own pool waits; a test's runner runs them as it always does.
    void holdWorkers();
    void releaseWorkers();

    // Whether no decode is queued or running and no result is on its way.
    bool idle() const { return m_inFlight == 0; }
    // Runs the GUI thread's events until idle() or `timeoutMs` has passed;
    // for tests and benchmarks. True when idle.
    bool waitUntilIdle(int timeoutMs);

    // Bytes of the prepared views now kept.
    qint64 keptBytes() const;

signals:
    // A decode has ended; its outcome is ready().
    void prepared(const QString &builtName);

private:
    struct Entry
    {
        quint64 id = 0;
        QString name;
        // The file as it was when its decode was asked for: a file replaced
        // since then is decoded again.
        QString stamp;
        bool done = false;
        Outcome outcome;
        qint64 bytes = 0;
    };
    static QString stampOf(const QString &builtName);
    std::list<Entry>::iterator find(const QString &builtName);
    void start(std::function<void()> work, std::function<void()> done);
    void finished(quint64 id, Outcome outcome);
    void keepWithinBudget();

    Decode m_decode;
    Runner *m_runner = nullptr;
    std::unique_ptr<QThreadPool> m_pool;
    bool m_workersHeld = false;
    std::vector<std::function<void()>> m_heldJobs;
    QSize m_panel;
    QSize m_screen;
    quint64 m_nextId = 1;
    int m_inFlight = 0;
    // Most recently asked first.
    std::list<Entry> m_entries;
    QString m_waitFor;
    std::function<void(const Outcome &)> m_onReady;
};
