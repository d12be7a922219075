// MP3 track lengths found off the GUI thread: ahead of Open for a track that
// is to play soon, and after Open for one whose header does not give its
// length, while the sound already plays. One worker thread runs the frame
// scans (Mp3Length, which is reentrant); each result comes back to the GUI
// thread through its event loop. Everything else here runs on the GUI thread.
//
// A length is kept for the file as it was measured (its path, size and
// modification time); the last sixteen are kept.
#pragma once

#include "platform/audio/Mp3Length.h"
#include "platform/errors/Error.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TrackLengths
{
public:
    TrackLengths();
    ~TrackLengths();
    TrackLengths(const TrackLengths &) = delete;
    TrackLengths &operator=(const TrackLengths &) = delete;

    // Starts measuring the MP3 file at `path` on the worker, unless its
    // length is known or on its way. `builtName` is the name errors give.
    void prepare(const QString &path, const QString &builtName);

    // The length now, without a scan: one measured before, or the one the
    // file's header gives. Raises the error a scan before ended with.
    std::optional<Mp3Length> known(const QString &path);

    // `done` runs on the GUI thread when the length of `path` is measured,
    // with the length or the scan's error; a later call replaces an earlier
    // one that has not run.
    void whenMeasured(const QString &path, const QString &builtName,
                      std::function<void(const Mp3Length *, const Error *)> done);
    void cancelWait();

    // Whether a scan is queued or running.
    bool busy() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};
