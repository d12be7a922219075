// The kiosk's metrics for Prometheus: the text node exporter serves (checked
// by promtool where it is installed), the kinds of errors, the visitors' use
// counted from the player's events, the file written whole on a worker
// thread at most every five seconds and at each change of state, and the
// kiosk session that feeds them from the main window as a visitor uses it.
#include "PlayingTour.h"

#include "fleet/KioskMetrics.h"
#include "fleet/MetricsFile.h"
#include "kiosk/KioskSession.h"
#include "platform/time/Clock.h"
#include "ui/controls/SpeedButton.h"

#include <QPushButton>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// One hour and 250 ms after kStart. The odd quarter second shows up in the written text as
// 1797757200.250, so a sample cut to whole seconds would fail the comparison.
const QDateTime kHeartbeat = QDateTime::fromMSecsSinceEpoch(1797757200250LL, Qt::UTC);
const QDateTime kStart = QDateTime::fromMSecsSinceEpoch(1797753600000LL, Qt::UTC);

// A file that cannot be opened gives a null string, which equals an empty one. A missing file
// therefore fails a comparison with real text but looks the same as an empty file; tests that care
// about its absence ask QFileInfo::exists instead.
QString readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The sample lines of `text` (no comments), for comparing whole series.
QStringList samples(const QByteArray &text, const QString &name)
{
    QStringList out;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        // The name must be followed by a space (no labels) or a brace (labels), so a longer name
        // that merely begins with this one is left out. The HELP and TYPE lines start with a # and
        // never match. The order of the text is kept, which lets callers compare the order of the
        // samples too.
        if (line.startsWith(name + QLatin1Char(' ')) || line.startsWith(name + QLatin1Char('{')))
            out.append(line);
    }
    return out;
}

// What the process writes to standard error while it lives.
class CapturedStderr
{
public:
    // Descriptor 2 itself is redirected rather than the stream, so output from any thread and any
    // library is caught, whether or not it goes through stdio.
    CapturedStderr()
    {
        m_file.open();
        // Flushed before the swap, so that anything printed earlier still goes to the real
        // standard error and not into the capture.
        std::fflush(stderr);
        // This copy is the one way back to the real standard error once dup2 has replaced
        // descriptor 2.
        m_saved = ::dup(2);
        ::dup2(m_file.handle(), 2);
    }
    // Puts standard error back also when a failed assertion leaves the test before text() was
    // called. The body runs before the members are destroyed, so the file is still open at that
    // moment.
    ~CapturedStderr() { restore(); }
    QString text()
    {
        // Capturing ends with the first call: what is written afterwards goes to the real standard
        // error again, and a second call reads the same text once more.
        restore();
        // Descriptor 2 was a duplicate of the file's own handle and shared its offset, which the
        // captured writes moved to the end, so reading has to go back to the start.
        m_file.seek(0);
        return QString::fromUtf8(m_file.readAll());
    }

private:
    void restore()
    {
        // A negative value means nothing is redirected any more, so the destructor can follow
        // text() without closing a descriptor twice.
        if (m_saved < 0)
            return;
        // Flushed while descriptor 2 still points at the file, or buffered text would miss the
        // capture.
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// A tour of `stops` stops that visitors have used in every way there is.
KioskMetrics usedKiosk(qint32 stops)
{
    KioskMetrics m;
    m.setStartTime(kStart);
    // The title holds a quote, a backslash and a line break, the three characters that need
    // escaping in a label value.
    m.setTourInfo({ QStringLiteral("Старый \"Верхнелугск\"\\\nтур"), QString(), QString() });
    m.setStopCount(stops);
    // A made-up clock in milliseconds: stop 1 plays 20001 ms, stop 2 plays 20002 ms and so on,
    // which gives each stop a listening time of its own.
    qint64 now = 0;
    for (qint32 stop = 1; stop <= stops; ++stop) {
        m.stopStarted(stop);
        m.setPlayback(KioskState::Playing, stop, now);
        now += 20000 + stop;
        // Even stops are played to their end and odd ones cut short, so the starts and the
        // completions differ.
        m.stopEnded(stop, stop % 2 == 0);
    }
    // Pausing ends the last stop's listening time at now; left playing, it would grow with the
    // moment the text is rendered.
    m.setPlayback(KioskState::Paused, stops, now);
    m.mapOpened();
    m.errorShown(QStringLiteral("Images\\broken.jpg"), QStringLiteral("JPEG error #53."));
    m.setOpenErrorBoxes(1);
    return m;
}

// Labelled series have to be there with the value 0 before anything happened. Prometheus cannot
// see the first increase of a counter that appears with the value 1 already in it.
TEST(KioskMetrics, AFreshKioskWritesEverySeriesAtZero)
{
    KioskMetrics m;
    m.setStartTime(kStart);
    m.setTourInfo({ QStringLiteral("Demo"), QString(), QString() });
    // The count alone brings the samples for stops 1 to 3 into being; no stop has been started
    // here.
    m.setStopCount(3);
    const QByteArray text = m.text(kHeartbeat, 0);

    struct Row
    {
        const char *name;
        QStringList lines;
    };
    // Each row holds the complete list of samples for its name, so a missing line, an extra one or
    // a changed order fails, not just a wrong value.
    const Row rows[] = {
        { "sonavia_kiosk_heartbeat_timestamp_seconds",
          { QStringLiteral("sonavia_kiosk_heartbeat_timestamp_seconds 1797757200.250") } },
        { "sonavia_kiosk_start_time_seconds",
          { QStringLiteral("sonavia_kiosk_start_time_seconds 1797753600.000") } },
        { "sonavia_kiosk_state",
          { QStringLiteral("sonavia_kiosk_state{state=\"waiting\"} 1"),
            QStringLiteral("sonavia_kiosk_state{state=\"playing\"} 0"),
            QStringLiteral("sonavia_kiosk_state{state=\"paused\"} 0"),
            QStringLiteral("sonavia_kiosk_state{state=\"stopped\"} 0") } },
        { "sonavia_kiosk_current_stop", { QStringLiteral("sonavia_kiosk_current_stop 0") } },
        { "sonavia_kiosk_tour_info",
          { QStringLiteral("sonavia_kiosk_tour_info{title=\"Demo\",version=\"\",language=\"\"} 1") } },
        { "sonavia_kiosk_tour_stops", { QStringLiteral("sonavia_kiosk_tour_stops 3") } },
        { "sonavia_kiosk_errors_total",
          { QStringLiteral("sonavia_kiosk_errors_total{kind=\"picture\"} 0"),
            QStringLiteral("sonavia_kiosk_errors_total{kind=\"audio\"} 0"),
            QStringLiteral("sonavia_kiosk_errors_total{kind=\"text\"} 0"),
            QStringLiteral("sonavia_kiosk_errors_total{kind=\"catalogue\"} 0"),
            QStringLiteral("sonavia_kiosk_errors_total{kind=\"other\"} 0") } },
        { "sonavia_kiosk_open_error_boxes", { QStringLiteral("sonavia_kiosk_open_error_boxes 0") } },
        { "sonavia_kiosk_tour_updates_applied_total",
          { QStringLiteral("sonavia_kiosk_tour_updates_applied_total 0") } },
        { "sonavia_kiosk_tour_updates_refused_total",
          { QStringLiteral("sonavia_kiosk_tour_updates_refused_total 0") } },
        { "sonavia_kiosk_map_opens_total", { QStringLiteral("sonavia_kiosk_map_opens_total 0") } },
        { "sonavia_kiosk_stop_starts_total",
          { QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"1\"} 0"),
            QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"2\"} 0"),
            QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"3\"} 0") } },
        { "sonavia_kiosk_stop_completions_total",
          { QStringLiteral("sonavia_kiosk_stop_completions_total{stop=\"1\"} 0"),
            QStringLiteral("sonavia_kiosk_stop_completions_total{stop=\"2\"} 0"),
            QStringLiteral("sonavia_kiosk_stop_completions_total{stop=\"3\"} 0") } },
        { "sonavia_kiosk_stop_listened_seconds_total",
          { QStringLiteral("sonavia_kiosk_stop_listened_seconds_total{stop=\"1\"} 0.000"),
            QStringLiteral("sonavia_kiosk_stop_listened_seconds_total{stop=\"2\"} 0.000"),
            QStringLiteral("sonavia_kiosk_stop_listened_seconds_total{stop=\"3\"} 0.000") } },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(samples(text, name), row.lines);
        // The expected type follows from the name: a counter ends in _total and the rest are
        // gauges, the start time among them.
        const QString type
            = name.endsWith(QLatin1String("_total")) ? QStringLiteral("counter") : QStringLiteral("gauge");
        // The line break is part of the searched text, so the type must be the last word of its
        // line. The HELP check below stops after the name and leaves the wording free.
        EXPECT_TRUE(
            text.contains((QStringLiteral("# TYPE ") + name + QLatin1Char(' ') + type).toUtf8() + '\n'));
        EXPECT_TRUE(text.contains((QStringLiteral("# HELP ") + name + QLatin1Char(' ')).toUtf8()));
    }
}

// Each case replays a list of events on a fresh object and compares three series for each stop,
// plus the map's counter. Times are plain numbers handed in with the events, so no clock runs and
// the seconds can be compared exactly.
TEST(KioskMetrics, CountsTheVisitorsUseOfEachStop)
{
    enum What { Start, EndPlayed, EndCut, Play, Pause, Stop, Wait, Map, Listened };
    struct Event
    {
        // Read by the four playback events alone (Play, Pause, Stop, Wait). Starts, ends, map
        // openings and Listened carry no time into the metrics, so their values here just help the
        // reader.
        qint64 atMs;
        What what;
        qint32 stop;
    };
    struct Case
    {
        const char *name;
        std::vector<Event> events;
        // Matters when a stop is still playing: its time counts up to this moment. In the first
        // case stop 2 plays from 44000 and the text is rendered at 50000, which gives 6.000 s. In
        // the second the pause at 73500 has ended the count, so rendering at 200000 adds nothing.
        qint64 renderAtMs;
        // Written short, as the stop's number and its value, which is what the series lambda
        // leaves of a sample line.
        QStringList starts, completions, listened;
        const char *mapOpens;
    };
    // Worked times: the pauses case adds 10000 and 3500 ms to 13.500 s; the cut case gives 3000 ms
    // to stop 2 and 250 ms to stop 1. Where stop 1 starts again at 2000 while it plays, its two
    // stretches of 2000 ms add up to 4.000 s, neither lost nor counted twice.
    const Case cases[] = {
        { "a stop played to its end, the next started by itself",
          { { 0, Start, 1 },
            { 0, Play, 1 },
            { 44000, EndPlayed, 1 },
            { 44000, Start, 2 },
            { 44000, Play, 2 } },
          50000,
          { QStringLiteral("1 1"), QStringLiteral("2 1") },
          { QStringLiteral("1 1"), QStringLiteral("2 0") },
          { QStringLiteral("1 44.000"), QStringLiteral("2 6.000") },
          "0" },
        { "pauses are not listening time",
          { { 0, Start, 1 }, { 0, Play, 1 }, { 10000, Pause, 1 }, { 70000, Play, 1 }, { 73500, Pause, 1 } },
          200000,
          { QStringLiteral("1 1"), QStringLiteral("2 0") },
          { QStringLiteral("1 0"), QStringLiteral("2 0") },
          { QStringLiteral("1 13.500"), QStringLiteral("2 0.000") },
          "0" },
        { "a stop cut short by the next is started but not completed",
          { { 0, Start, 2 },
            { 0, Play, 2 },
            { 3000, EndCut, 2 },
            { 3000, Start, 1 },
            { 3000, Play, 1 },
            { 3250, EndCut, 1 },
            { 3250, Wait, 0 } },
          9000,
          { QStringLiteral("1 1"), QStringLiteral("2 1") },
          { QStringLiteral("1 0"), QStringLiteral("2 0") },
          { QStringLiteral("1 0.250"), QStringLiteral("2 3.000") },
          "0" },
        { "the same stop again counts again; the map has no stop",
          { { 0, Start, 1 },
            { 0, Play, 1 },
            { 1000, Map, 0 },
            { 2000, Start, 1 },
            { 2000, Play, 1 },
            { 3000, Map, 0 },
            { 4000, Stop, 1 } },
          9000,
          { QStringLiteral("1 2"), QStringLiteral("2 0") },
          { QStringLiteral("1 0"), QStringLiteral("2 0") },
          { QStringLiteral("1 4.000"), QStringLiteral("2 0.000") },
          "2" },
        { "listening measured elsewhere adds up, and a stop beyond the tour is added",
          { { 0, Listened, 2 }, { 0, Start, 3 } },
          0,
          { QStringLiteral("1 0"), QStringLiteral("2 0"), QStringLiteral("3 1") },
          { QStringLiteral("1 0"), QStringLiteral("2 0"), QStringLiteral("3 0") },
          { QStringLiteral("1 0.000"), QStringLiteral("2 1.500"), QStringLiteral("3 0.000") },
          "0" },
    };
    // Strips the name and the label's wrapping, so that a sample for stop 1 with 44.000 becomes "1
    // 44.000" and the case table stays readable.
    const auto series = [](const QByteArray &text, const char *name) {
        QStringList out;
        for (QString line : samples(text, QString::fromLatin1(name))) {
            line.remove(QString::fromLatin1(name) + QStringLiteral("{stop=\""));
            line.remove(QStringLiteral("\"}"));
            out.append(line);
        }
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KioskMetrics m;
        // The tour has two stops in all cases, so the lists begin with stops 1 and 2 even when
        // unused; the last case starts stop 3 and must gain a third sample.
        m.setStopCount(2);
        for (const Event &e : c.events) {
            switch (e.what) {
            case Start:
                m.stopStarted(e.stop);
                break;
            case EndPlayed:
            case EndCut:
                // The flag alone separates a completion from a cut. Both kinds of end leave the
                // listening time to the playback events that follow.
                m.stopEnded(e.stop, e.what == EndPlayed);
                break;
            case Play:
                m.setPlayback(KioskState::Playing, e.stop, e.atMs);
                break;
            case Pause:
                m.setPlayback(KioskState::Paused, e.stop, e.atMs);
                break;
            case Stop:
                m.setPlayback(KioskState::Stopped, e.stop, e.atMs);
                break;
            case Wait:
                m.setPlayback(KioskState::Waiting, 0, e.atMs);
                break;
            case Map:
                m.mapOpened();
                break;
            case Listened:
                // The amount is fixed for all Listened events, which is where the 1.500 of the
                // last case comes from.
                m.addListenedMs(e.stop, 1500);
                break;
            }
        }
        const QByteArray text = m.text(kHeartbeat, c.renderAtMs);
        EXPECT_EQ(series(text, "sonavia_kiosk_stop_starts_total"), c.starts);
        EXPECT_EQ(series(text, "sonavia_kiosk_stop_completions_total"), c.completions);
        EXPECT_EQ(series(text, "sonavia_kiosk_stop_listened_seconds_total"), c.listened);
        EXPECT_EQ(
            samples(text, QStringLiteral("sonavia_kiosk_map_opens_total")),
            QStringList { QStringLiteral("sonavia_kiosk_map_opens_total ") + QLatin1String(c.mapOpens) });
        // The plain data says what the text says.
        EXPECT_EQ(PrometheusText(m.data(c.renderAtMs), kHeartbeat), text);
    }
}

TEST(KioskMetrics, TheStateAndTheCurrentStopAreGaugesThatCountTheirChanges)
{
    KioskMetrics m;
    m.setStopCount(8);
    // Taken after setStopCount, because a new number of stops counts as a change too. The checks
    // below are relative to this value and do not depend on what the counter starts with.
    const quint64 before = m.stateChanges();
    m.setPlayback(KioskState::Playing, 3, 0);
    // Only the time differs from the call before. If that counted as a change, a playing kiosk
    // would look changed at each update and its file would be written without waiting for the
    // heartbeat.
    m.setPlayback(KioskState::Playing, 3, 1000);
    EXPECT_EQ(m.stateChanges(), before + 1) << "the same state again is no change";
    m.setPlayback(KioskState::Playing, 4, 2000);
    EXPECT_EQ(m.stateChanges(), before + 2) << "another stop is";
    m.setPlayback(KioskState::Paused, 4, 3000);
    EXPECT_EQ(m.stateChanges(), before + 3);
    const QByteArray text = m.text(kHeartbeat, 3000);
    EXPECT_EQ(samples(text, QStringLiteral("sonavia_kiosk_state")),
              (QStringList { QStringLiteral("sonavia_kiosk_state{state=\"waiting\"} 0"),
                             QStringLiteral("sonavia_kiosk_state{state=\"playing\"} 0"),
                             QStringLiteral("sonavia_kiosk_state{state=\"paused\"} 1"),
                             QStringLiteral("sonavia_kiosk_state{state=\"stopped\"} 0") }));
    EXPECT_EQ(samples(text, QStringLiteral("sonavia_kiosk_current_stop")),
              QStringList { QStringLiteral("sonavia_kiosk_current_stop 4") });
    // Each state's name must lead back to the same state, so no two states may share a name and
    // none may be missing from the lookup.
    for (const KioskState state : kKioskStates)
        EXPECT_EQ(KioskStateNamed(QString::fromLatin1(KioskStateName(state))), state);
}

// A tour update brings new windows and a new catalogue: the tour's gauges
// follow it at once, and the counters of the stops it no longer has stay, as
// a counter must until the process ends.
TEST(KioskMetrics, ANewTourIsWrittenAtOnceAndKeepsTheOldStopsCounts)
{
    KioskMetrics m;
    m.setTourInfo({ QStringLiteral("Old"), QStringLiteral("1"), QString() });
    m.setStopCount(3);
    // Stop 3 gets a count while the tour still has three stops; it is the sample that must survive
    // the shorter tour below.
    m.stopStarted(3);
    const quint64 before = m.stateChanges();
    // Setting equal values must not count, so a caller may hand over the same tour again without
    // forcing a write.
    m.setTourInfo({ QStringLiteral("Old"), QStringLiteral("1"), QString() });
    m.setStopCount(3);
    EXPECT_EQ(m.stateChanges(), before) << "the same tour again is no change";
    m.setTourInfo({ QStringLiteral("New"), QStringLiteral("2"), QString() });
    m.setStopCount(2);
    // Two changes, one from the tour's details and one from the number of stops falling from 3 to
    // 2.
    EXPECT_EQ(m.stateChanges(), before + 2);
    const QByteArray text = m.text(kHeartbeat, 0);
    EXPECT_EQ(samples(text, QStringLiteral("sonavia_kiosk_tour_info")),
              QStringList {
                  QStringLiteral("sonavia_kiosk_tour_info{title=\"New\",version=\"2\",language=\"\"} 1") });
    EXPECT_EQ(samples(text, QStringLiteral("sonavia_kiosk_tour_stops")),
              QStringList { QStringLiteral("sonavia_kiosk_tour_stops 2") });
    EXPECT_EQ(samples(text, QStringLiteral("sonavia_kiosk_stop_starts_total")),
              (QStringList { QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"1\"} 0"),
                             QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"2\"} 0"),
                             QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"3\"} 1") }));
}

// Checks the classification on its own and then through the counters. The table covers letter
// case, both kinds of slash, a picture without a usable extension, and errors with no file name,
// where the message is all there is to go by. The name config.txt has to win over its .txt ending,
// which would otherwise make it a text.
TEST(KioskMetrics, ErrorsAreCountedByWhatTheyAreAbout)
{
    struct Case
    {
        const char *file;
        const char *message;
        ErrorKind kind;
    };
    const Case cases[] = {
        { "Images\\broken.jpg", "JPEG error #53.", ErrorKind::Picture },
        { "Images\\s02a.JPG", "Cannot open file Images\\s02a.JPG.", ErrorKind::Picture },
        { "karta.jpg", "Picture karta.jpg is too large to show (20000 x 9000 pixels).", ErrorKind::Picture },
        { "logoImage.bmp", "Cannot read picture logoImage.bmp (not a valid BMP file).", ErrorKind::Picture },
        { "Images\\detail\\plan", "Unknown picture file extension (.).", ErrorKind::Picture },
        { "FULL\\03.mp3", "Cannot open file FULL\\03.mp3.", ErrorKind::Audio },
        { "full/07.flac", "The FLAC stream is not well formed.", ErrorKind::Audio },
        { "TEXT\\02.txt", "The text was cut at its size limit of 2 MiB.", ErrorKind::Text },
        { "TEXT\\04.rtf", "Cannot open file TEXT\\04.rtf.", ErrorKind::Text },
        { "config.txt", "The catalogue has no section [05. for stop 5.", ErrorKind::Catalogue },
        { "CONFIG.TXT", "'1x' is not a valid integer value.", ErrorKind::Catalogue },
        { "", "No audio device could be opened (no device). The tour plays in silence.", ErrorKind::Audio },
        { "", "The audio device was lost (gone).", ErrorKind::Audio },
        { "", "The catalogue's number of stops, -1, is negative.", ErrorKind::Catalogue },
        { "", "Not enough memory to show picture 01.jpg.", ErrorKind::Picture },
        { "", "List index out of bounds (5).", ErrorKind::Other },
        { "readme", "Cannot open file readme.", ErrorKind::Other },
    };
    KioskMetrics m;
    // Indexed by the enumerator's value, so the kinds must be numbered from 0 without gaps. The 17
    // cases come to 6 pictures, 4 audio, 2 texts, 3 catalogue errors and 2 others.
    std::array<int, kErrorKinds.size()> expected {};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " / " + c.message);
        // Names are compared instead of enumerators so that a failure prints words. The
        // std::string on one side makes it a comparison of content and not of pointers.
        EXPECT_EQ(ErrorKindName(ErrorKindOf(QString::fromUtf8(c.file), QString::fromUtf8(c.message))),
                  std::string(ErrorKindName(c.kind)));
        m.errorShown(QString::fromUtf8(c.file), QString::fromUtf8(c.message));
        ++expected[size_t(c.kind)];
    }
    QStringList lines;
    // The expected lines are built in the order of kErrorKinds, so the order in the written text
    // is checked along with the counts.
    for (const ErrorKind kind : kErrorKinds) {
        lines.append(QStringLiteral("sonavia_kiosk_errors_total{kind=\"%1\"} %2")
                         .arg(QLatin1String(ErrorKindName(kind)))
                         .arg(expected[size_t(kind)]));
    }
    EXPECT_EQ(samples(m.text(kHeartbeat, 0), QStringLiteral("sonavia_kiosk_errors_total")), lines);
}

TEST(KioskMetrics, LabelValuesAreEscapedAsTheTextFormatWantsThem)
{
    struct Case
    {
        const char *value;
        const char *written;
    };
    // A backslash is doubled, a quote gets a backslash before it, and a line break becomes a
    // backslash and the letter n. Other characters, Cyrillic included, pass through as UTF-8.
    const Case cases[] = {
        { "plain", "plain" },
        { "Старый Верхнелугск", "Старый Верхнелугск" },
        { "say \"hi\"", "say \\\"hi\\\"" },
        { "C:\\tours\\", "C:\\\\tours\\\\" },
        { "two\nlines", "two\\nlines" },
        { "", "" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PrometheusLabelValue(QString::fromUtf8(c.value)), QByteArray(c.written));
    }
    // The same rules seen in a whole sample line, where an unescaped quote would end the title's
    // label early.
    KioskMetrics m;
    m.setTourInfo({ QStringLiteral("A \"tour\""), QStringLiteral("2026-12\\1"), QStringLiteral("ru") });
    EXPECT_EQ(samples(m.text(kHeartbeat, 0), QStringLiteral("sonavia_kiosk_tour_info")),
              QStringList { QStringLiteral("sonavia_kiosk_tour_info{title=\"A "
                                           "\\\"tour\\\"\",version=\"2026-12\\\\1\",language=\"ru\"} 1") });
}

// promtool checks the format and Prometheus's naming rules (units, _total on
// counters and only there, help on every metric).
TEST(KioskMetrics, PromtoolFindsNothingToSayAboutTheText)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian's package prometheus)";
    struct Case
    {
        const char *name;
        KioskMetrics metrics;
    };
    const Case cases[] = {
        { "a fresh kiosk without a tour", KioskMetrics() },
        { "a kiosk used in every way, 100 stops, a title to escape", usedKiosk(100) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QProcess check;
        // In this mode promtool reads the metrics from its standard input, so no file is needed.
        check.start(promtool, { QStringLiteral("check"), QStringLiteral("metrics") });
        ASSERT_TRUE(check.waitForStarted(10000));
        check.write(c.metrics.text(kHeartbeat, 2000000));
        // Closing the channel tells promtool that the text is complete. Without it promtool would
        // go on waiting for input and the wait below would run out.
        check.closeWriteChannel();
        ASSERT_TRUE(check.waitForFinished(30000));
        EXPECT_EQ(check.exitCode(), 0)
            << check.readAllStandardOutput().toStdString() << check.readAllStandardError().toStdString();
    }
}

// The shipped alert rules against their fleet of series, and the example
// scrape configuration with them, as a museum's Prometheus reads them.
TEST(FleetAlerts, TheRulesFireOnTheirFaultsAndTheExampleConfigurationIsValid)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian's package prometheus)";
    // The macro has to be a string literal given by the build, since it is joined here to the
    // literal after it.
    const QString folder = QStringLiteral(SONAVIA_SOURCE_DIR "/dist/prometheus");
    const QStringList checks[] = {
        { QStringLiteral("check"), QStringLiteral("rules"), QStringLiteral("sonavia-kiosk.rules.yml") },
        { QStringLiteral("test"), QStringLiteral("rules"), QStringLiteral("sonavia-kiosk.rules.test.yml") },
        { QStringLiteral("check"), QStringLiteral("config"), QStringLiteral("prometheus.example.yml") },
    };
    for (const QStringList &arguments : checks) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess run;
        // The arguments are bare file names, so promtool must run in the folder that holds them.
        run.setWorkingDirectory(folder);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(promtool, arguments);
        // Also false when promtool could not be started, so no separate check of the start is
        // needed.
        ASSERT_TRUE(run.waitForFinished(60000));
        // The exit code below means something only if the process ended by itself and did not
        // crash.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), 0) << run.readAll().toStdString();
    }
}

TEST(MetricsFile, IsWrittenWholeEveryFiveSecondsAndAtEachChangeOfState)
{
    QTemporaryDir dir;
    // The folder node-exporter does not exist yet; the first write has to make it.
    const QString path = dir.filePath(QStringLiteral("node-exporter/sonavia-kiosk.prom"));
    ManualClock clock(10000);
    // The wall clock is replaced by one that moves with the manual clock, so the heartbeat in the
    // file is known to the millisecond and whole texts can be compared.
    MetricsFile file(clock, path, [&clock] { return kHeartbeat.addMSecs(clock.nowMs()); });
    KioskMetrics m;
    m.setStopCount(2);

    // For each step the clock moves first, then the change is made, then the update is asked for,
    // so a change sees the time of its own step.
    struct Step
    {
        const char *name;
        qint64 advanceMs;
        std::function<void()> change;
        bool written;
    };
    // On the manual clock the writes fall at 10000, 15000, 15100, 15200 and 20200 ms. The one at
    // 15200 starts the five seconds afresh: 20199 is still too early, although the heartbeat of
    // 15000 would have been due again at 20000.
    const Step steps[] = {
        { "the first update at once, its folder made", 0, nullptr, true },
        { "nothing changed within five seconds", 4999, nullptr, false },
        { "a counter alone waits for the heartbeat", 0, [&] { m.stopStarted(1); }, false },
        { "the heartbeat is due", 1, nullptr, true },
        { "a change of state goes at once", 100,
          [&] { m.setPlayback(KioskState::Playing, 1, clock.nowMs()); }, true },
        { "another current stop goes at once", 100,
          [&] { m.setPlayback(KioskState::Playing, 2, clock.nowMs()); }, true },
        { "and then five seconds again", 4999, nullptr, false },
        { "", 1, nullptr, true },
    };
    qint32 handed = 0;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        clock.advance(step.advanceMs);
        if (step.change)
            step.change();
        EXPECT_EQ(file.update(m), step.written);
        handed += step.written ? 1 : 0;
        // Waiting in each step lets the worker finish this text before the next is handed over.
        // Otherwise a newer text could take the place of one still waiting, and the count of
        // writes after the loop would fall short.
        ASSERT_TRUE(file.waitForWrites(10000));
        if (step.written) {
            EXPECT_EQ(readAll(path),
                      QString::fromUtf8(m.text(kHeartbeat.addMSecs(clock.nowMs()), clock.nowMs())));
        }
    }
    EXPECT_EQ(file.writes(), handed);
    EXPECT_TRUE(file.failure().isEmpty());
    // Only the file itself is in its folder: each write replaced it whole,
    // and nothing else there ends in .prom for the collector to read.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files),
              QStringList { QStringLiteral("sonavia-kiosk.prom") });
}

TEST(MetricsFile, TheNewestTextWinsAndTheWritesDoNotPileUp)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sonavia-kiosk.prom"));
    ManualClock clock;
    MetricsFile file(clock, path);
    const qint32 count = 500;
    const KioskMetrics used = usedKiosk(100);
    // Each text differs from the others in its heartbeat alone, so the file tells which one was
    // written last: the final one ends in .749, from 250 + 499 ms.
    for (qint32 i = 0; i < count; ++i)
        file.write(used.text(kHeartbeat.addMSecs(i), 0));
    ASSERT_TRUE(file.waitForWrites(30000));
    EXPECT_EQ(readAll(path), QString::fromUtf8(used.text(kHeartbeat.addMSecs(count - 1), 0)));
    EXPECT_GE(file.writes(), 1);
    // How many texts reach the disk depends on how the threads run, so just the bounds are
    // checked: at least one, and never more than were handed over.
    EXPECT_LE(file.writes(), count);
}

TEST(MetricsFile, AFailedWriteIsReportedOnceWithItsReason)
{
    QTemporaryDir dir;
    // A file where the folder should be: no folder can be made there, even as root.
    const QString blocker = dir.filePath(QStringLiteral("textfile"));
    const QString path = blocker + QStringLiteral("/sonavia-kiosk.prom");
    ManualClock clock;
    QString logged;
    {
        // Declared before the metrics file, so it is destroyed after it and the worker's messages
        // have somewhere to go for as long as they can come.
        CapturedStderr captured;
        MetricsFile blocked(clock, path);
        // Opening for writing creates an empty file, and the temporary object closes it again at
        // the end of the statement.
        QFile(blocker).open(QIODevice::WriteOnly);
        // Three failures for the same reason, of which one message is expected in the log. Waiting
        // after each makes sure that three separate attempts were made and not one for the newest
        // text.
        for (int i = 0; i < 3; ++i) {
            blocked.write("a 1\n");
            ASSERT_TRUE(blocked.waitForWrites(10000));
        }
        // Failed attempts are not counted as writes.
        EXPECT_EQ(blocked.writes(), 0);
        EXPECT_TRUE(blocked.failure().contains(QStringLiteral("cannot make the folder")))
            << blocked.failure().toStdString();
        // The folder comes: written again, and said so once.
        QFile::remove(blocker);
        blocked.write("a 2\n");
        ASSERT_TRUE(blocked.waitForWrites(10000));
        EXPECT_EQ(blocked.writes(), 1);
        // A successful write clears the reason, so failure() speaks of the present condition and
        // not of the past.
        EXPECT_TRUE(blocked.failure().isEmpty());
        EXPECT_EQ(readAll(path), QStringLiteral("a 2\n"));
        // Read before the scope closes, because the captured file goes with the object. From here
        // on standard error is the real one again.
        logged = captured.text();
    }
    EXPECT_EQ(logged.count(QStringLiteral("cannot write the metrics file ") + path
                           + QStringLiteral(": cannot make")),
              1)
        << logged.toStdString();
    EXPECT_EQ(logged.count(QStringLiteral("the metrics file ") + path + QStringLiteral(" is written again")),
              1)
        << logged.toStdString();
}

TEST(MetricsFile, APlannedEndTakesTheFileAwayAfterTheWritesInFlight)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sonavia-kiosk.prom"));
    ManualClock clock;
    MetricsFile file(clock, path);
    const KioskMetrics used = usedKiosk(100);
    // Handed over faster than they are likely to be written, so that some text may still be
    // waiting or being written when the file is withdrawn.
    for (int i = 0; i < 50; ++i)
        file.write(used.text(kHeartbeat, 0));
    file.withdraw();
    ASSERT_TRUE(file.waitForWrites(10000));
    EXPECT_FALSE(QFileInfo::exists(path)) << "a write still waiting must not bring it back";
    // A first update would normally write at once; after withdraw() it must hand over nothing and
    // say so.
    EXPECT_FALSE(file.update(KioskMetrics()));
    file.write("a 1\n");
    ASSERT_TRUE(file.waitForWrites(10000));
    EXPECT_FALSE(QFileInfo::exists(path)) << "nor a later one";
}

TEST(MetricsFile, LiesWhereTheOptionOrNodeExportersTextfileFolderSays)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("node-exporter"));
    QDir().mkpath(folder);
    const QString notAFolder = dir.filePath(QStringLiteral("a-file"));
    QFile(notAFolder).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        bool kiosk;
        QString option;
        QString folder;
        QString path;
        // Whether a reason is expected in whyNot. Having no path is normal outside kiosk mode and
        // has no reason; in kiosk mode it needs one.
        bool said;
    };
    // The option wins in and out of kiosk mode and comes back exactly as given, a relative path
    // included. The folder is considered only in kiosk mode without the option, and must exist as
    // a folder: a plain file of that name does not do.
    const Case cases[] = {
        { "the option, in kiosk mode", true, QStringLiteral("/tmp/m.prom"), folder,
          QStringLiteral("/tmp/m.prom"), false },
        { "the option, outside it", false, QStringLiteral("m.prom"), folder, QStringLiteral("m.prom"),
          false },
        { "kiosk mode: the textfile folder", true, QString(), folder,
          folder + QStringLiteral("/sonavia-kiosk.prom"), false },
        { "outside kiosk mode: none", false, QString(), folder, QString(), false },
        { "kiosk mode without node exporter's folder: none, said once", true, QString(),
          dir.filePath(QStringLiteral("none")), QString(), true },
        { "kiosk mode with a file in the folder's place", true, QString(), notAFolder, QString(), true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString whyNot;
        EXPECT_EQ(MetricsFilePath(c.kiosk, c.option, c.folder, &whyNot), c.path);
        EXPECT_EQ(!whyNot.isEmpty(), c.said) << whyNot.toStdString();
        if (c.said) {
            // The reason has to name the folder that was looked for and stay on one line, fit for
            // a single log entry.
            EXPECT_TRUE(whyNot.contains(c.folder)) << whyNot.toStdString();
            EXPECT_FALSE(whyNot.contains(QLatin1Char('\n')));
        }
    }
}

// The value of the sample `series` (name and labels as written) in `text`;
// NaN when it is not there.
double sampleValue(const QString &text, const QString &series)
{
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // The space after the series makes the match exact, labels included, and what follows it
        // is the value.
        if (line.startsWith(series + QLatin1Char(' ')))
            return line.mid(series.size() + 1).toDouble();
    }
    // NaN equals nothing and is near nothing, so a series that is missing fails even where the
    // expected value is 0.
    return std::nan("");
}

// The program in kiosk mode on the three-stop tour (20, 10 and 15 s), its
// metrics in a file as node exporter would serve them.
class KioskSessionMetrics : public PlayingTour
{
protected:
    TForm1 &startKiosk()
    {
        TForm1 &f = start();
        PlayerOptions options;
        options.kiosk = true;
        options.metricsFile = m_path;
        // The start time is passed in local time on purpose: the file must still show the same
        // moment, 1797753600 s, whatever the time zone of the machine.
        m_session = std::make_unique<KioskSession>(f, options, QString(), nullptr, kStart.toLocalTime());
        return f;
    }

    void TearDown() override
    {
        // The session was built on the window that start() gave, so it is ended first, before the
        // base class clears up its own part.
        m_session.reset();
        PlayingTour::TearDown();
    }

    // The file once the writes handed over are done.
    QString written() const
    {
        // The file is written on another thread, so reading it without this wait could show the
        // previous text or none.
        EXPECT_TRUE(m_session->metricsFile()->waitForWrites(10000));
        return readAll(m_path);
    }

    QTemporaryDir m_dir;
    // Built from m_dir, which therefore has to be declared before it.
    const QString m_path = m_dir.filePath(QStringLiteral("sonavia-kiosk.prom"));
    std::unique_ptr<KioskSession> m_session;
};

TEST_F(KioskSessionMetrics, CountWhatAVisitorDidAndWhatBroke)
{
    TForm1 &f = startKiosk();
    // No time has passed on the clock yet, so this is the text the session wrote when it was made.
    QString text = written();
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_state{state=\"waiting\"}")), 1);
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_start_time_seconds")), 1797753600.0);
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_tour_stops")), 3);
    EXPECT_EQ(sampleValue(text,
                          QStringLiteral(
                              "sonavia_kiosk_tour_info{title=\"Старый город\",version=\"\",language=\"\"}")),
              1);

    // Stop 2 (10 s): 4 s, a pause of 30 s, the rest to its end; stop 3
    // follows by itself and plays 2 s; the map is opened and left.
    doubleClickRow(1);
    text = written();
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_state{state=\"playing\"}")), 1)
        << "a start is written at once";
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_current_stop")), 2);
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"2\"}")), 1);
    m_clock.advance(4000);
    // Despite its name this button pauses here, as the check of paused() below confirms.
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    ASSERT_TRUE(f.controller().paused());
    EXPECT_EQ(sampleValue(written(), QStringLiteral("sonavia_kiosk_state{state=\"paused\"}")), 1)
        << "a pause is written at once";
    m_clock.advance(30000);
    QTest::mouseClick(f.play, Qt::LeftButton);
    m_clock.advance(6000);
    // The controller counts stops from 0, so 2 is the tour's third stop, while the metrics count
    // from 1 and show it as 3. Being there means that the 4 s and 6 s of stop 2 added up to its
    // full 10 s.
    ASSERT_EQ(f.controller().currentStop(), 2) << "stop 2 did not play to its end";
    m_clock.advance(2000);
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    QTest::keyClick(f.windowHandle(), Qt::Key_Escape);
    // Counts alone wait for the next heartbeat, 5 s after stop 3's start
    // was written.
    m_clock.advance(3000);
    text = written();
    struct Row
    {
        const char *series;
        double value;
    };
    // Stop 2 was heard for 4 + 6 = 10 s, without the 30 s pause. Stop 3 played 2 s before the map
    // was opened and 3 s after it was left, 5 s in all, and is still playing, so it has no
    // completion.
    const Row rows[] = {
        { "sonavia_kiosk_stop_starts_total{stop=\"1\"}", 0 },
        { "sonavia_kiosk_stop_starts_total{stop=\"2\"}", 1 },
        { "sonavia_kiosk_stop_starts_total{stop=\"3\"}", 1 },
        { "sonavia_kiosk_stop_completions_total{stop=\"2\"}", 1 },
        { "sonavia_kiosk_stop_completions_total{stop=\"3\"}", 0 },
        { "sonavia_kiosk_stop_listened_seconds_total{stop=\"2\"}", 10 },
        { "sonavia_kiosk_stop_listened_seconds_total{stop=\"3\"}", 5 },
        { "sonavia_kiosk_map_opens_total", 1 },
        { "sonavia_kiosk_current_stop", 3 },
        { "sonavia_kiosk_state{state=\"playing\"}", 1 },
        { "sonavia_kiosk_errors_total{kind=\"picture\"}", 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.series);
        // The tolerance is for the listened seconds; it is far too small to let a count that is
        // off by one pass.
        EXPECT_NEAR(sampleValue(text, QString::fromUtf8(row.series)), row.value, 0.05) << text.toStdString();
    }

    // Stop 1's picture is gone: its error counts as a picture's, and the stop
    // it could not start is not counted as started; the kiosk goes on to stop 2.
    remove(QStringLiteral("Images/01.jpg"));
    // Rows count from 0, so this is stop 1.
    doubleClickRow(0);
    m_clock.advance(1);
    // The whole list is compared, so this also shows that nothing earlier in the visit raised an
    // error.
    ASSERT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file Images\\01.jpg.") });
    // A full heartbeat passes, so the new counts are in the file whether or not a change of state
    // had it written earlier.
    m_clock.advance(MetricsFile::kHeartbeatMs);
    text = written();
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_errors_total{kind=\"picture\"}")), 1);
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"1\"}")), 0);
    // The second start: the first was the visitor's, this one came from the kiosk going on past
    // stop 1.
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_stop_starts_total{stop=\"2\"}")), 2);
    EXPECT_EQ(sampleValue(text, QStringLiteral("sonavia_kiosk_current_stop")), 2);

    // A planned end takes the file away.
    m_session.reset();
    EXPECT_FALSE(QFileInfo::exists(m_path));
}

TEST_F(KioskSessionMetrics, TheHeartbeatIsRewrittenEveryFiveSecondsWhileNothingHappens)
{
    startKiosk();
    // The opening write must be finished before the count is taken, or it could be mistaken for
    // the heartbeat's.
    written();
    const qint32 writes = m_session->metricsFile()->writes();
    m_clock.advance(MetricsFile::kHeartbeatMs - 1000);
    written();
    EXPECT_EQ(m_session->metricsFile()->writes(), writes) << "too early";
    m_clock.advance(1000);
    const QString text = written();
    // Exactly one more: the heartbeat came once and nothing else caused a write.
    EXPECT_EQ(m_session->metricsFile()->writes(), writes + 1);
    // The heartbeat is the wall clock's, whatever the clock the timers run on.
    EXPECT_NEAR(sampleValue(text, QStringLiteral("sonavia_kiosk_heartbeat_timestamp_seconds")),
                double(QDateTime::currentMSecsSinceEpoch()) / 1000, 60);
}

} // namespace
