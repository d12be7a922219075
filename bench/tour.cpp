// The whole player, end to end: a generated tour played through the real
// main window (the platform Qt runs on: xcb under Xvfb, or offscreen) with the
// SDL player on real time, measured against the sound the audio device has
// taken. A post-mix effect registered with SDL_mixer counts the frames of
// music handed to the device in its callback; that count, not the position
// the controller reads, is the audio clock. Against it:
// - each slide: when the picture panel's paint of that slide completes,
//   against the audio reaching the slide's time;
// - each stop picture: its paint against the start of the stop (Open);
// - each scroll step of the text and each gauge step, against the audio
//   reaching the step's share of the track;
// - each track end: the audio reaching the track's length, against the start
//   of the next stop;
// - the longest gap between two ticks of a 1 ms timer on the event loop
//   while the tour plays, pauses and changes stops;
// - a double click on a prepared stop to its picture painted, also for a
//   stop with a 60-minute track, against one full decode of a 24 MP JPEG;
// - the first full-screen frame of the player, in a child process, against
//   a bare Qt full-screen window, also with 10,000 stops in the catalogue;
// - the resident size after start-up and after three stops against a bare
//   Qt window, and over the whole run.
// The slides and stop pictures are 24 MP JPEGs, baseline and progressive in
// turn. The tour is paused twice and resumed.
//
// Usage: bench-tour [--stops N (3)] [--track-seconds S (20)]
//                   [--megapixels M (24)] [--no-startup]
// For the resident size over a long run: --stops 300 --track-seconds 2
// --megapixels 4 --no-startup.
#include "GeneratedJpeg.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/ErrorReport.h"
#include "platform/PictureLoader.h"
#include "platform/SdlMediaPlayer.h"
#include "platform/Timer.h"
#include "playback/StopController.h"
#include "ui/Gauge.h"
#include "ui/ImageView.h"
#include "ui/ListBox.h"
#include "ui/PicturePreparer.h"
#include "ui/RichTextView.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace {

qint64 monotonicNs()
{
    timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double nowMs()
{
    return double(monotonicNs()) / 1e6;
}

// CPU time this thread has run, in ms: a gap in which it grew little was the
// machine running something else, not the event loop being busy.
double threadCpuMs()
{
    timespec ts {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class PrintedReport : public ErrorReport
{
public:
    void show(const QString &message) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(completed(message)));
        ++count;
    }
    int count = 0;
};

// ---- The audio clock: music frames the device callback has taken ---------

struct DeviceClock
{
    std::mutex mutex;
    qint64 frames = 0; // of the track playing, since its start
    qint64 lastFrames = 0;
    double lastAtMs = 0;
    int rate = 44100;
    int bytesPerFrame = 4;
    qint64 endFrames = -1; // the track's length in frames, once known
    double endAtMs = -1; // when the device took the track's last frame
    bool wasPlaying = false;

    static void effect(int, void *, int bytes, void *self)
    {
        auto *clock = static_cast<DeviceClock *>(self);
        const bool playing = Mix_PlayingMusic() && !Mix_PausedMusic();
        const double at = nowMs();
        const std::lock_guard<std::mutex> lock(clock->mutex);
        // The buffer in which the track ends is mixed with the music already
        // halted: the track's last frames are at the start of this buffer.
        if (!playing && clock->wasPlaying && !Mix_PausedMusic() && clock->endFrames > 0 && clock->endAtMs < 0)
            clock->endAtMs
                = at + double(std::max<qint64>(0, clock->endFrames - clock->frames)) * 1000.0 / clock->rate;
        clock->wasPlaying = playing;
        if (!playing)
            return;
        const qint64 frames = bytes / clock->bytesPerFrame;
        if (clock->endFrames > 0 && clock->endAtMs < 0 && clock->frames + frames >= clock->endFrames)
            clock->endAtMs = at + double(clock->endFrames - clock->frames) * 1000.0 / clock->rate;
        clock->frames += frames;
        clock->lastFrames = frames;
        clock->lastAtMs = at;
    }

    void restart(qint64 lengthMs)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        frames = 0;
        lastFrames = 0;
        wasPlaying = false;
        endFrames = lengthMs > 0 ? lengthMs * rate / 1000 : -1;
        endAtMs = -1;
    }

    void setLength(qint64 lengthMs)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        endFrames = lengthMs * rate / 1000;
    }

    // Where the sound the device has taken stands now, in ms of the track:
    // every buffer before the last in full, the last as far as it has played.
    double audioMs(bool playing)
    {
        const double at = nowMs();
        const std::lock_guard<std::mutex> lock(mutex);
        const double before = double(frames - lastFrames) * 1000.0 / rate;
        const double buffer = double(lastFrames) * 1000.0 / rate;
        return before + (playing ? std::clamp(at - lastAtMs, 0.0, buffer) : buffer);
    }
};

// Passes everything to the SDL player and restarts the device clock when a
// track starts from its beginning.
class TappedPlayer : public MediaPlayer
{
public:
    TappedPlayer(SdlMediaPlayer &inner, DeviceClock &clock) : m_inner(inner), m_clock(clock)
    {
        m_inner.OnLengthKnown = [this] {
            m_clock.setLength(m_inner.Length());
            if (OnLengthKnown)
                OnLengthKnown();
        };
    }

    std::vector<double> opens; // when each Open was called
    std::function<void()> beforeOpen;

    void Open() override
    {
        if (beforeOpen)
            beforeOpen();
        opens.push_back(nowMs());
        m_inner.FileName = FileName;
        m_inner.Open();
        if (!m_effect) {
            int rate = 0;
            Uint16 format = 0;
            int channels = 0;
            if (Mix_QuerySpec(&rate, &format, &channels)) {
                m_clock.rate = rate;
                m_clock.bytesPerFrame = int(SDL_AUDIO_BITSIZE(format) / 8) * channels;
                Mix_RegisterEffect(MIX_CHANNEL_POST, &DeviceClock::effect, nullptr, &m_clock);
                m_effect = true;
            }
        }
    }
    void Play() override
    {
        if (m_inner.mode() == Mode::Stopped)
            m_clock.restart(m_inner.lengthKnown() ? m_inner.Length() : 0);
        m_inner.Play();
    }
    void Pause() override { m_inner.Pause(); }
    qint32 Length() const override { return m_inner.Length(); }
    void prepare(const QString &builtName) override { m_inner.prepare(builtName); }
    bool lengthKnown() const override { return m_inner.lengthKnown(); }
    Mode mode() const override { return m_inner.mode(); }
    qint64 positionMs() const override { return m_inner.positionMs(); }

private:
    SdlMediaPlayer &m_inner;
    DeviceClock &m_clock;
    bool m_effect = false;
};

// ---- The tour --------------------------------------------------------------

struct SlideSpec
{
    qint32 stop;
    qint32 index;
    qint32 timeMs;
};

struct Tour
{
    QString dir;
    int stops = 0;
    int trackSeconds = 0;
    // Picture widths tell which picture a paint shows.
    std::map<int, SlideSpec> slideByWidth;
    std::map<int, qint32> stopByWidth;
};

QString timeText(qint32 ms)
{
    const qint32 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An MP3 of `seconds` of a quiet tone, from sox and LAME (CBR 128 kbit/s,
// with its Info frame and LAME tag).
bool makeTrack(const QString &path, int seconds)
{
    const QString wav = path + QStringLiteral(".wav");
    const bool ok
        = run(QStringLiteral("sox"),
              { QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
                QStringLiteral("2"), wav, QStringLiteral("synth"), QString::number(seconds),
                QStringLiteral("sine"), QStringLiteral("440"), QStringLiteral("vol"), QStringLiteral("0.1") })
        && run(QStringLiteral("lame"),
               { QStringLiteral("--quiet"), QStringLiteral("-b"), QStringLiteral("128"), wav, path });
    QFile::remove(wav);
    return ok;
}

// An hour of the same tone: the audio frames of a one-minute CBR track
// repeated behind its Info frame, whose frame count and size are made to
// match, so that the header gives the hour's exact length.
bool makeHourTrack(const QString &path, const QString &minute)
{
    QFile source(minute);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = source.readAll();
    const qsizetype info = bytes.indexOf("Info");
    // MPEG 1 at 128 kbit/s and 44.1 kHz: 417 bytes a frame, and one more
    // when padded.
    if (info < 0 || bytes.size() < 4 || quint8(bytes[1]) != 0xfb || quint8(bytes[2]) >> 4 != 9
        || ((quint8(bytes[2]) >> 2) & 3) != 0)
        return false;
    const qsizetype frameBytes = 417 + ((quint8(bytes[2]) >> 1) & 1);
    QByteArray head = bytes.left(frameBytes);
    const QByteArray audio = bytes.mid(frameBytes);
    const auto be32 = [](const QByteArray &b, qsizetype at) {
        return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16)
            | (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
    };
    const auto put32 = [&](qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            head[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    const int copies = 60;
    put32(info + 8, be32(bytes, info + 8) * copies);
    put32(info + 12, quint32(frameBytes + audio.size() * copies));
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(head);
    for (int i = 0; i < copies; ++i)
        out.write(audio);
    return true;
}

void writeCatalogue(const QString &dir, int stops, const std::vector<std::vector<qint32>> &slideTimes)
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

void writeSmallFiles(const QString &dir)
{
    QDir().mkpath(dir + QStringLiteral("/Images"));
    QDir().mkpath(dir + QStringLiteral("/TEXT"));
    QDir().mkpath(dir + QStringLiteral("/FULL"));
    QImage cover(1600, 1200, QImage::Format_RGB32);
    cover.fill(QColor(60, 70, 90));
    cover.save(dir + QStringLiteral("/Images/oblozhka.jpg"), "JPEG");
    QImage logo(540, 120, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.save(dir + QStringLiteral("/logoImage.bmp"), "BMP");
    writeGeneratedJpeg(dir + QStringLiteral("/karta.jpg"), 4000, 3000, false);
}

// Stops 1..N with slides; stop N+1 has the hour-long track. Every picture is
// (megapixels) large with a width of its own.
bool makeTour(Tour &tour, int megapixels)
{
    const QString &dir = tour.dir;
    writeSmallFiles(dir);
    const int uniqueStops = std::min(tour.stops + 1, 6);
    std::vector<std::vector<qint32>> slideTimes;
    const qint32 lengthMs = tour.trackSeconds * 1000;
    for (int u = 0; u < uniqueStops; ++u) {
        std::vector<qint32> times;
        if (tour.trackSeconds >= 10) {
            // Early, middle, and one second before the end, when the end of
            // the track is near.
            times = { 3000 + 1000 * u, lengthMs / 2, lengthMs - 1000 };
        } else {
            times = { lengthMs / 2 };
        }
        slideTimes.push_back(times);
    }
    const double aspect = 1.5;
    const int baseHeight = int(std::sqrt(megapixels * 1e6 / aspect));
    const int baseWidth = int(baseHeight * aspect);
    int picture = 0;
    const auto nextWidth = [&] {
        return baseWidth - 8 * picture++;
    };
    for (int u = 0; u < uniqueStops; ++u) {
        const int w = nextWidth();
        tour.stopByWidth[w] = u;
        if (!writeGeneratedJpeg(dir + QStringLiteral("/Images/u%1.jpg").arg(u), w, baseHeight, u % 2 == 1))
            return false;
        for (size_t k = 0; k < slideTimes[size_t(u)].size(); ++k) {
            const int sw = nextWidth();
            tour.slideByWidth[sw] = SlideSpec { u, qint32(k), slideTimes[size_t(u)][k] };
            if (!writeGeneratedJpeg(dir + QStringLiteral("/Images/s%1-%2.jpg").arg(u).arg(k), sw, baseHeight,
                                    (picture % 2) == 0))
                return false;
        }
    }
    if (!makeTrack(dir + QStringLiteral("/FULL/u.mp3"), tour.trackSeconds)
        || !makeTrack(dir + QStringLiteral("/FULL/minute.mp3"), 60)
        || !makeHourTrack(dir + QStringLiteral("/FULL/hour.mp3"), dir + QStringLiteral("/FULL/minute.mp3")))
        return false;
    QStringList text;
    for (int k = 1; k <= 200; ++k)
        text << QStringLiteral("Line %1 of the stop's text, long enough to be a line of its own.").arg(k);
    const int total = tour.stops + 1;
    for (int i = 0; i < total; ++i) {
        const QString number = StopNumberText(i);
        QFile::link(QStringLiteral("u%1.jpg").arg(i % uniqueStops),
                    dir + QStringLiteral("/Images/%1.jpg").arg(number));
        QFile::link(i == tour.stops ? QStringLiteral("hour.mp3") : QStringLiteral("u.mp3"),
                    dir + QStringLiteral("/FULL/%1.mp3").arg(number));
        QFile t(dir + QStringLiteral("/TEXT/%1.txt").arg(number));
        if (t.open(QIODevice::WriteOnly))
            t.write(text.join(QStringLiteral("\r\n")).toUtf8());
    }
    // Slide files of the stops past the unique ones are those of their unique stop.
    writeCatalogue(dir, total, slideTimes);
    return true;
}

// ---- Children: the first frame --------------------------------------------

// Runs the event loop until the window's first paint has been flushed, then
// prints the moment and the resident size.
int reportFirstFrame(QApplication &app, QWidget &window, bool waitForMap)
{
    struct Watch : QObject
    {
        bool seen = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (!seen && event->type() == QEvent::UpdateRequest) {
                seen = true;
                // Runs once the paint of this update has been drawn and flushed.
                QTimer::singleShot(
                    0, [] { std::printf("FIRSTFRAME %lld\n", static_cast<long long>(monotonicNs())); });
            }
            return false;
        }
    } watch;
    window.installEventFilter(&watch);
    if (window.windowHandle())
        window.windowHandle()->installEventFilter(&watch);
    QTimer settle;
    settle.setInterval(50);
    int ticks = 0;
    QObject::connect(&settle, &QTimer::timeout, [&] {
        ++ticks;
        const TForm1 *form = qobject_cast<TForm1 *>(&window);
        if (watch.seen && (ticks > 10 || !waitForMap) && (!form || form->isMapReady() || ticks > 100)) {
            std::printf("RSS %lld\n", static_cast<long long>(residentKiB()));
            std::fflush(stdout);
            app.quit();
        }
    });
    settle.start();
    return app.exec();
}

int bareWindow(QApplication &app)
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setWindowState(Qt::WindowFullScreen);
    window.show();
    return reportFirstFrame(app, window, false);
}

int startupOnly(QApplication &app, const QString &tour)
{
    QDir::setCurrent(tour);
    PrintedReport report;
    ErrorReport::setCurrent(&report);
    TForm1 form(nullptr, std::make_unique<SdlMediaPlayer>());
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    form.show();
    const int rc = reportFirstFrame(app, form, true);
    ErrorReport::setCurrent(nullptr);
    return rc;
}

struct ChildResult
{
    double firstFrameMs = -1;
    qint64 rssKiB = -1;
};

ChildResult runChild(const QStringList &args)
{
    QProcess p;
    const qint64 startNs = monotonicNs();
    p.start(QCoreApplication::applicationFilePath(), args);
    ChildResult result;
    if (!p.waitForFinished(120000))
        return result;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        if (line.startsWith("FIRSTFRAME "))
            result.firstFrameMs = double(line.mid(11).toLongLong() - startNs) / 1e6;
        else if (line.startsWith("RSS "))
            result.rssKiB = line.mid(4).toLongLong();
    }
    return result;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---- Results ---------------------------------------------------------------

struct Series
{
    const char *name;
    std::vector<double> errorsMs; // positive: late against the audio
    void add(double ms) { errorsMs.push_back(ms); }
    double worst() const
    {
        double w = 0;
        for (double e : errorsMs)
            w = std::max(w, std::abs(e));
        return w;
    }
    double mean() const
    {
        double sum = 0;
        for (double e : errorsMs)
            sum += std::abs(e);
        return errorsMs.empty() ? 0 : sum / double(errorsMs.size());
    }
    void print() const
    {
        std::printf("  %-34s %5zu events  worst %7.1f ms  mean %6.1f ms\n", name, errorsMs.size(), worst(),
                    mean());
    }
};

void target(const char *what, double measured, const char *unit, double limit)
{
    std::printf("TARGET %-62s %9.2f %-3s (limit %.2f) %s\n", what, measured, unit, limit,
                measured >= 0 && measured <= limit ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--bare")))
        return bareWindow(app);
    if (const qsizetype at = args.indexOf(QStringLiteral("--startup")); at >= 0 && at + 1 < args.size())
        return startupOnly(app, args[at + 1]);

    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    Tour tour;
    tour.stops = std::max(2, option("--stops", 3));
    tour.trackSeconds = std::max(2, option("--track-seconds", 20));
    const int megapixels = std::max(1, option("--megapixels", 24));
    const bool withStartup = !args.contains(QStringLiteral("--no-startup"));

    QTemporaryDir folder;
    tour.dir = folder.path();
    std::fprintf(stderr, "making the tour (%d stops of %d s, %d MP pictures)...\n", tour.stops,
                 tour.trackSeconds, megapixels);
    if (!makeTour(tour, megapixels)) {
        std::fprintf(stderr, "cannot make the tour (needs sox and lame)\n");
        return 2;
    }

    // One full decode of a 24 MP baseline picture, the yardstick of the double click.
    QDir::setCurrent(tour.dir);
    std::vector<double> decodes;
    for (int i = 0; i < 3; ++i) {
        const double t0 = nowMs();
        PictureLoader::load(QStringLiteral("Images\\u0.jpg"));
        decodes.push_back(nowMs() - t0);
    }
    const double fullDecodeMs = median(decodes);

    // First frames, each in a fresh process.
    double bareMs = -1, playerMs = -1, manyMs = -1;
    qint64 bareRss = -1, playerChildRss = -1;
    if (withStartup) {
        QTemporaryDir many;
        writeSmallFiles(many.path());
        QFile::copy(tour.dir + QStringLiteral("/Images/u0.jpg"),
                    many.path() + QStringLiteral("/Images/01.jpg"));
        writeCatalogue(many.path(), 10000, { { 5000 } });
        std::vector<double> bare, player, manyStops;
        std::vector<double> bareR, playerR;
        for (int i = 0; i < 5; ++i) {
            const ChildResult b = runChild({ QStringLiteral("--bare") });
            const ChildResult p = runChild({ QStringLiteral("--startup"), tour.dir });
            const ChildResult m = runChild({ QStringLiteral("--startup"), many.path() });
            bare.push_back(b.firstFrameMs);
            player.push_back(p.firstFrameMs);
            manyStops.push_back(m.firstFrameMs);
            bareR.push_back(double(b.rssKiB));
            playerR.push_back(double(p.rssKiB));
        }
        bareMs = median(bare);
        playerMs = median(player);
        manyMs = median(manyStops);
        bareRss = qint64(median(bareR));
        playerChildRss = qint64(median(playerR));
    }

    // The tour itself, in this process.
    PrintedReport report;
    ErrorReport::setCurrent(&report);
    DeviceClock device;
    SdlMediaPlayer sdl;
    auto tapped = std::make_unique<TappedPlayer>(sdl, device);
    TappedPlayer *player = tapped.get();
    TForm1 form(nullptr, std::move(tapped));
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    form.show();
    const StopController &controller = form.controller();
    const Timer &endTimer = *form.timerForEnd;

    Series slides { "slides (paint vs audio)", {} };
    Series stopPictures { "stop pictures (paint vs start)", {} };
    Series scrolls { "scroll steps (vs audio)", {} };
    Series gauge { "gauge steps (vs audio)", {} };
    Series ends { "track ends (next start vs audio)", {} };
    double longestGapMs = 0;
    struct Gap
    {
        double ms;
        qint32 stop;
        qint32 slide;
        double sinceOpenMs;
        double busyMs;
    };
    std::vector<Gap> longGaps;
    std::vector<qint64> rssPerStop;

    bool playing = false;
    qint32 stopSeen = -1;
    std::map<int, bool> slideSeen;
    bool stopPictureSeen = true;
    double lastStopPicturePaintMs = -1;
    double previousOpenMs = -1;
    int lastScroll = 0;
    int scrollSteps = 0;
    int lastGauge = 0;
    quint32 lineIntervalMs = 0;
    quint32 gaugeIntervalMs = 0;

    player->beforeOpen = [&] {
        // The end of the track that played, if the device took all of it.
        double endAt = -1;
        {
            const std::lock_guard<std::mutex> lock(device.mutex);
            endAt = device.endAtMs;
        }
        if (playing && endAt > 0 && controller.currentStop() > 0)
            ends.add(nowMs() - endAt);
    };

    const auto audioMs = [&] {
        return device.audioMs(sdl.mode() == MediaPlayer::Mode::Playing);
    };
    QObject::connect(form.picture, &ImageView::painted, &form, [&] {
        if (!playing)
            return;
        const int width = form.picture->naturalSize().width();
        const qint32 stop = controller.currentStop();
        if (const auto s = tour.slideByWidth.find(width); s != tour.slideByWidth.end()) {
            const int key = s->second.index;
            if (!slideSeen[key]) {
                slideSeen[key] = true;
                slides.add(audioMs() - s->second.timeMs);
            }
        } else if (tour.stopByWidth.count(width)) {
            lastStopPicturePaintMs = nowMs();
            if (!stopPictureSeen && !player->opens.empty()) {
                // Painted after the start had noticed: after the sound began.
                stopPictureSeen = true;
                stopPictures.add(lastStopPicturePaintMs - player->opens.back());
            }
        }
        (void)stop;
    });

    // The 1 ms watch: event-loop gaps, scroll and gauge steps, stop changes.
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    double lastTick = -1;
    double lastTickCpu = 0;
    double longestBusyGapMs = 0;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        const double t = nowMs();
        const double cpu = threadCpuMs();
        if (playing && lastTick > 0) {
            longestGapMs = std::max(longestGapMs, t - lastTick);
            // The part of the gap the GUI thread itself was running.
            longestBusyGapMs = std::max(longestBusyGapMs, std::min(t - lastTick, cpu - lastTickCpu));
            if (t - lastTick > 10 && longGaps.size() < 40)
                longGaps.push_back({ t - lastTick, controller.currentStop(), controller.slideIndex(),
                                     player->opens.empty() ? -1.0 : lastTick - player->opens.back(),
                                     cpu - lastTickCpu });
        }
        lastTick = t;
        lastTickCpu = cpu;
        if (!playing)
            return;
        if (controller.currentStop() != stopSeen) {
            stopSeen = controller.currentStop();
            slideSeen.clear();
            // The picture is handed over in the start, before the track
            // opens: painted then, it leads the sound (a negative figure).
            const double openMs = player->opens.empty() ? -1 : player->opens.back();
            stopPictureSeen = lastStopPicturePaintMs > previousOpenMs && openMs > 0;
            if (stopPictureSeen)
                stopPictures.add(lastStopPicturePaintMs - openMs);
            previousOpenMs = openMs;
            lastScroll = form.sMemo1->verticalScrollBar()->value();
            scrollSteps = 0;
            lastGauge = 0;
            rssPerStop.push_back(residentKiB());
        }
        if (lineIntervalMs != form.timerforlines->Interval()
            || gaugeIntervalMs != form.timerforprogress->Interval()) {
            lineIntervalMs = form.timerforlines->Interval();
            gaugeIntervalMs = form.timerforprogress->Interval();
        }
        if (sdl.mode() != MediaPlayer::Mode::Playing)
            return;
        QScrollBar *bar = form.sMemo1->verticalScrollBar();
        // A new stop's text, laid out after its start, is shown from the top:
        // not a step.
        if (bar->value() < lastScroll)
            lastScroll = bar->value();
        if (bar->value() != lastScroll && bar->value() < bar->maximum()) {
            lastScroll = bar->value();
            ++scrollSteps;
            scrolls.add(audioMs() - double(scrollSteps) * lineIntervalMs);
        }
        if (form.progress->progress() != lastGauge) {
            lastGauge = form.progress->progress();
            if (lastGauge > 0 && lastGauge < 100)
                gauge.add(audioMs() - double(lastGauge) * gaugeIntervalMs);
        }
    });

    qint64 rssAfterStartup = -1;
    qint64 rssAfterThree = -1;
    double doubleClickMs = -1, doubleClickHourMs = -1;
    const qint64 trackMs = qint64(tour.trackSeconds) * 1000;

    // The visitor: play at once, pause twice, and at the end double-click.
    const auto pressPlay = [&] {
        ErrorReport::guard([&] { form.playClick(&form); });
    };
    const auto pressStop = [&] {
        ErrorReport::guard([&] { form.stopMCClick(&form); });
    };
    QTimer::singleShot(1500, &form, [&] {
        form.preparer().waitUntilIdle(20000);
        rssAfterStartup = residentKiB();
        playing = true;
        watch.start();
        pressPlay();
        // Pauses in the second stop, both mid-gap.
        QTimer::singleShot(std::chrono::milliseconds(trackMs + trackMs / 3), &form, [&] {
            pressStop();
            QTimer::singleShot(1500, &form, [&] {
                pressPlay();
                QTimer::singleShot(std::chrono::milliseconds(trackMs / 5), &form, [&] {
                    pressStop();
                    QTimer::singleShot(700, &form, pressPlay);
                });
            });
        });
    });

    // The tour ends when the stop with the hour-long track starts.
    QTimer end;
    end.setInterval(20);
    const auto dblClickAndWait = [&](qint32 row) {
        playing = false;
        form.spisokeksk->setItemIndex(row);
        ErrorReport::guard([&] { form.spisokekskClick(form.spisokeksk); });
        form.preparer().waitUntilIdle(30000);
        QElapsedTimer settle;
        settle.start();
        while (sdl.measuringLength() && settle.elapsed() < 30000)
            app.processEvents(QEventLoop::AllEvents, 5);
        const int wanted = row == tour.stops ? (tour.stopByWidth.begin())->first : 0;
        (void)wanted;
        bool painted = false;
        const auto connection
            = QObject::connect(form.picture, &ImageView::painted, &form, [&] { painted = true; });
        const double t0 = nowMs();
        ErrorReport::guard([&] { form.spisokekskDblClick(form.spisokeksk); });
        while (!painted && nowMs() - t0 < 10000)
            app.processEvents(QEventLoop::AllEvents, 1);
        QObject::disconnect(connection);
        return nowMs() - t0;
    };
    QObject::connect(&end, &QTimer::timeout, &form, [&] {
        if (rssAfterThree < 0 && controller.currentStop() >= 3)
            rssAfterThree = residentKiB();
        if (playing && controller.currentStop() == tour.stops) {
            end.stop();
            watch.stop();
            // Another stop's picture differs from the one shown, so its paint is the new picture.
            doubleClickMs = dblClickAndWait(1);
            doubleClickHourMs = dblClickAndWait(tour.stops);
            app.quit();
        }
    });
    end.start();
    QTimer::singleShot(std::chrono::milliseconds((trackMs + 3000) * (tour.stops + 2) + 60000), &form, [&] {
        std::fprintf(stderr, "the tour did not end in time\n");
        app.exit(3);
    });
    const int rc = app.exec();
    (void)endTimer;

    std::printf(
        "tour: %d stops of %d s, %d MP pictures (baseline and progressive), audio driver %s%s, %d cores\n",
        tour.stops, tour.trackSeconds, megapixels, qgetenv("SDL_AUDIODRIVER").constData(),
        sdl.hasAudioDevice() ? "" : " (no device)", QThread::idealThreadCount());
    slides.print();
    stopPictures.print();
    scrolls.print();
    gauge.print();
    ends.print();
    std::printf(
        "  longest event-loop gap while playing: %.1f ms; longest time the GUI thread ran between two ticks: "
        "%.1f ms\n",
        longestGapMs, longestBusyGapMs);
    for (const Gap &g : longGaps)
        std::printf(
            "    gap %.1f ms (the GUI thread ran %.1f ms of it) in stop %d before slide %d, %.0f ms after "
            "its start\n",
            g.ms, g.busyMs, g.stop + 1, g.slide, g.sinceOpenMs);
    std::printf("  one full decode of a %d MP baseline JPEG: %.1f ms\n", megapixels, fullDecodeMs);
    std::printf("  double click to picture painted (prepared): %.1f ms, with a 60-minute track: %.1f ms\n",
                doubleClickMs, doubleClickHourMs);
    if (withStartup)
        std::printf("  first full-screen frame: bare Qt window %.1f ms, player %.1f ms, player with 10,000 "
                    "stops %.1f ms\n",
                    bareMs, playerMs, manyMs);

    const double slideWorst = std::max(slides.worst(), stopPictures.worst());
    target("every slide and stop picture on screen within 17 ms of its cue (worst)", slideWorst, "ms", 17);
    target("track ends within 17 ms (worst)", ends.worst(), "ms", 17);
    target("no event-loop gap above 16 ms during playback and stop changes", longestGapMs, "ms", 16);
    target("  the same, counting only the GUI thread's own running time", longestBusyGapMs, "ms", 16);
    target("double click to new picture, prepared stop (x one 24 MP decode)", doubleClickMs / fullDecodeMs,
           "x", 0.3);
    target("double click to new picture, prepared, 60-minute track (x decode)",
           doubleClickHourMs / fullDecodeMs, "x", 0.3);
    if (withStartup) {
        target("first full-screen frame (x bare Qt full-screen window)", playerMs / bareMs, "x", 1.5);
        target("first full-screen frame with 10,000 stops (x bare window)", manyMs / bareMs, "x", 2.0);
    }
    if (rssPerStop.size() > 6) {
        // Steady: from the third stop on, the largest against the first of them.
        const qint64 first = rssPerStop[2];
        const qint64 largest = *std::max_element(rssPerStop.begin() + 2, rssPerStop.end());
        const qint64 last = rssPerStop.back();
        std::printf("resident size over the run: at stop 3 %lld KiB, largest after it %lld KiB, at the last "
                    "stop %lld KiB "
                    "(%zu stops)\n",
                    static_cast<long long>(first), static_cast<long long>(largest),
                    static_cast<long long>(last), rssPerStop.size());
        std::printf("resident size at every tenth of the run (KiB):");
        for (size_t i = 0; i < 10; ++i)
            std::printf(
                " %lld",
                static_cast<long long>(
                    rssPerStop[std::min(rssPerStop.size() - 1, 2 + i * (rssPerStop.size() - 2) / 10)]));
        std::printf(" %lld\n", static_cast<long long>(last));
    }
    if (withStartup)
        std::printf("resident size of a bare Qt full-screen window: %lld KiB\n",
                    static_cast<long long>(bareRss));
    std::printf("resident size after start-up: %lld KiB (separate process: %lld KiB)\n",
                static_cast<long long>(rssAfterStartup), static_cast<long long>(playerChildRss));
    std::printf("resident size after three stops: %lld KiB\n", static_cast<long long>(rssAfterThree));
    ErrorReport::setCurrent(nullptr);
    return rc != 0 ? rc : report.count != 0 ? 1 : 0;
}
