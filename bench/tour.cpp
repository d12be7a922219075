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
// A run that measured something else fails with exit status 4 and says
// why: a slide or track end missing, a series empty, a figure a second or
// more from its cue, a picture or first frame never painted.
//
// Usage: bench-tour [--stops N (3)] [--track-seconds S (20)]
//                   [--megapixels M (24)] [--no-startup] [--record SOURCE]
//                   [--startup-only [--runs N (21)]]
// For the resident size over a long run: --stops 300 --track-seconds 2
// --megapixels 4 --no-startup. --record SOURCE also records a PulseAudio
// source (a null sink's monitor, with SDL_AUDIODRIVER=pulseaudio playing into
// that sink) and measures the paints against the marker tones the tracks
// carry at each stop's start and slide times: bench/tour-pulse.sh.
#include "GeneratedCatalogue.h"
#include "GeneratedJpeg.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/audio/ForwardingMediaPlayer.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/ErrorReport.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/time/Timer.h"
#include "playback/StopController.h"
#include "startup/StartupWarmUp.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/HiddenWindows.h"
#include "ui/forms/Unit1.h"
#include "ui/prepare/PicturePreparer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <SDL_mixer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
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

// The time the thread that made it has waited for a processor, read again
// on each call from the file opened once, without allocating (cheap enough
// for every tick of a 1 ms timer); -1 where the kernel keeps no such
// statistics.
class QueuedTime
{
public:
    QueuedTime() : m_fd(::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC)) { }
    ~QueuedTime()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    QueuedTime(const QueuedTime &) = delete;
    QueuedTime &operator=(const QueuedTime &) = delete;

    double ms() const
    {
        char text[96];
        const ssize_t n = m_fd >= 0 ? ::pread(m_fd, text, sizeof text - 1, 0) : -1;
        if (n <= 0)
            return -1;
        text[n] = 0;
        // The fields: nanoseconds running, nanoseconds ready on a run queue.
        char *end = nullptr;
        std::strtoll(text, &end, 10);
        char *queuedEnd = nullptr;
        const long long queuedNs = std::strtoll(end, &queuedEnd, 10);
        return queuedEnd != end ? double(queuedNs) / 1e6 : -1;
    }

private:
    int m_fd;
};

// The calling thread's own running time, and the time it was ready to run
// but waited for a processor.
struct GuiThreadTime
{
    double ranMs = -1;
    double queuedMs = -1;
};

GuiThreadTime guiThreadTime()
{
    return { threadCpuMs(), QueuedTime().ms() };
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
class TappedPlayer : public ForwardingMediaPlayer
{
public:
    TappedPlayer(SdlMediaPlayer &sdl, DeviceClock &clock) : ForwardingMediaPlayer(sdl), m_clock(clock) { }

    std::vector<double> opens; // when each Open was called
    std::function<void()> beforeOpen;

    void Open() override
    {
        if (beforeOpen)
            beforeOpen();
        opens.push_back(nowMs());
        ForwardingMediaPlayer::Open();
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
        if (mode() == Mode::Stopped)
            m_clock.restart(lengthKnown() ? Length() : 0);
        ForwardingMediaPlayer::Play();
    }

protected:
    void lengthBecameKnown() override
    {
        m_clock.setLength(Length());
        ForwardingMediaPlayer::lengthBecameKnown();
    }

private:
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

// Marker tones: a loud 2 kHz burst of this length at each marked time, over
// the quiet tone, so that their onsets can be found in a recording.
constexpr int kMarkerMs = 60;
constexpr double kMarkerLevel = 0.8;
constexpr double kQuietLevel = 0.1;

// An MP3 of `seconds` of the quiet tone with a marker tone starting at each
// of `markersMs` (44.1 kHz stereo, CBR 128 kbit/s with its LAME tag, which
// makes the decoder drop the encoder's delay, so the markers stay in place).
bool makeMarkedTrack(const QString &path, int seconds, const std::vector<qint32> &markersMs)
{
    const int rate = 44100;
    const qint64 frames = qint64(seconds) * rate;
    QByteArray pcm(int(frames * 4), '\0');
    auto *out = reinterpret_cast<qint16 *>(pcm.data());
    const qint64 markerFrames = qint64(kMarkerMs) * rate / 1000;
    for (qint64 i = 0; i < frames; ++i) {
        double v = kQuietLevel * std::sin(2 * M_PI * 440.0 * double(i) / rate);
        for (const qint32 m : markersMs) {
            const qint64 from = qint64(m) * rate / 1000;
            if (i >= from && i < from + markerFrames)
                v = kMarkerLevel * std::sin(2 * M_PI * 2000.0 * double(i - from) / rate);
        }
        out[2 * i] = out[2 * i + 1] = qint16(std::lround(v * 32767));
    }
    const QString wav = path + QStringLiteral(".wav");
    QFile file(wav);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        for (int k = 0; k < 4; ++k)
            b[k] = char((v >> (8 * k)) & 0xff);
        return b;
    };
    const auto le16 = [](quint16 v) {
        return QByteArray(1, char(v & 0xff)) + QByteArray(1, char(v >> 8));
    };
    file.write("RIFF" + le32(quint32(36 + pcm.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(2)
               + le32(rate) + le32(rate * 4) + le16(4) + le16(16) + "data" + le32(quint32(pcm.size())));
    file.write(pcm);
    file.close();
    const bool ok
        = run(QStringLiteral("lame"),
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
    // Each unique stop's track has marker tones at its start and its slides.
    for (int u = 0; u < uniqueStops; ++u) {
        std::vector<qint32> markers { 0 };
        markers.insert(markers.end(), slideTimes[size_t(u)].begin(), slideTimes[size_t(u)].end());
        if (!makeMarkedTrack(dir + QStringLiteral("/FULL/u%1.mp3").arg(u), tour.trackSeconds, markers))
            return false;
    }
    if (!makeTrack(dir + QStringLiteral("/FULL/minute.mp3"), 60)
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
        QFile::link(i == tour.stops ? QStringLiteral("hour.mp3")
                                    : QStringLiteral("u%1.mp3").arg(i % uniqueStops),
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

// Runs the event loop until the window's first full-screen paint has been
// flushed, then prints the moment and the resident size.
int reportFirstFrame(QApplication &app, QWidget &window, bool waitForMap)
{
    struct Watch : QObject
    {
        const QWidget *window = nullptr;
        bool seen = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // The window's own paint comes first in a frame, before its
            // children's; a paint at a smaller size is not the frame sought.
            if (!seen && event->type() == QEvent::Paint && watched == window
                && window->size() == window->screen()->size()) {
                seen = true;
                // Runs once the whole frame has been drawn and flushed.
                QTimer::singleShot(0, [] {
                    std::printf("FIRSTFRAME %lld\n", static_cast<long long>(monotonicNs()));
                    const GuiThreadTime time = guiThreadTime();
                    std::printf("GUITIME %.3f %.3f\n", time.ranMs, time.queuedMs);
                });
            }
            return false;
        }
    } watch;
    watch.window = &window;
    window.installEventFilter(&watch);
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

// Shows `window` frameless over the whole screen. Without a window manager
// (a bare X server, a kiosk's) the state alone leaves a window at its default
// 640 x 480; the player, too, sets the screen's geometry itself.
void showFullScreen(QWidget &window)
{
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(window.screen()->geometry());
    window.setWindowState(Qt::WindowFullScreen);
    window.show();
}

int bareWindow(QApplication &app)
{
    QWidget window;
    showFullScreen(window);
    return reportFirstFrame(app, window, false);
}

// The machine's own event-loop gaps: a bare full-screen window whose event
// loop runs the same 1 ms watch as the tour's, for `ms` once it is shown, on
// the processors the benchmark was given. Nothing else runs in it, so each
// gap is time the system (or the host of a virtual machine) kept from it.
int bareLoop(QApplication &app, int ms)
{
    QWidget window;
    showFullScreen(window);
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    double last = -1, longest = 0;
    int over10 = 0;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        const double t = nowMs();
        if (last > 0) {
            longest = std::max(longest, t - last);
            over10 += t - last > 10;
        }
        last = t;
    });
    QTimer::singleShot(500, &app, [&] {
        watch.start();
        QTimer::singleShot(ms, &app, [&] {
            std::printf("LOOPGAP %.3f %d\n", longest, over10);
            std::fflush(stdout);
            app.quit();
        });
    });
    return app.exec();
}

int startupOnly(QApplication &app, const QString &tour)
{
    QDir::setCurrent(tour);
    PrintedReport report;
    ErrorReport::setCurrent(&report);
    TForm1 form(nullptr, std::make_unique<SdlMediaPlayer>());
    // As the program makes its windows.
    const HiddenWindows hidden(form);
    form.show();
    const int rc = reportFirstFrame(app, form, true);
    ErrorReport::setCurrent(nullptr);
    return rc;
}

struct ChildResult
{
    double firstFrameMs = -1;
    // The GUI thread up to the first frame: its own running time, and the
    // time it was ready but waited for a processor.
    double guiRanMs = -1;
    double guiQueuedMs = -1;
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
        else if (line.startsWith("GUITIME ")) {
            const QList<QByteArray> fields = line.mid(8).split(' ');
            if (fields.size() == 2) {
                result.guiRanMs = fields[0].toDouble();
                result.guiQueuedMs = fields[1].toDouble();
            }
        } else if (line.startsWith("RSS "))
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

// ---- The sound as it left the sound server -------------------------------

// Records a PulseAudio source (a null sink's monitor) with parec, mono
// 16-bit at 44.1 kHz, on a thread of its own that stamps each chunk with the
// monotonic clock as it arrives. A sample's time is taken from the chunks
// around it: a chunk cannot arrive before its last sample was rendered, so
// the earliest "arrival less duration" nearby bounds when the recording's
// first sample was rendered.
class MonitorRecorder
{
public:
    static constexpr int rate = 44100;

    ~MonitorRecorder() { stop(); }

    // False, with the reason, when parec cannot be started.
    bool start(const QString &source, QString *why)
    {
        int fds[2];
        if (pipe(fds) != 0) {
            *why = QStringLiteral("no pipe");
            return false;
        }
        const QByteArray device = "--device=" + source.toLocal8Bit();
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            execlp("parec", "parec", device.constData(), "--raw", "--format=s16le", "--channels=1",
                   "--rate=44100", "--latency-msec=5", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_pid < 0) {
            close(fds[0]);
            *why = QStringLiteral("cannot fork");
            return false;
        }
        m_fd = fds[0];
        m_thread = std::thread([this] {
            std::vector<qint16> buffer(441);
            for (;;) {
                const ssize_t n = read(m_fd, buffer.data(), buffer.size() * sizeof(qint16));
                if (n <= 0)
                    break;
                const double at = nowMs();
                const std::lock_guard<std::mutex> lock(m_mutex);
                m_bytes.append(reinterpret_cast<const char *>(buffer.data()), int(n));
                m_chunks.push_back({ qint64(m_bytes.size() / 2), at });
            }
        });
        return true;
    }

    void stop()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0) {
            close(m_fd);
            m_fd = -1;
        }
    }

    qint64 samples() const { return qint64(m_bytes.size() / 2); }
    // The recording as raw mono 16-bit samples, to look at.
    void save(const QString &path) const
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(m_bytes);
    }

    // The monotonic times of the marker tones' onsets: the first sample of
    // at least half the marker's level (the quiet tone stays far below) after
    // 20 ms without one.
    std::vector<double> onsetsMs() const
    {
        std::vector<double> onsets;
        const auto *x = reinterpret_cast<const qint16 *>(m_bytes.constData());
        const qint64 n = samples();
        const int loud = int(0.5 * kMarkerLevel * 32767);
        qint64 lastLoud = -rate;
        for (qint64 i = 0; i < n; ++i) {
            if (std::abs(int(x[i])) < loud)
                continue;
            if (i - lastLoud >= rate / 50)
                onsets.push_back(timeOfSample(i));
            lastLoud = i;
        }
        return onsets;
    }

private:
    struct Chunk
    {
        qint64 endSample;
        double atMs;
    };

    double timeOfSample(qint64 sample) const
    {
        // The earliest bound from the chunks within two seconds.
        double start = 1e300;
        for (const Chunk &c : m_chunks) {
            if (std::abs(c.endSample - sample) <= 2 * rate)
                start = std::min(start, c.atMs - double(c.endSample) * 1000.0 / rate);
        }
        return start + double(sample) * 1000.0 / rate;
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    QByteArray m_bytes;
    std::vector<Chunk> m_chunks;
};

// For each paint, the nearest onset within 500 ms: paint less onset.
Series againstOnsets(const char *name, const std::vector<double> &paintsMs,
                     const std::vector<double> &onsetsMs)
{
    Series series { name, {} };
    for (const double p : paintsMs) {
        double best = 1e300;
        for (const double o : onsetsMs) {
            if (std::abs(p - o) < std::abs(best))
                best = p - o;
        }
        if (std::abs(best) <= 500)
            series.add(best);
    }
    return series;
}

// Where the GUI thread's time to the first frame went: medians of the rounds.
void printGuiThreadTimes(const double (&ranMs)[3], const double (&queuedMs)[3])
{
    std::printf("  the GUI thread up to the first frame ran %.1f ms and waited %.1f ms for a processor (bare "
                "window), %.1f and %.1f ms (player), %.1f and %.1f ms (10,000 stops)\n",
                ranMs[0], queuedMs[0], ranMs[1], queuedMs[1], ranMs[2], queuedMs[2]);
}

void target(const char *what, double measured, const char *unit, double limit)
{
    std::printf("TARGET %-62s %9.2f %-3s (limit %.2f) %s\n", what, measured, unit, limit,
                measured >= 0 && measured <= limit ? "met" : "MISSED");
}

// What a run must have measured to be a measurement of the player: a probe
// that lost a call of the player, or a tour whose tracks have no length,
// leaves series empty or their figures wild, and its targets would pass on
// nothing. Each problem found is printed, and the run fails.
class Checks
{
public:
    // No figure is a second or more from its cue: beyond that it is not the
    // event it is named after.
    static constexpr double kPlausibleMs = 1000;

    void expect(bool ok, const QString &problem)
    {
        if (!ok)
            m_problems << problem;
    }
    void count(const Series &series, size_t due, bool atLeast = false)
    {
        expect(atLeast ? series.errorsMs.size() >= due : series.errorsMs.size() == due,
               QStringLiteral("%1: %2 events, %3%4 due")
                   .arg(QLatin1String(series.name))
                   .arg(series.errorsMs.size())
                   .arg(atLeast ? QStringLiteral("at least ") : QString())
                   .arg(due));
        expect(series.worst() < kPlausibleMs,
               QStringLiteral("%1: an event %2 ms from its cue")
                   .arg(QLatin1String(series.name))
                   .arg(series.worst()));
    }
    // The exit status: 0 when the run measured what it names, else 4.
    int verdict(const char *program) const
    {
        if (m_problems.isEmpty())
            return 0;
        std::fprintf(stderr, "%s: the run did not measure the player (%s)\n", program,
                     qPrintable(m_problems.join(QStringLiteral("; "))));
        return 4;
    }

private:
    QStringList m_problems;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    // The player's child starts as the program does with a tour folder on
    // its command line: the catalogue is read, and the first frame's caches
    // fill, while the application object is made.
    std::optional<StartupWarmUp> warmUp;
    if (const auto at
        = std::find_if(argv + 1, argv + argc, [](const char *a) { return std::strcmp(a, "--startup") == 0; });
        at != argv + argc && at + 1 != argv + argc) {
        if (QDir::setCurrent(QString::fromLocal8Bit(at[1])))
            TForm1::readCatalogueAhead();
        warmUp.emplace();
    }
    QApplication app(argc, argv);
    if (warmUp)
        warmUp->applicationReady();
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--bare")))
        return bareWindow(app);
    if (const qsizetype at = args.indexOf(QStringLiteral("--bare-loop")); at >= 0 && at + 1 < args.size())
        return bareLoop(app, args[at + 1].toInt());
    if (const qsizetype at = args.indexOf(QStringLiteral("--startup")); at >= 0 && at + 1 < args.size()) {
        const int rc = startupOnly(app, args[at + 1]);
        warmUp->wait();
        return rc;
    }
    if (warmUp)
        warmUp->wait();

    const auto option = [&](const char *name, int fallback) {
        const qsizetype at = args.indexOf(QString::fromLatin1(name));
        return at >= 0 && at + 1 < args.size() ? args[at + 1].toInt() : fallback;
    };
    Tour tour;
    tour.stops = std::max(2, option("--stops", 3));
    tour.trackSeconds = std::max(2, option("--track-seconds", 20));
    const int megapixels = std::max(1, option("--megapixels", 24));
    const bool withStartup = !args.contains(QStringLiteral("--no-startup"));
    // Only the first frames, each child run N times: for work on start-up.
    const bool startupOnlyRun = args.contains(QStringLiteral("--startup-only"));
    // The first frames are taken in this many rounds of fresh processes: the
    // spread from one process to the next is as large as the figure's limit.
    const int startupRuns = std::max(1, option("--runs", 21));
    const qsizetype recordAt = args.indexOf(QStringLiteral("--record"));
    const QString recordSource = recordAt >= 0 && recordAt + 1 < args.size() ? args[recordAt + 1] : QString();

    QTemporaryDir folder;
    tour.dir = folder.path();
    std::fprintf(stderr, "making the tour (%d stops of %d s, %d MP pictures)...\n", tour.stops,
                 tour.trackSeconds, megapixels);
    if (!makeTour(tour, megapixels)) {
        std::fprintf(stderr, "cannot make the tour (needs sox and lame)\n");
        return 2;
    }

    // The generated tour (a few hundred MB) is written out before anything
    // is timed: its write-back would otherwise run under the first frames,
    // whose page faults wait for the disk behind it.
    ::sync();

    // One full decode of a 24 MP baseline picture, the yardstick of the double click.
    QDir::setCurrent(tour.dir);
    std::vector<double> decodes;
    for (int i = 0; i < 3; ++i) {
        const double t0 = nowMs();
        PictureLoader::load(QStringLiteral("Images\\u0.jpg"));
        decodes.push_back(nowMs() - t0);
    }
    const double fullDecodeMs = median(decodes);

    // First frames, each in a fresh process. A round is a bare window, the
    // player and the player with 10,000 stops, one after the other; each
    // ratio is the median over the rounds of the player's frame against the
    // bare window's of its own round. The machine drifts from one round to
    // the next by more than the figure's limit (a bare window's median moved
    // between 47 and 79 ms within a minute here), and the processes of one
    // round meet the same state of it.
    double bareMs = -1, playerMs = -1, manyMs = -1;
    double playerRatio = -1, manyRatio = -1;
    // Medians of the GUI thread's running and queued times: bare, player, 10,000 stops.
    double ranMs[3] = { -1, -1, -1 }, queuedMs[3] = { -1, -1, -1 };
    qint64 bareRss = -1, playerChildRss = -1;
    if (withStartup) {
        QTemporaryDir many;
        writeSmallFiles(many.path());
        QFile::copy(tour.dir + QStringLiteral("/Images/u0.jpg"),
                    many.path() + QStringLiteral("/Images/01.jpg"));
        writeCatalogue(many.path(), 10000, { { 5000 } });
        std::vector<double> bare, player, manyStops, playerRatios, manyRatios;
        std::vector<double> bareR, playerR, ran[3], queued[3];
        for (int i = 0; i < startupRuns; ++i) {
            const ChildResult b = runChild({ QStringLiteral("--bare") });
            const ChildResult p = runChild({ QStringLiteral("--startup"), tour.dir });
            const ChildResult m = runChild({ QStringLiteral("--startup"), many.path() });
            bare.push_back(b.firstFrameMs);
            player.push_back(p.firstFrameMs);
            manyStops.push_back(m.firstFrameMs);
            bareR.push_back(double(b.rssKiB));
            playerR.push_back(double(p.rssKiB));
            const ChildResult *round[3] = { &b, &p, &m };
            for (int k = 0; k < 3; ++k) {
                ran[k].push_back(round[k]->guiRanMs);
                queued[k].push_back(round[k]->guiQueuedMs);
            }
            // A child that drew no frame leaves its round's ratio out; with
            // every round failed the ratio stays -1, a missed target.
            if (b.firstFrameMs > 0 && p.firstFrameMs > 0)
                playerRatios.push_back(p.firstFrameMs / b.firstFrameMs);
            if (b.firstFrameMs > 0 && m.firstFrameMs > 0)
                manyRatios.push_back(m.firstFrameMs / b.firstFrameMs);
        }
        bareMs = median(bare);
        playerMs = median(player);
        manyMs = median(manyStops);
        playerRatio = median(playerRatios);
        manyRatio = median(manyRatios);
        for (int k = 0; k < 3; ++k) {
            ranMs[k] = median(ran[k]);
            queuedMs[k] = median(queued[k]);
        }
        bareRss = qint64(median(bareR));
        playerChildRss = qint64(median(playerR));
        if (startupOnlyRun) {
            const auto row = [](const char *name, std::vector<double> v) {
                std::sort(v.begin(), v.end());
                std::printf("  %-28s median %6.1f ms  min %6.1f  max %6.1f  (%zu runs)\n", name, median(v),
                            v.front(), v.back(), v.size());
            };
            row("bare Qt full-screen window", bare);
            row("player", player);
            row("player with 10,000 stops", manyStops);
            std::printf("  ratio of the medians: player %.2f x, with 10,000 stops %.2f x\n",
                        playerMs / bareMs, manyMs / bareMs);
            printGuiThreadTimes(ranMs, queuedMs);
            target("first full-screen frame (x bare Qt full-screen window)", playerRatio, "x", 1.5);
            target("first full-screen frame with 10,000 stops (x bare window)", manyRatio, "x", 2.0);
            std::printf("resident size of a bare Qt full-screen window: %lld KiB, player: %lld KiB\n",
                        static_cast<long long>(bareRss), static_cast<long long>(playerChildRss));
            Checks checks;
            checks.expect(bareMs > 0 && playerMs > 0 && manyMs > 0,
                          QStringLiteral("a first frame was never drawn"));
            return checks.verdict("bench-tour");
        }
    }

    // The tour itself, in this process.
    PrintedReport report;
    ErrorReport::setCurrent(&report);
    DeviceClock device;
    SdlMediaPlayer sdl;
    auto tapped = std::make_unique<TappedPlayer>(sdl, device);
    TappedPlayer *player = tapped.get();
    // As the program makes its windows.
    TForm1 form(nullptr, std::move(tapped));
    const HiddenWindows hidden(form);
    form.show();
    const StopController &controller = form.controller();
    MonitorRecorder recorder;
    QString recordNote;
    bool recording = false;
    if (!recordSource.isEmpty())
        recording = recorder.start(recordSource, &recordNote);
    std::vector<double> slidePaintsMs, slideDeviceMs, stopPaintsMs;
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
        // The part of it the GUI thread was ready but waited for a processor.
        double queuedMs;
        // Where it began on the monotonic clock, to set beside the system's
        // own records of the time (such as the host's steal time).
        double startMs;
    };
    std::vector<Gap> longGaps;
    std::vector<qint64> rssPerStop;

    bool playing = false;
    // How long the tour played before the double clicks: the bare event
    // loop's watch runs as long.
    double playStartedMs = -1;
    int gapsOver10 = 0;
    double playedMs = -1;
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
                const double late = audioMs() - s->second.timeMs;
                slides.add(late);
                slidePaintsMs.push_back(nowMs());
                // When the device callback took the slide's time.
                slideDeviceMs.push_back(slidePaintsMs.back() - late);
            }
        } else if (tour.stopByWidth.count(width)) {
            lastStopPicturePaintMs = nowMs();
            if (!stopPictureSeen && !player->opens.empty()) {
                // Painted after the start had noticed: after the sound began.
                stopPictureSeen = true;
                stopPictures.add(lastStopPicturePaintMs - player->opens.back());
                if (stop < tour.stops)
                    stopPaintsMs.push_back(lastStopPicturePaintMs);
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
    double lastTickQueued = 0;
    const QueuedTime queuedTime;
    double longestBusyGapMs = 0;
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        const double t = nowMs();
        const double cpu = threadCpuMs();
        const double queued = queuedTime.ms();
        if (playing && lastTick > 0) {
            const double gap = t - lastTick;
            longestGapMs = std::max(longestGapMs, gap);
            // The part of the gap the GUI thread itself was running.
            longestBusyGapMs = std::max(longestBusyGapMs, std::min(gap, cpu - lastTickCpu));
            gapsOver10 += gap > 10;
            if (gap > 10 && longGaps.size() < 40)
                longGaps.push_back({ gap, controller.currentStop(), controller.slideIndex(),
                                     player->opens.empty() ? -1.0 : lastTick - player->opens.back(),
                                     cpu - lastTickCpu, queued < 0 ? -1.0 : queued - lastTickQueued,
                                     lastTick });
        }
        lastTick = t;
        lastTickCpu = cpu;
        lastTickQueued = queued;
        if (!playing)
            return;
        if (controller.currentStop() != stopSeen) {
            stopSeen = controller.currentStop();
            slideSeen.clear();
            // A picture painted before this tick saw the new stop is taken
            // here against the track's opening (painted before the track
            // opened, it leads the sound: a negative figure); one painted
            // later is taken at its paint.
            const double openMs = player->opens.empty() ? -1 : player->opens.back();
            stopPictureSeen = lastStopPicturePaintMs > previousOpenMs && openMs > 0;
            if (stopPictureSeen) {
                stopPictures.add(lastStopPicturePaintMs - openMs);
                // The hour-long track carries no marker tones.
                if (controller.currentStop() < tour.stops)
                    stopPaintsMs.push_back(lastStopPicturePaintMs);
            }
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
        playStartedMs = nowMs();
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
        if (playing && playedMs < 0)
            playedMs = nowMs() - playStartedMs;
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
        return painted ? nowMs() - t0 : -1.0;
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

    // The machine's own gaps, for comparison: the same watch on a bare
    // window's event loop, in a fresh process on the same processors, right
    // after the tour and for as long as it played.
    double bareLoopGapMs = -1;
    int bareLoopOver10 = -1;
    if (playedMs > 0) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--bare-loop"), QString::number(qint64(playedMs)) });
        if (p.waitForFinished(int(playedMs) + 60000)) {
            for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> fields = line.split(' ');
                if (fields.size() == 3 && fields[0] == "LOOPGAP") {
                    bareLoopGapMs = fields[1].toDouble();
                    bareLoopOver10 = fields[2].toInt();
                }
            }
        }
    }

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
        std::printf("    gap %.1f ms (the GUI thread ran %.1f ms of it and waited %.1f ms for a processor) "
                    "in stop %d "
                    "before slide %d, %.0f ms after its start (from %.3f s on the monotonic clock)\n",
                    g.ms, g.busyMs, g.queuedMs, g.stop + 1, g.slide, g.sinceOpenMs, g.startMs / 1000);
    std::printf(
        "  longest gap of a bare window's event loop on the same processors, right after, for as long "
        "(%.0f s): %.1f ms; gaps above 10 ms: %d (the tour's: %d)\n",
        playedMs / 1000, bareLoopGapMs, bareLoopOver10, gapsOver10);
    std::printf("  one full decode of a %d MP baseline JPEG: %.1f ms\n", megapixels, fullDecodeMs);
    std::printf("  double click to picture painted (prepared): %.1f ms, with a 60-minute track: %.1f ms\n",
                doubleClickMs, doubleClickHourMs);
    if (withStartup)
        std::printf(
            "  first full-screen frame (medians of %d rounds): bare Qt window %.1f ms, player %.1f ms, "
            "player with 10,000 stops %.1f ms; ratio of the medians %.2f x and %.2f x\n",
            startupRuns, bareMs, playerMs, manyMs, playerMs / bareMs, manyMs / bareMs);
    if (withStartup)
        printGuiThreadTimes(ranMs, queuedMs);

    // The sound as the sound server played it: marker tones at each stop's
    // start and slide times, found in the recording of the sink's monitor.
    double heardWorst = -1;
    if (recording) {
        recorder.stop();
        const std::vector<double> onsets = recorder.onsetsMs();
        if (const QString dump = qEnvironmentVariable("BENCH_TOUR_RECORDING"); !dump.isEmpty())
            recorder.save(dump);
        std::printf("  sound server: recorded %s, %.1f s, %zu marker onsets found\n",
                    qPrintable(recordSource), double(recorder.samples()) / MonitorRecorder::rate,
                    onsets.size());
        const Series heardSlides = againstOnsets("slides (paint vs marker heard)", slidePaintsMs, onsets);
        const Series heardStops = againstOnsets("stop pictures (paint vs marker)", stopPaintsMs, onsets);
        const Series latency = againstOnsets("device callback to marker heard", slideDeviceMs, onsets);
        const auto signedMean = [](const Series &series) {
            double sum = 0;
            for (const double e : series.errorsMs)
                sum += e;
            return series.errorsMs.empty() ? 0.0 : sum / double(series.errorsMs.size());
        };
        heardSlides.print();
        heardStops.print();
        std::printf("    each stop picture against its marker (ms):");
        for (const double e : heardStops.errorsMs)
            std::printf(" %.1f", e);
        std::printf("\n");
        std::printf(
            "    (signed means: slides %.1f ms, stop pictures %.1f ms; negative: the picture is on screen "
            "before the marker is heard)\n",
            signedMean(heardSlides), signedMean(heardStops));
        double signedSum = 0;
        for (const double e : latency.errorsMs)
            signedSum -= e;
        latency.print();
        if (!latency.errorsMs.empty())
            std::printf(
                "    (the sound server's output latency: the marker is heard %.1f ms after the device "
                "callback took it, on average)\n",
                signedSum / double(latency.errorsMs.size()));
        if (!heardSlides.errorsMs.empty())
            heardWorst = std::max(heardSlides.worst(), heardStops.worst());
        else
            std::printf("  sound server: no marker onset near the slides' paints\n");
    } else if (!recordSource.isEmpty()) {
        std::printf("  sound server: cannot record %s: %s\n", qPrintable(recordSource),
                    qPrintable(recordNote));
    } else {
        std::printf("  sound server: not recorded (bench/tour-pulse.sh plays the tour into a PulseAudio null "
                    "sink and records its monitor)\n");
    }

    const double slideWorst = std::max(slides.worst(), stopPictures.worst());
    target("every slide and stop picture on screen within 17 ms of its cue (worst)", slideWorst, "ms", 17);
    if (heardWorst >= 0)
        target("  the same against the marker tones heard from the sound server", heardWorst, "ms", 17);
    target("track ends within 17 ms (worst)", ends.worst(), "ms", 17);
    target("no event-loop gap above 16 ms during playback and stop changes", longestGapMs, "ms", 16);
    target("  the same, counting only the GUI thread's own running time", longestBusyGapMs, "ms", 16);
    target("double click to new picture, prepared stop (x one 24 MP decode)", doubleClickMs / fullDecodeMs,
           "x", 0.3);
    target("double click to new picture, prepared, 60-minute track (x decode)",
           doubleClickHourMs / fullDecodeMs, "x", 0.3);
    if (withStartup) {
        target("first full-screen frame (x bare Qt full-screen window)", playerRatio, "x", 1.5);
        target("first full-screen frame with 10,000 stops (x bare window)", manyRatio, "x", 2.0);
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

    Checks checks;
    const size_t slidesPerStop
        = size_t(std::count_if(tour.slideByWidth.begin(), tour.slideByWidth.end(),
                               [](const auto &slide) { return slide.second.stop == 0; }));
    checks.count(slides, size_t(tour.stops) * slidesPerStop);
    checks.count(ends, size_t(tour.stops));
    checks.count(stopPictures, size_t(tour.stops), true);
    checks.count(scrolls, 1, true);
    checks.count(gauge, 1, true);
    checks.expect(fullDecodeMs > 0, QStringLiteral("no picture was decoded"));
    checks.expect(doubleClickMs > 0 && doubleClickHourMs > 0,
                  QStringLiteral("a double click's picture was never painted"));
    if (withStartup)
        checks.expect(bareMs > 0 && playerMs > 0 && manyMs > 0,
                      QStringLiteral("a first frame was never drawn"));
    if (!recordSource.isEmpty())
        checks.expect(
            heardWorst >= 0,
            QStringLiteral("the recording of %1 has no marker near a slide's paint").arg(recordSource));
    if (const int failed = checks.verdict("bench-tour"))
        return failed;
    std::printf("measured: %zu slides, %zu track ends, %zu stop pictures, each within %.0f ms of its cue\n",
                slides.errorsMs.size(), ends.errorsMs.size(), stopPictures.errorsMs.size(),
                Checks::kPlausibleMs);
    return rc != 0 ? rc : report.count != 0 ? 1 : 0;
}
