// How closely the presentation follows the audio on the real layers: a tour of
// three generated MP3 tracks with a slide every second, played by the SDL
// player on real time (the dummy audio driver unless SDL_AUDIODRIVER names
// another), paused and resumed several times. For every slide and every end
// of a track it prints the audio position at that moment against the time the
// catalogue gives. Goal: under 25 ms at every event, pauses included.
// It fails (exit status 4) when the measurements cannot be the tour's: a
// slide or an end missing, or one a second or more away from its time.
//
// Usage: bench-sync [seconds per track, default 20] [--no-pauses]
//                   [--text-ms=N: each stop's text takes N ms to load, default 0]
#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/audio/ForwardingMediaPlayer.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"
#include "playback/PlaybackScreen.h"
#include "playback/StopController.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// No event measured is further from its time than the slides are apart.
constexpr qint64 kPlausibleMs = 1000;

class PrintedReport : public ErrorReport
{
public:
    void show(const QString &message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(completed(message)));
        ++m_count;
    }
    int count() const { return m_count; }

private:
    int m_count = 0;
};

struct Sample
{
    qint64 atMs;
    qint64 audioMs;
};

struct Measured
{
    QString what;
    qint64 differenceMs; // audio position minus the time it should be at
    // The presentation's own clock minus that time: how late the tick came.
    qint64 latenessMs = 0;
};

// Passes everything to the SDL player and measures the end of each track at
// the Open that follows it.
class MeasuredPlayer : public ForwardingMediaPlayer
{
public:
    MeasuredPlayer(MediaPlayer &inner, const Clock &clock) : ForwardingMediaPlayer(inner), m_clock(clock) { }

    std::vector<Measured> ends;

    void Open() override
    {
        if (m_played)
            measureEnd(QStringLiteral("end of %1").arg(inner().FileName));
        m_played = false;
        ForwardingMediaPlayer::Open();
        m_lastPlaying = {};
    }
    void Play() override
    {
        m_played = true;
        m_lastPlaying = {};
        ForwardingMediaPlayer::Play();
    }
    void Pause() override
    {
        m_lastPlaying = {};
        ForwardingMediaPlayer::Pause();
    }

    // Called often while the track plays, so that an end that comes after the
    // audio has already stopped can still be measured.
    void sample()
    {
        if (mode() != Mode::Playing)
            return;
        if (m_lastPlaying.atMs == 0)
            m_playedSinceMs = m_clock.nowMs();
        const Sample now { m_clock.nowMs(), positionMs() };
        // The device takes up to a buffer to start after Play; only the
        // steady part of each stretch of playing tells its pace.
        if (m_lastPlaying.atMs > 0 && m_lastPlaying.atMs - m_playedSinceMs >= 200 && now.audioMs < Length()) {
            m_realPlayedMs += now.atMs - m_lastPlaying.atMs;
            m_audioPlayedMs += now.audioMs - m_lastPlaying.audioMs;
        }
        m_lastPlaying = now;
    }

    // How much faster than the real clock the audio position moved while it
    // played: a device's pace, which no presentation clock can follow.
    double paceErrorPercent() const
    {
        return m_realPlayedMs > 0 ? 100.0 * double(m_audioPlayedMs - m_realPlayedMs) / double(m_realPlayedMs)
                                  : 0.0;
    }
    // How long the audio was seen playing steadily, in ms of the real clock.
    qint64 playedMs() const { return m_realPlayedMs; }

    void measureEnd(const QString &what)
    {
        qint64 audioMs = positionMs();
        // Once the audio has stopped its position stays at the length; where it
        // would be now follows from the last position seen while it played.
        if (mode() != Mode::Playing && m_lastPlaying.atMs > 0)
            audioMs = m_lastPlaying.audioMs + (m_clock.nowMs() - m_lastPlaying.atMs);
        ends.push_back({ what, audioMs - Length() });
    }

private:
    const Clock &m_clock;
    Sample m_lastPlaying {};
    bool m_played = false;
    qint64 m_playedSinceMs = 0;
    qint64 m_realPlayedMs = 0;
    qint64 m_audioPlayedMs = 0;
};

class BenchScreen : public PlaybackScreen
{
public:
    explicit BenchScreen(MeasuredPlayer &player) : m_player(player) { }

    std::vector<Measured> slides;
    const StopController *controller = nullptr;
    unsigned long textLoadMs = 0;

    qint32 selectedRow() const override { return m_row; }
    void selectRow(qint32 row) override { m_row = row; }
    void setTextCaption(const QString &) override { }
    void setPictureCaption(const QString &) override { }
    void ShowPicture(const QString &builtName) override
    {
        // Slide pictures are named after their time: "Images\at-12000.jpg".
        const qsizetype at = builtName.indexOf(QStringLiteral("at-"));
        if (at < 0)
            return;
        const qint64 dueMs = builtName.mid(at + 3).chopped(4).toLongLong();
        // The end-of-track countdown started with the track's length, so what
        // it has counted is the presentation's time.
        const Timer &end = controller->timerForEnd();
        const qint64 presentationMs = qint64(end.Interval()) - end.remainingMs();
        slides.push_back({ QStringLiteral("%1 slide at %2 ms").arg(m_player.FileName).arg(dueMs),
                           m_player.positionMs() - dueMs, presentationMs - dueMs });
        m_player.sample();
    }
    // The main window lays the text out between Play and the arming of the
    // countdowns; a long text takes a while.
    qint32 loadText(const QString &) override
    {
        if (textLoadMs > 0)
            QThread::msleep(textLoadMs);
        return 40;
    }
    void scrollTextLineDown() override { m_player.sample(); }
    qint32 progress() const override { return m_progress; }
    void setProgress(qint32 percent) override
    {
        m_progress = std::clamp(percent, 0, 100);
        m_player.sample();
    }
    void setProsmotrEnabled(bool) override { }
    void setStopEnabled(bool) override { }

private:
    MeasuredPlayer &m_player;
    qint32 m_row = 0;
    qint32 m_progress = 0;
};

bool MakeTrack(const QString &path, int seconds)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"),
              { QStringLiteral("-R"), QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                QStringLiteral("-c"), QStringLiteral("2"), path, QStringLiteral("synth"),
                QString::number(seconds), QStringLiteral("sine"), QStringLiteral("440"),
                QStringLiteral("vol"), QStringLiteral("0.3") });
    if (sox.waitForFinished(60000) && sox.exitStatus() == QProcess::NormalExit && sox.exitCode() == 0
        && QFile::exists(path))
        return true;
    const QString demo = QStringLiteral(SONAVIA_SOURCE_DIR "/examples/demo-tour/FULL/01.mp3");
    return QFile::copy(demo, path);
}

QString SlideTime(qint32 seconds)
{
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

void Summarise(const char *title, const std::vector<Measured> &events)
{
    if (events.empty()) {
        std::printf("%s: none\n", title);
        return;
    }
    qint64 worst = 0;
    double sum = 0;
    for (const Measured &m : events) {
        worst = std::max<qint64>(worst, std::llabs(m.differenceMs));
        sum += double(std::llabs(m.differenceMs));
    }
    std::printf("%s: %zu events, max |difference| %lld ms, mean |difference| %.1f ms\n", title, events.size(),
                static_cast<long long>(worst), sum / double(events.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QCoreApplication app(argc, argv);
    int trackSeconds = 20;
    bool withPauses = true;
    unsigned long textLoadMs = 0;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--no-pauses")
            withPauses = false;
        else if (arg.startsWith("--text-ms="))
            textLoadMs = arg.mid(10).toULong();
        else
            trackSeconds = std::max(5, arg.toInt());
    }

    PrintedReport report;
    ErrorReport::setCurrent(&report);

    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QDir().mkpath(QStringLiteral("FULL"));
    const qint32 stopTotal = 3;
    if (!MakeTrack(QStringLiteral("FULL/01.mp3"), trackSeconds)) {
        std::fprintf(stderr, "cannot make an MP3 track (needs sox with MP3 support, or the demo tour)\n");
        return 2;
    }
    for (qint32 i = 1; i < stopTotal; ++i)
        QFile::copy(QStringLiteral("FULL/01.mp3"), QStringLiteral("FULL/%1.mp3").arg(StopNumberText(i)));

    SdlMediaPlayer sdl;
    RealClock clock;
    MeasuredPlayer player(sdl, clock);
    BenchScreen screen(player);
    screen.textLoadMs = textLoadMs;

    sdl.FileName = StopFileNames(0).audio;
    if (!ErrorReport::guard([&] { sdl.Open(); }))
        return 2;
    // A track whose header does not give its length opens before its frames
    // are counted; the catalogue's slides are laid out on that length.
    QElapsedTimer measuring;
    measuring.start();
    while (!sdl.lengthKnown() && measuring.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint32 lengthMs = sdl.Length();
    if (!sdl.lengthKnown() || lengthMs < 2000) {
        std::fprintf(stderr, "bench-sync: the generated track's length is %d ms%s: nothing to measure\n",
                     lengthMs, sdl.lengthKnown() ? "" : " (still being measured after 30 s)");
        return 2;
    }

    ResetCatalogue();
    for (qint32 i = 0; i < stopTotal; ++i) {
        ekskursija stop;
        stop.name = QStringLiteral("Stop %1").arg(i + 1);
        stop.sectionRead = true;
        for (qint32 s = 1; s * 1000 < lengthMs; ++s) {
            stop.slideFiles << QStringLiteral("at-%1.jpg").arg(s * 1000);
            stop.slideTimes << SlideTime(s);
            stop.slideCaptions << QString();
        }
        stops.push_back(stop);
    }
    stopCount = stopTotal;
    stopsStored = true;

    StopController controller(screen, player, clock);
    screen.controller = &controller;

    // Pauses as (moment after the start, length), in ms; one of them presses
    // stop twice.
    const qint64 tourMs = qint64(lengthMs) * stopTotal;
    struct Pause
    {
        qint64 atMs;
        qint64 forMs;
        bool twice;
    };
    std::vector<Pause> pauses {
        { tourMs * 11 / 100, 1700, false },      { tourMs * 20 / 100 + 50, 350, false },
        { tourMs * 45 / 100 + 500, 4000, true }, { tourMs * 62 / 100 + 3, 60, false },
        { tourMs * 80 / 100, 2500, false },
    };
    if (!withPauses)
        pauses.clear();
    qint64 pausedSoFarMs = 0;
    for (const Pause &p : pauses) {
        const qint64 startAt = p.atMs + pausedSoFarMs;
        QTimer::singleShot(std::chrono::milliseconds(startAt), Qt::PreciseTimer, &app,
                           [&controller] { ErrorReport::guard([&] { controller.stopMCClick(); }); });
        if (p.twice)
            QTimer::singleShot(std::chrono::milliseconds(startAt + p.forMs / 2), Qt::PreciseTimer, &app,
                               [&controller] { ErrorReport::guard([&] { controller.stopMCClick(); }); });
        QTimer::singleShot(std::chrono::milliseconds(startAt + p.forMs), Qt::PreciseTimer, &app,
                           [&controller] { ErrorReport::guard([&] { controller.playClick(); }); });
        pausedSoFarMs += p.forMs;
    }

    // The last end is seen by watching the end-of-track timer go off.
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        player.sample();
        if (controller.currentStop() == stopTotal - 1 && !controller.timerForEnd().Enabled()
            && !controller.paused()) {
            player.measureEnd(QStringLiteral("end of %1 (seen within 1 ms)").arg(sdl.FileName));
            app.quit();
        }
    });

    QTimer::singleShot(0, &app, [&] {
        ErrorReport::guard([&] { controller.playClick(); });
        watch.start();
    });
    QTimer::singleShot(std::chrono::milliseconds(tourMs + pausedSoFarMs + 10000), &app, [&] {
        std::fprintf(stderr, "the tour did not end in time\n");
        app.exit(3);
    });
    std::printf(
        "%d stops of %d ms, a slide every second, %zu pauses, texts loading in %lu ms, audio driver %s%s\n",
        stopTotal, lengthMs, pauses.size(), textLoadMs, qgetenv("SDL_AUDIODRIVER").constData(),
        sdl.hasAudioDevice() ? "" : " (no device: silent clock)");
    const int rc = app.exec();

    std::printf("  %-40s %8s %8s\n", "event", "audio", "tick");
    for (const Measured &m : screen.slides)
        std::printf("  %-40s %+5lld ms %+5lld ms\n", qPrintable(m.what),
                    static_cast<long long>(m.differenceMs), static_cast<long long>(m.latenessMs));
    for (const Measured &m : player.ends)
        std::printf("  %-40s %+5lld ms\n", qPrintable(m.what), static_cast<long long>(m.differenceMs));
    qint64 latest = 0;
    for (const Measured &m : screen.slides)
        latest = std::max<qint64>(latest, std::llabs(m.latenessMs));
    std::printf("audio pace against the real clock: %+.3f%% (%+.1f ms per 10 s)\n", player.paceErrorPercent(),
                player.paceErrorPercent() * 100.0);
    std::printf("slide ticks against the presentation's own clock: max |lateness| %lld ms\n",
                static_cast<long long>(latest));
    Summarise("slides", screen.slides);
    Summarise("ends of track", player.ends);
    std::vector<Measured> all = screen.slides;
    all.insert(all.end(), player.ends.begin(), player.ends.end());
    Summarise("all", all);
    qint64 worst = 0;
    for (const Measured &m : all)
        worst = std::max<qint64>(worst, std::llabs(m.differenceMs));
    std::printf("goal under 25 ms: %s\n", worst < 25 ? "met" : "missed");

    // What was measured must be the events named: every slide shown once,
    // every end seen, each near its time. A figure beyond a slide's interval
    // belongs to another event, or to none.
    qint32 slidesPerStop = 0;
    while ((slidesPerStop + 1) * 1000 < lengthMs)
        ++slidesPerStop;
    QStringList implausible;
    if (slidesPerStop == 0 || screen.slides.size() != size_t(slidesPerStop) * stopTotal)
        implausible << QStringLiteral("%1 slides shown, %2 due")
                           .arg(screen.slides.size())
                           .arg(slidesPerStop * stopTotal);
    if (player.ends.size() != size_t(stopTotal))
        implausible << QStringLiteral("%1 track ends seen, %2 due").arg(player.ends.size()).arg(stopTotal);
    for (const Measured &m : all) {
        if (std::llabs(m.differenceMs) >= kPlausibleMs)
            implausible << QStringLiteral("%1 is %2 ms off").arg(m.what).arg(m.differenceMs);
    }
    if (player.playedMs() <= 0)
        implausible << QStringLiteral("the audio was never seen playing");
    if (!implausible.isEmpty()) {
        std::fprintf(stderr, "bench-sync: the measurements are not those of the tour (%s)\n",
                     qPrintable(implausible.join(QStringLiteral("; "))));
        ErrorReport::setCurrent(nullptr);
        return 4;
    }
    std::printf("measured: %zu slides and %zu track ends, each within %lld ms of its time\n",
                screen.slides.size(), player.ends.size(), static_cast<long long>(kPlausibleMs));
    ErrorReport::setCurrent(nullptr);
    return rc != 0 ? rc : report.count() != 0 ? 1 : 0;
}
