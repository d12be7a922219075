// The kiosk's metrics for the museum's Prometheus, as text in the exposition
// format 0.0.4 that node exporter's textfile collector serves: whether the
// player runs and in what state, what broke, and how visitors use the tour.
// The counters count from the process's start (a new process starts them at
// 0, which rate() and increase() take as a reset), and every series a fleet's
// queries name exists from the first write, at 0, so that the first event
// after a start is counted by them too. Widget-free; plain data and functions
// but for the accumulator of events.
// May include platform/ only.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <vector>

// The player's playback state, as the kiosk's status names it.
enum class KioskState { Waiting, Playing, Paused, Stopped };
constexpr std::array<KioskState, 4> kKioskStates
    = { KioskState::Waiting, KioskState::Playing, KioskState::Paused, KioskState::Stopped };
// "waiting", "playing", "paused", "stopped".
const char *KioskStateName(KioskState state);
// The state of that name; Waiting for any other.
KioskState KioskStateNamed(const QString &name);

// What an error was about, for counting errors by kind.
enum class ErrorKind { Picture, Audio, Text, Catalogue, Other };
constexpr std::array<ErrorKind, 5> kErrorKinds
    = { ErrorKind::Picture, ErrorKind::Audio, ErrorKind::Text, ErrorKind::Catalogue, ErrorKind::Other };
// "picture", "audio", "text", "catalogue", "other".
const char *ErrorKindName(ErrorKind kind);

// The kind of an error about `file` (a built name, "Images\03.jpg"; empty:
// none known) with `message`. The file decides when there is one: the
// catalogue's config.txt is the catalogue; by extension a picture (.jpg,
// .jpeg, .jpe, .bmp, .png, .gif), a track (.mp3, .wav, .ogg, .oga, .flac,
// .opus) or a text (.txt, .rtf); without a known extension by the tour's
// folder it lies in (Images\, FULL\, TEXT\); else other. Without a file the message decides:
// one about the audio device is audio, one about the catalogue catalogue, one
// about a picture picture; else other.
ErrorKind ErrorKindOf(const QString &file, const QString &message);

// A label's value as the text format writes it between its quotes: UTF-8,
// with backslash, double quote and line feed escaped.
QByteArray PrometheusLabelValue(const QString &value);

// What the tour's info metric says of the tour that plays.
struct TourInfo
{
    QString title; // the catalogue's Name=
    QString version; // empty: not known
    QString language; // empty: not known
};

// A visitor's use of one stop.
struct StopUse
{
    quint64 starts = 0;
    // Played to the end of its track.
    quint64 completions = 0;
    // Time its track played, pauses excluded.
    qint64 listenedMs = 0;
};

// Everything the text says, as plain values.
struct KioskMetricsData
{
    QDateTime startTime;
    KioskState state = KioskState::Waiting;
    qint32 currentStop = 0; // from 1; 0: none
    TourInfo tour;
    // The stops of the tour that plays now.
    qint32 tourStops = 0;
    qint32 openErrorBoxes = 0;
    std::array<quint64, kErrorKinds.size()> errors {};
    quint64 tourUpdatesApplied = 0;
    quint64 tourUpdatesRefused = 0;
    quint64 mapOpens = 0;
    // Stop i + 1's use at index i; every stop of the tour has its entry.
    std::vector<StopUse> stops;
};

// The metrics as the textfile collector reads them (# HELP, # TYPE, the
// samples; no time stamps, which the collector refuses), with `heartbeat` as
// the time they were written.
QByteArray PrometheusText(const KioskMetricsData &data, const QDateTime &heartbeat);

// Gathers the player's events into the metrics. Times of the events come
// from the caller's steady clock (Clock::nowMs), so that listening time is
// measured on the same scale as the presentation's.
class KioskMetrics
{
public:
    void setStartTime(const QDateTime &startTime) { m_data.startTime = startTime; }
    void setTourInfo(const TourInfo &tour);
    // The tour's number of stops: their series are written from now on, at 0
    // until used, and stay when a later tour has fewer. A stop beyond it that
    // is used anyway is added.
    void setStopCount(qint32 count);

    // The playback's state and current stop (from 1; 0: none) at `nowMs`.
    // While the state is Playing the current stop's listening time grows.
    void setPlayback(KioskState state, qint32 currentStop, qint64 nowMs);
    // Stop `stop` (from 1) has started.
    void stopStarted(qint32 stop);
    // Stop `stop` has ended: its track played to its end, or not (another
    // stop was asked for, the kiosk started over). Only a stop played to its
    // end is counted.
    void stopEnded(qint32 stop, bool playedToEnd);
    // Listening time measured elsewhere, added to stop `stop`.
    void addListenedMs(qint32 stop, qint64 ms);
    void mapOpened() { ++m_data.mapOpens; }
    // An error shown, about `file` (empty: none known).
    void errorShown(const QString &file, const QString &message);
    void setOpenErrorBoxes(qint32 count) { m_data.openErrorBoxes = count; }
    void tourUpdateApplied() { ++m_data.tourUpdatesApplied; }
    void tourUpdateRefused() { ++m_data.tourUpdatesRefused; }

    // The values at `nowMs`, the listening of a stop still playing included.
    KioskMetricsData data(qint64 nowMs) const;
    // PrometheusText(data(nowMs), heartbeat), without copying the stops.
    QByteArray text(const QDateTime &heartbeat, qint64 nowMs) const;
    // Grows by one at every change of the state, the current stop or the
    // tour: the changes a write must not wait for.
    quint64 stateChanges() const { return m_stateChanges; }
    KioskState state() const { return m_data.state; }

private:
    StopUse *use(qint32 stop);

    KioskMetricsData m_data;
    // While Playing: when the current stop's listening time last grew.
    qint64 m_playingSinceMs = 0;
    quint64 m_stateChanges = 0;
};
