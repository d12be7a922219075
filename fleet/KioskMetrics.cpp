/*
 * Gathers the player's events into one set of values and renders them as Prometheus text. Counters
 * of a stop go through use(), which adds missing entries. Listening time is summed in intervals:
 * setPlayback() books the time since m_playingSinceMs on the stop that was current and opens the
 * next interval, while data() and text() add the still open interval to their result without
 * storing it. PrometheusText() and text() share render(), so both write the same format.
 */
#include "fleet/KioskMetrics.h"

#include <QStringView>

namespace {

bool endsWithAny(QStringView name, std::initializer_list<const char *> extensions)
{
    for (const char *extension : extensions) {
        if (name.endsWith(QLatin1String(extension), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Seconds with three decimals, as the text format reads a float.
void appendSeconds(QByteArray &out, qint64 ms)
{
    // The sign goes first because / and % truncate toward zero: -1500 would leave a rest of -500
    // and characters below '0'. This way it becomes "-1.500", and -500 keeps its minus as
    // "-0.500".
    if (ms < 0) {
        out += '-';
        ms = -ms;
    }
    out += QByteArray::number(ms / 1000);
    // Digit by digit, so that leading zeros stay: 5042 ms has the rest 42, written 0, 4, 2 as
    // "5.042", where the plain number would give "5.42".
    const int rest = int(ms % 1000);
    out += '.';
    out += char('0' + rest / 100);
    out += char('0' + rest / 10 % 10);
    out += char('0' + rest % 10);
}

// `name` must be the one the samples after it use, and `help` is written unescaped, so it must
// hold no line feed or backslash.
void appendHeader(QByteArray &out, const char *name, const char *type, const char *help)
{
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

// Unsigned: a caller with a signed value raises it to 0 first, or -1 would be written as
// 18446744073709551615.
void appendSample(QByteArray &out, const char *name, quint64 value)
{
    out += name;
    out += ' ';
    out += QByteArray::number(value);
    out += '\n';
}

// `labelValue` goes between the quotes as it is. That suits fixed names and digits; free text has
// to pass PrometheusLabelValue() first.
void appendLabelled(QByteArray &out, const char *name, const char *label, const QByteArray &labelValue,
                    const QByteArray &value)
{
    out += name;
    out += '{';
    out += label;
    out += "=\"";
    out += labelValue;
    out += "\"} ";
    out += value;
    out += '\n';
}

// The stops' use; the stop at `runningIndex` has `runningMs` more listening
// than its record says (it plays now).
QByteArray render(const KioskMetricsData &d, const QDateTime &heartbeat, qsizetype runningIndex,
                  qint64 runningMs)
{
    QByteArray out;
    // Only a size hint to save reallocations: 100 stops reserve 3000 + 19000 = 22000 bytes, and a
    // longer text still grows.
    out.reserve(3000 + qsizetype(d.stops.size()) * 190);

    appendHeader(
        out, "sonavia_kiosk_heartbeat_timestamp_seconds", "gauge",
        "When the player last wrote these metrics, in seconds since the epoch. It is rewritten every "
        "5 s; an older one means the player no longer runs its event loop.");
    out += "sonavia_kiosk_heartbeat_timestamp_seconds ";
    appendSeconds(out, heartbeat.toMSecsSinceEpoch());
    out += '\n';

    appendHeader(out, "sonavia_kiosk_start_time_seconds", "gauge",
                 "When the player started, in seconds since the epoch.");
    out += "sonavia_kiosk_start_time_seconds ";
    // An unset start time is written as 0.000, so the series exists all the same.
    appendSeconds(out, d.startTime.isValid() ? d.startTime.toMSecsSinceEpoch() : 0);
    out += '\n';

    appendHeader(out, "sonavia_kiosk_state", "gauge",
                 "The player's playback state: 1 for the state it is in, 0 for the others (waiting is the "
                 "start-up state).");
    // One sample for each state, so that the state just left drops to 0 instead of keeping its
    // last 1.
    for (const KioskState state : kKioskStates) {
        appendLabelled(out, "sonavia_kiosk_state", "state", KioskStateName(state),
                       state == d.state ? "1" : "0");
    }

    appendHeader(out, "sonavia_kiosk_current_stop", "gauge",
                 "The number of the current stop, from 1; 0 when there is none.");
    appendSample(out, "sonavia_kiosk_current_stop", quint64(qMax(0, d.currentStop)));

    appendHeader(
        out, "sonavia_kiosk_tour_info", "gauge",
        "The tour the player plays: its title from the catalogue, its version and language (empty when "
        "not known). Always 1.");
    out += "sonavia_kiosk_tour_info{title=\"";
    out += PrometheusLabelValue(d.tour.title);
    out += "\",version=\"";
    out += PrometheusLabelValue(d.tour.version);
    out += "\",language=\"";
    out += PrometheusLabelValue(d.tour.language);
    out += "\"} 1\n";

    appendHeader(out, "sonavia_kiosk_tour_stops", "gauge", "The number of stops of the tour.");
    // May be less than the number of entries in d.stops, which does not shrink with the tour; the
    // loops over the stops below therefore go by d.stops.
    appendSample(out, "sonavia_kiosk_tour_stops", quint64(d.tourStops));

    appendHeader(out, "sonavia_kiosk_errors_total", "counter",
                 "Errors the player showed since it started, by what they were about (picture, audio, text, "
                 "catalogue, other); the same failure of the same file within one stop counts once.");
    for (const ErrorKind kind : kErrorKinds) {
        // Indexed by the enumerator's value, while the array is sized by kErrorKinds: a new kind
        // must be added to both, without gaps.
        appendLabelled(out, "sonavia_kiosk_errors_total", "kind", ErrorKindName(kind),
                       QByteArray::number(d.errors[size_t(kind)]));
    }

    appendHeader(out, "sonavia_kiosk_open_error_boxes", "gauge", "Error boxes on the screen now.");
    appendSample(out, "sonavia_kiosk_open_error_boxes", quint64(qMax(0, d.openErrorBoxes)));

    appendHeader(out, "sonavia_kiosk_tour_updates_applied_total", "counter",
                 "Tour updates the player took into use since it started.");
    appendSample(out, "sonavia_kiosk_tour_updates_applied_total", d.tourUpdatesApplied);
    appendHeader(out, "sonavia_kiosk_tour_updates_refused_total", "counter",
                 "Tour updates the player refused since it started (it plays the tour it had).");
    appendSample(out, "sonavia_kiosk_tour_updates_refused_total", d.tourUpdatesRefused);

    appendHeader(out, "sonavia_kiosk_map_opens_total", "counter", "Times a visitor opened the map.");
    appendSample(out, "sonavia_kiosk_map_opens_total", d.mapOpens);

    // The stop numbers are written once and used three times.
    std::vector<QByteArray> numbers;
    numbers.reserve(d.stops.size());
    for (size_t i = 0; i < d.stops.size(); ++i)
        numbers.push_back(QByteArray::number(qulonglong(i + 1)));

    // The format wants all samples of a metric together under its header, hence three loops over
    // the stops rather than one that writes three lines for each.
    appendHeader(out, "sonavia_kiosk_stop_starts_total", "counter",
                 "Times a stop started, by the stop's number.");
    for (size_t i = 0; i < d.stops.size(); ++i) {
        appendLabelled(out, "sonavia_kiosk_stop_starts_total", "stop", numbers[i],
                       QByteArray::number(d.stops[i].starts));
    }
    appendHeader(out, "sonavia_kiosk_stop_completions_total", "counter",
                 "Times a stop's track played to its end, by the stop's number.");
    for (size_t i = 0; i < d.stops.size(); ++i) {
        appendLabelled(out, "sonavia_kiosk_stop_completions_total", "stop", numbers[i],
                       QByteArray::number(d.stops[i].completions));
    }
    appendHeader(out, "sonavia_kiosk_stop_listened_seconds_total", "counter",
                 "Seconds a stop's track played, pauses excluded, by the stop's number.");
    for (size_t i = 0; i < d.stops.size(); ++i) {
        out += "sonavia_kiosk_stop_listened_seconds_total{stop=\"";
        out += numbers[i];
        out += "\"} ";
        // The open interval is added to the output only. A `runningIndex` of -1 matches no stop;
        // the cast keeps that comparison signed.
        appendSeconds(out, d.stops[i].listenedMs + (qsizetype(i) == runningIndex ? runningMs : 0));
        out += '\n';
    }
    return out;
}

} // namespace

const char *KioskStateName(KioskState state)
{
    switch (state) {
    case KioskState::Waiting:
        return "waiting";
    case KioskState::Playing:
        return "playing";
    case KioskState::Paused:
        return "paused";
    case KioskState::Stopped:
        return "stopped";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so that a
    // compiler can warn when a new state lacks its name.
    return "waiting";
}

KioskState KioskStateNamed(const QString &name)
{
    // Searches the names KioskStateName() gives, so the two directions cannot drift apart. The
    // match is exact: "Playing" with a capital gives Waiting.
    for (const KioskState state : kKioskStates) {
        if (name == QLatin1String(KioskStateName(state)))
            return state;
    }
    return KioskState::Waiting;
}

const char *ErrorKindName(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Picture:
        return "picture";
    case ErrorKind::Audio:
        return "audio";
    case ErrorKind::Text:
        return "text";
    case ErrorKind::Catalogue:
        return "catalogue";
    case ErrorKind::Other:
        return "other";
    }
    return "other";
}

ErrorKind ErrorKindOf(const QString &file, const QString &message)
{
    if (!file.isEmpty()) {
        QStringView name(file);
        // Either separator counts, whichever comes last. Without one both searches give -1, and
        // mid(0) is the whole name.
        const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('\\')), name.lastIndexOf(QLatin1Char('/')));
        const QStringView base = name.mid(slash + 1);
        // The tour's top folder the file lies in ("Images" of Images\detail\x).
        qsizetype top = name.indexOf(QLatin1Char('\\'));
        const qsizetype topSlash = name.indexOf(QLatin1Char('/'));
        if (topSlash >= 0 && (top < 0 || topSlash < top))
            top = topSlash;
        // Empty without a separator and also for a name that begins with one: "/srv/FULL/x" has
        // its first at 0, so no folder decides its kind.
        const QStringView folder = top > 0 ? name.left(top) : QStringView();
        // Must come before the extensions, or .txt would make the catalogue a text. Only the
        // tour's top level counts: TEXT\config.txt is a text.
        if (slash < 0 && base.compare(QLatin1String("config.txt"), Qt::CaseInsensitive) == 0)
            return ErrorKind::Catalogue;
        if (endsWithAny(base, { ".jpg", ".jpeg", ".jpe", ".bmp", ".png", ".gif" }))
            return ErrorKind::Picture;
        if (endsWithAny(base, { ".mp3", ".wav", ".ogg", ".oga", ".flac", ".opus" }))
            return ErrorKind::Audio;
        if (endsWithAny(base, { ".txt", ".rtf" }))
            return ErrorKind::Text;
        // The folder matters only once the extension said nothing: FULL\03.jpg is a picture,
        // FULL\03 is audio.
        if (folder.compare(QLatin1String("Images"), Qt::CaseInsensitive) == 0)
            return ErrorKind::Picture;
        if (folder.compare(QLatin1String("FULL"), Qt::CaseInsensitive) == 0)
            return ErrorKind::Audio;
        if (folder.compare(QLatin1String("TEXT"), Qt::CaseInsensitive) == 0)
            return ErrorKind::Text;
        return ErrorKind::Other;
    }
    // The first match wins, so a message that names both the audio device and a picture counts as
    // audio. The tests look for English words; a message without them is Other.
    if (message.contains(QLatin1String("audio device"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("sound device"), Qt::CaseInsensitive))
        return ErrorKind::Audio;
    if (message.contains(QLatin1String("catalogue"), Qt::CaseInsensitive)
        || message.contains(QLatin1String("config.txt"), Qt::CaseInsensitive))
        return ErrorKind::Catalogue;
    if (message.contains(QLatin1String("picture"), Qt::CaseInsensitive))
        return ErrorKind::Picture;
    return ErrorKind::Other;
}

QByteArray PrometheusLabelValue(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    // Going byte by byte is enough: in UTF-8 the bytes of a multi-byte character are all 0x80 or
    // above, so none can look like one of the three escaped characters.
    for (const char c : utf8) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray PrometheusText(const KioskMetricsData &data, const QDateTime &heartbeat)
{
    return render(data, heartbeat, -1, 0);
}

void KioskMetrics::setTourInfo(const TourInfo &tour)
{
    // The same tour again is no change, so it does not bring a write forward.
    if (tour.title == m_data.tour.title && tour.version == m_data.tour.version
        && tour.language == m_data.tour.language)
        return;
    m_data.tour = tour;
    ++m_stateChanges;
}

void KioskMetrics::setStopCount(qint32 count)
{
    count = qMax(0, count);
    if (count == m_data.tourStops)
        return;
    m_data.tourStops = count;
    // Grows only: after a tour of 12 stops, one of 8 sets tourStops to 8 but keeps 12 entries, so
    // the counters of stops 9 to 12 do not vanish.
    if (size_t(count) > m_data.stops.size())
        m_data.stops.resize(size_t(count));
    ++m_stateChanges;
}

// Turns a stop number into its entry; null for 0 or less. The pointer leads into the vector and is
// void once that grows, so use it at once and do not keep it.
StopUse *KioskMetrics::use(qint32 stop)
{
    if (stop <= 0)
        return nullptr;
    // Stop 14 with 12 entries adds 13 and 14, both at zero.
    if (size_t(stop) > m_data.stops.size())
        m_data.stops.resize(size_t(stop));
    return &m_data.stops[size_t(stop - 1)];
}

void KioskMetrics::setPlayback(KioskState state, qint32 currentStop, qint64 nowMs)
{
    currentStop = qMax(0, currentStop);
    // Must run before the state and stop are overwritten, since the time belongs to the old ones.
    // Playing stop 3 from 1000 and pausing at 4000 gives stop 3 3000 ms; resuming at 9000 adds
    // nothing, because the old state is Paused.
    if (m_data.state == KioskState::Playing) {
        if (StopUse *u = use(m_data.currentStop))
            u->listenedMs += qMax<qint64>(0, nowMs - m_playingSinceMs);
    }
    // Moved on even when nothing changed: a repeated Playing has just booked its time, which would
    // otherwise be counted twice.
    m_playingSinceMs = nowMs;
    if (state != m_data.state || currentStop != m_data.currentStop)
        ++m_stateChanges;
    m_data.state = state;
    m_data.currentStop = currentStop;
    // Called only to make the entry exist: data() indexes the current stop without checking the
    // size.
    use(currentStop);
}

void KioskMetrics::stopStarted(qint32 stop)
{
    if (StopUse *u = use(stop))
        ++u->starts;
}

void KioskMetrics::stopEnded(qint32 stop, bool playedToEnd)
{
    // Looked up before `playedToEnd` is tested, so an abandoned stop gets its entry too.
    StopUse *u = use(stop);
    if (u && playedToEnd)
        ++u->completions;
}

void KioskMetrics::addListenedMs(qint32 stop, qint64 ms)
{
    // A negative time counts as 0, so the counter cannot go down.
    if (StopUse *u = use(stop))
        u->listenedMs += qMax<qint64>(0, ms);
}

void KioskMetrics::errorShown(const QString &file, const QString &message)
{
    ++m_data.errors[size_t(ErrorKindOf(file, message))];
}

KioskMetricsData KioskMetrics::data(qint64 nowMs) const
{
    KioskMetricsData d = m_data;
    // Changes the copy only, so calling it repeatedly does not count the time twice. setPlayback()
    // made sure that the entry exists.
    if (d.state == KioskState::Playing && d.currentStop > 0)
        d.stops[size_t(d.currentStop - 1)].listenedMs += qMax<qint64>(0, nowMs - m_playingSinceMs);
    return d;
}

QByteArray KioskMetrics::text(const QDateTime &heartbeat, qint64 nowMs) const
{
    // The same open interval as in data(), handed to render() as an index and a time. Stop numbers
    // start at 1, so stop 3 is index 2.
    const bool running = m_data.state == KioskState::Playing && m_data.currentStop > 0;
    return render(m_data, heartbeat, running ? m_data.currentStop - 1 : -1,
                  running ? qMax<qint64>(0, nowMs - m_playingSinceMs) : 0);
}
