// A media player for tests: no sound, lengths scripted per file name, every
// call logged, and a position driven by the test's own clock, so a controller
// test in virtual time can ask where the audio would be.
#pragma once

#include "platform/audio/MediaPlayer.h"

#include <QHash>
#include <QStringList>

#include <functional>

class FakeMediaPlayer : public MediaPlayer
{
public:
    // `nowMs` is the test's clock in milliseconds; it must not run backwards.
    explicit FakeMediaPlayer(std::function<qint64()> nowMs);

    // Open of `fileName` succeeds with this length. A name with neither a
    // length nor a failure opens as a missing file: "Cannot open file <name>".
    void setLength(const QString &fileName, qint32 lengthMs);
    // Open of `fileName` succeeds and plays, but its length of `lengthMs` is
    // known only when the test calls finishMeasuring().
    void setMeasuredLater(const QString &fileName, qint32 lengthMs);
    // The length of the open track is found now: OnLengthKnown runs.
    void finishMeasuring();
    // Open of `fileName` raises Error(message).
    void setOpenFailure(const QString &fileName, const QString &message);

    // One entry per call, in order: "Open <FileName>", "Play", "Pause",
    // logged before the call takes effect (a call that raises is logged too).
    const QStringList &calls() const { return m_calls; }
    void clearCalls() { m_calls.clear(); }
    // The file opened last, or empty when none is open.
    const QString &openFile() const { return m_openFile; }

    // The files whose length was asked for ahead, in order; not in calls().
    const QStringList &prepared() const { return m_prepared; }

    void Open() override;
    void Play() override;
    void Pause() override;
    qint32 Length() const override { return m_lengthKnown ? m_lengthMs : 0; }
    bool lengthKnown() const override { return m_lengthKnown; }
    void prepare(const QString &fileName) override { m_prepared.append(fileName); }
    Mode mode() const override;
    qint64 positionMs() const override;

private:
    bool atEnd() const;
    qint64 playedMs() const;

    std::function<qint64()> m_nowMs;
    QHash<QString, qint32> m_lengths;
    QHash<QString, QString> m_failures;
    QHash<QString, qint32> m_measuredLater;
    bool m_lengthKnown = true;
    QStringList m_calls;
    QStringList m_prepared;
    QString m_openFile;
    qint32 m_lengthMs = 0;
    Mode m_mode = Mode::NotOpen;
    // Played before the last Play, and the clock's time at that Play.
    qint64 m_baseMs = 0;
    qint64 m_startedAtMs = 0;
};
