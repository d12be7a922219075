/*
 * Checks the tour in the current folder and returns the facts about each stop together with the
 * sorted findings. checkCurrentFolder() has the player's own code read the catalogue, turns each
 * named file into a job, and runs the jobs in a thread pool while its own thread lays out the
 * texts. It then merges the outcomes in job order and runs the checks that need several facts at
 * once: timeText() needs line counts and track lengths, checkSlides() needs the lengths, and
 * checkMap() needs the map's size. The pool's tasks write only their own outcome and the shared
 * progress count, so findings and widgets stay with the calling thread.
 */
#include "checker/TourCheck.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "catalogue/TourReport.h"
#include "checker/CatalogueChecks.h"
#include "checker/ContentSniff.h"
#include "checker/FileChecks.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/text/StrToInt.h"
#include "ui/controls/RichTextView.h"
#include "ui/rules/Appearance.h"
#include "ui/rules/Layout.h"
#include "ui/rules/PictureFit.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QMutex>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

using Role = FileJob::Role;

QString quoted(const QString &text)
{
    return QStringLiteral("\u201c") + text + QStringLiteral("\u201d");
}

QString seconds(qint64 ms)
{
    // One decimal place: 1234 ms gives "1.2 s".
    return QStringLiteral("%1 s").arg(double(ms) / 1000, 0, 'f', 1);
}

QString screenName(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Takes a line index counted from 0 and stores it counted from 1, so a line taken from a finished
// finding must not be passed in again. Index 11 is stored as 12, while -1 stays -1. Callers that
// pass headerLine + 1 mean the line below the header.
Finding make(Severity severity, const QString &code, qint32 stop, const QString &file, qint32 line,
             const QString &message)
{
    Finding f;
    f.severity = severity;
    f.code = code;
    f.stop = stop;
    f.file = file;
    f.line = line >= 0 ? line + 1 : -1; // shown as an editor numbers lines
    f.message = message;
    return f;
}

// Restores the error report in use when the check ends, however it ends.
class ReportRecorder
{
public:
    // The report in use is remembered before the recorder replaces it. While this object lives,
    // errors reported by the player's code go to the recorder.
    ReportRecorder() : m_previous(&ErrorReport::current()) { ErrorReport::setCurrent(&m_recorder); }
    // The body of a destructor runs before the members are destroyed, so the current report does
    // not point at a recorder that is gone.
    ~ReportRecorder() { ErrorReport::setCurrent(m_previous); }
    ReportRecorder(const ReportRecorder &) = delete;
    ReportRecorder &operator=(const ReportRecorder &) = delete;

private:
    RecordingReport m_recorder;
    ErrorReport *m_previous;
};

// Brings two texts to one form so that they can be compared for content: all line ends become \n,
// and byte-order marks and white space at both ends go.
QString normalisedText(QString text)
{
    // The pair has to go before the single \r, or each Windows line end would turn into two line
    // breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    text.remove(QChar(0xFEFF));
    return text.trimmed();
}

// U+FFFD is what a Unicode decoder puts in place of bytes it cannot read. Control characters other
// than line feed and tab count too, as they have no business in a text for visitors.
bool hasUndecodable(const QString &text)
{
    for (const QChar c : text) {
        if (c == QChar(0xFFFD) || (c.unicode() < 0x20 && c != u'\n' && c != u'\t'))
            return true;
    }
    return false;
}

// The text view of one target screen, set up as the main window's sMemo1.
struct TextViewOnScreen
{
    QSize screen;
    std::unique_ptr<RichTextView> view;
};

// The text as each screen's view lays it out, and what the view shows of its
// bytes; runs while the pool still checks other files.
void layOutText(StopFacts &stop, const FileOutcome &outcome, std::vector<TextViewOnScreen> &views,
                QList<Finding> &findings)
{
    using ContentSniff::TextEncoding;
    // Runs on the GUI thread, as it works with widgets. The encoding is judged from the bytes that
    // the file check has already read, while the views load the file again by name, just as the
    // player does.
    const TextEncoding encoding = ContentSniff::textEncoding(outcome.bytes);
    stop.textKind = encoding == TextEncoding::Rtf
        ? QStringLiteral("RTF")
        : QStringLiteral("plain text, %1").arg(ContentSniff::textEncodingName(encoding));

    QString shown;
    // Counts the screens with no lines, but the finding is given once for the stop however many
    // there are.
    qint32 emptyOn = 0;
    for (size_t s = 0; s < views.size(); ++s) {
        RichTextView &view = *views[s].view;
        // views[s] and stop.screens[s] mean the same screen because both lists were filled from
        // options.screens in the same order.
        ScreenFacts &facts = stop.screens[qsizetype(s)];
        try {
            view.loadFromFile(stop.text);
            view.finishLoading(); // a long text is otherwise laid out between events
        } catch (const Error &) {
            return; // the file went away meanwhile; its finding came from the file check
        }
        facts.displayLines = view.displayLineCount();
        const int spacing = QFontMetrics(view.font()).lineSpacing();
        // Only whole lines count: a height of 480 with a spacing of 19 gives 25. A spacing of 0
        // would divide by zero, hence the test.
        facts.visibleLines = spacing > 0 ? view.viewport()->height() / spacing : 0;
        if (facts.displayLines == 0)
            ++emptyOn;
        // Screens differ in where lines wrap, not in the characters, so the first view's text
        // stands for all of them.
        if (s == 0)
            shown = view.toPlainText();
    }

    if (emptyOn > 0) {
        findings.append(
            make(Severity::Warning, QStringLiteral("text-empty"), stop.number, stop.text, -1,
                 QStringLiteral("The stop's text shows no lines, so the text panel stays empty and nothing "
                                "scrolls; write the text into %1.")
                     .arg(stop.text)));
    }

    // Text read in the wrong encoding is often full of control characters as well; this flag keeps
    // one fault from being reported twice.
    bool encodingWarned = false;
    if (encoding == TextEncoding::Rtf) {
        QStringList skipped;
        // These are plain searches for RTF control words in the raw bytes; the text is not parsed
        // for them.
        if (outcome.bytes.contains("\\pict"))
            skipped.append(QStringLiteral("pictures"));
        if (outcome.bytes.contains("\\object"))
            skipped.append(QStringLiteral("embedded objects"));
        if (outcome.bytes.contains("\\trowd"))
            skipped.append(QStringLiteral("tables (shown as plain paragraphs)"));
        // Each RTF group opens and closes with a brace, so groups still open at the end show that
        // the end is missing.
        if (const int open = ContentSniff::openRtfGroups(outcome.bytes); open > 0) {
            findings.append(
                make(Severity::Warning, QStringLiteral("rtf-truncated"), stop.number, stop.text, -1,
                     QStringLiteral("The RTF text ends with %1 of its groups still open, so the file was cut "
                                    "short or not saved whole; the player shows only the text up to where "
                                    "the file ends. Save the text again from the word processor.")
                         .arg(open)));
        }
        if (!skipped.isEmpty()) {
            findings.append(
                make(Severity::Note, QStringLiteral("rtf-unsupported"), stop.number, stop.text, -1,
                     QStringLiteral("The RTF text holds %1, which the player does not show; put pictures "
                                    "in slides and keep the text plain.")
                         .arg(skipped.join(QStringLiteral(", ")))));
        }
    } else if (encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom
               || encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be
               || encoding == TextEncoding::Utf8Bom) {
        // Ask the player's view what it shows and compare with what the bytes say.
        const bool right = normalisedText(shown) == normalisedText(ContentSniff::trueText(outcome.bytes));
        // Notepad's "Unicode" is UTF-16 with the mark.
        const bool utf16 = encoding == TextEncoding::Utf16LeBom || encoding == TextEncoding::Utf16BeBom;
        // The severity follows what the view really showed, not a fixed list of encodings, so it
        // stays true when the view learns to read another one.
        if (right) {
            findings.append(
                make(Severity::Note, QStringLiteral("text-encoding"), stop.number, stop.text, -1,
                     QStringLiteral("The text is saved as %1; the player shows it correctly, but older "
                                    "players do not, so UTF-8 without a byte-order mark or Windows-1251 "
                                    "is safer.")
                         .arg(ContentSniff::textEncodingName(encoding))));
        } else {
            encodingWarned = true;
            findings.append(
                make(Severity::Warning, QStringLiteral("text-encoding"), stop.number, stop.text, -1,
                     QStringLiteral("The text is saved as %1%2, which the player reads as 8-bit text, so "
                                    "the visitor sees garbage; save it as UTF-8 or as Windows-1251 "
                                    "(\u201cANSI\u201d).")
                         .arg(ContentSniff::textEncodingName(encoding),
                              utf16 ? QStringLiteral(" (Notepad's \u201cUnicode\u201d)") : QString())));
        }
    }
    if (!encodingWarned && hasUndecodable(shown)) {
        findings.append(
            make(Severity::Warning, QStringLiteral("text-undecodable"), stop.number, stop.text, -1,
                 QStringLiteral("Some bytes of the text decode to nothing readable (the player shows "
                                "\u201c\uFFFD\u201d or control characters); retype them or save the file as "
                                "UTF-8.")));
    }
}

// The text timer's step on each screen, once the track's length is known.
void timeText(StopFacts &stop, QList<Finding> &findings)
{
    // A negative length means that it is not known; the steps are then left as they are.
    if (stop.lengthMs < 0)
        return;
    bool reported = false;
    for (ScreenFacts &facts : stop.screens) {
        // Skips screens where the text has no lines, which would otherwise divide by zero below.
        if (facts.displayLines <= 0)
            continue;
        // Whole milliseconds: a track of 180000 ms with 45 display lines gives 4000 ms a line,
        // while 30 ms with 40 lines gives 0 and the text stands still.
        facts.scrollStepMs = stop.lengthMs / facts.displayLines;
        // Only the first screen with a step of 0 is reported, but the loop goes on so that every
        // screen with lines gets its step.
        if (facts.scrollStepMs == 0 && !reported) {
            reported = true;
            findings.append(
                make(Severity::Warning, QStringLiteral("text-no-scroll"), stop.number, stop.text, -1,
                     QStringLiteral("On a %1 screen the text has %2 display lines for a track of %3 ms, "
                                    "so the text timer's step is 0 and the text does not scroll; "
                                    "shorten the text or lengthen the track.")
                         .arg(screenName(facts.screen))
                         .arg(facts.displayLines)
                         .arg(stop.lengthMs)));
        }
    }
}

// Handles a track that could be opened but does not hold MPEG audio. It opens the file with the
// player's own audio class and judges by the length that comes back whether the content was
// understood.
void checkOtherAudio(StopFacts &stop, const FileOutcome &outcome, std::unique_ptr<SdlMediaPlayer> &player,
                     QList<Finding> &findings)
{
    using ContentSniff::AudioFormat;
    // Made when the first such track turns up and then used again for later stops. "dummy" is the
    // name of SDL's audio driver that makes no sound.
    if (!player)
        player = std::make_unique<SdlMediaPlayer>(QByteArrayLiteral("dummy"));
    const QString holds = ContentSniff::audioFormatName(outcome.audioFormat);
    // These are the formats whose name can be given with certainty in the finding; for the rest
    // the content stays unidentified, which also changes the code used when opening fails.
    const bool known = outcome.audioFormat == AudioFormat::Wav || outcome.audioFormat == AudioFormat::Ogg
        || outcome.audioFormat == AudioFormat::Flac;
    player->FileName = stop.audio;
    try {
        player->Open();
    } catch (const Error &e) {
        findings.append(make(
            Severity::Error,
            known ? QStringLiteral("audio-content-mismatch") : QStringLiteral("audio-unplayable"),
            stop.number, stop.audio, -1,
            QStringLiteral("%1 holds %2, not MPEG audio, and the player cannot play it (%3): %4. "
                           "Convert it to MP3.")
                .arg(stop.audio, holds, quoted(e.message()), FileChecks::failureConsequence(Role::Audio))));
        // stop.lengthMs is left untouched here, as no length was measured.
        return;
    }
    stop.lengthMs = player->Length();
    if (!known)
        return; // the player plays it; nothing tells what it should be
    const qint64 stated = outcome.statedLengthMs;
    // The allowed difference is 300 ms or 2 percent, whichever is larger: 300 ms for a track of 10
    // s, 1200 ms for one of 60 s. Data decoded as the wrong format would hardly come out at the
    // stated length. A negative `stated` means the file gave none, and the track then counts as
    // not understood.
    const bool right = stated >= 0 && qAbs(stop.lengthMs - stated) <= qMax<qint64>(300, stated / 50);
    if (right) {
        findings.append(
            make(Severity::Warning, QStringLiteral("audio-content-mismatch"), stop.number, stop.audio, -1,
                 QStringLiteral("%1 holds %2 data under an .mp3 name; the player tells it by its content "
                                "and plays it, but other players will not. Convert it to MP3.")
                     .arg(stop.audio, holds)));
    } else {
        findings.append(
            make(Severity::Error, QStringLiteral("audio-content-mismatch"), stop.number, stop.audio, -1,
                 QStringLiteral("%1 holds %2 data, but the player decodes .mp3 files as MPEG audio: it plays "
                                "noise or silence for %3%4. Convert it to MP3.")
                     .arg(stop.audio, holds, seconds(stop.lengthMs),
                          stated >= 0 ? QStringLiteral(" instead of %1").arg(seconds(stated)) : QString())));
    }
}

// Checks the slide lines in catalogue order and fills in each slide's timeMs, which the report's
// timeline draws from. The track's length has to be set before this runs, or the check against the
// end of the track is passed over.
void checkSlides(StopFacts &stop, const ekskursija &record, QList<Finding> &findings)
{
    if (record.slideFiles.isEmpty()) {
        findings.append(
            make(Severity::Note, QStringLiteral("stop-no-slides"), stop.number, QString(), stop.headerLine,
                 QStringLiteral("The stop has no slide lines, so only its picture is shown and the caption "
                                "keeps the stop's name.")));
        return;
    }
    // -1 means that no earlier slide had a readable time, so the first one is compared with
    // nothing.
    qint32 previousMs = -1;
    for (qsizetype j = 0; j < stop.slides.size(); ++j) {
        SlideFacts &slide = stop.slides[j];
        const QString &line = configLines.lines().value(slide.line);
        const qsizetype space = line.indexOf(u' ');
        const QString rest = space < 0 ? line : line.mid(space + 1);
        // After the first space there must be five characters of time, a space and at least one of
        // caption, hence the minimum of 7. For "03.jpg 01:20 Caption." the rest is "01:20
        // Caption.", with its space at index 5. A doubled space shows up as a rest that begins
        // with one. The size is tested before at(5), which needs that character to exist.
        if (space < 0 || rest.startsWith(u' ') || rest.size() < 7 || rest.at(5) != u' ') {
            findings.append(
                make(Severity::Warning, QStringLiteral("slide-line-malformed"), stop.number, slide.path,
                     slide.line,
                     QStringLiteral("The slide line %1 is not \u201cfile mm:ss caption\u201d with one space "
                                    "between the parts, so the player reads the file %2, the time %3 and "
                                    "the caption %4; write it as \u201cpicture.jpg 01:20 Caption.\u201d.")
                         .arg(quoted(line), quoted(slide.file), quoted(slide.time), quoted(slide.caption))));
        }
        try {
            // StrToInt() throws when the two characters are not a number, which leads to the catch
            // below. "01:20" gives 1 and 20, and so 80000 ms.
            const qint64 minutes = StrToInt(slide.time.mid(0, 2));
            const qint64 secs = StrToInt(slide.time.mid(3, 2));
            slide.timeMs = qint32((minutes * 60 + secs) * 1000);
            // Such a time still counts: "01:75" is 135000 ms, and the finding suggests "02:15"
            // instead.
            if (secs > 59) {
                findings.append(make(
                    Severity::Note, QStringLiteral("slide-time-seconds"), stop.number, slide.path, slide.line,
                    QStringLiteral("The slide time %1 has more than 59 seconds; the player counts it "
                                   "as %2 (%3), so write it as %2.")
                        .arg(quoted(slide.time),
                             QStringLiteral("%1:%2")
                                 .arg(slide.timeMs / 60000, 2, 10, QLatin1Char('0'))
                                 .arg(slide.timeMs / 1000 % 60, 2, 10, QLatin1Char('0')),
                             seconds(slide.timeMs))));
            }
        } catch (const Error &e) {
            // The message depends on the position because the first slide's time is needed when
            // the stop starts, and a later one's only once the slide before it is up.
            findings.append(make(
                Severity::Error, QStringLiteral("slide-time-malformed"), stop.number, slide.path, slide.line,
                QStringLiteral("The slide time %1 is not mm:ss, so the player shows %2 %3 and no "
                               "later slide of the stop follows on time; write two digits, a colon and "
                               "two digits.")
                    .arg(quoted(slide.time), quoted(ErrorReport::completed(e.message())),
                         j == 0 ? QStringLiteral("when the stop starts")
                                : QStringLiteral("after the slide before it"))));
            // A slide without a readable time takes no part in the order: previousMs keeps the
            // value of the last readable one.
            continue;
        }
        if (previousMs >= 0 && slide.timeMs == previousMs) {
            findings.append(make(
                Severity::Warning, QStringLiteral("slide-time-equal"), stop.number, slide.path, slide.line,
                QStringLiteral("This slide has the same time %1 as the slide before it, so the player "
                               "shows both at once and the one before is never seen; give it a later "
                               "time.")
                    .arg(quoted(slide.time))));
        } else if (previousMs >= 0 && slide.timeMs < previousMs) {
            findings.append(
                make(Severity::Warning, QStringLiteral("slide-time-out-of-order"), stop.number, slide.path,
                     slide.line,
                     QStringLiteral("This slide's time %1 is earlier than the slide before it, so the player "
                                    "shows it at once after that one, which is then never seen; put the "
                                    "slide lines in time order.")
                         .arg(quoted(slide.time))));
        }
        // Tested apart from the order of the slides, so one slide can get both findings. A time
        // equal to the length counts as too late.
        if (stop.lengthMs >= 0 && slide.timeMs >= stop.lengthMs) {
            findings.append(
                make(Severity::Warning, QStringLiteral("slide-after-track-end"), stop.number, slide.path,
                     slide.line,
                     QStringLiteral("This slide is due at %1, but the track is only %2 long, so the next "
                                    "stop starts first and the slide is never shown; give it a time inside "
                                    "the track.")
                         .arg(quoted(slide.time), seconds(stop.lengthMs))));
        }
        // Keeps the latest time so far, not the last one. With 10, 30, 20 and 25 seconds both 20
        // and 25 are reported, since both are already past when the slide at 30 comes up.
        previousMs = qMax(previousMs, slide.timeMs);
    }
}

// The visible part of a hotspot's square (centre +-19 pixels) on a map of `length`.
qint32 visibleSpan(qint32 centre, qint32 length)
{
    // Pixels run from 0 to length - 1. On a map 800 wide a centre at 400 shows 39 pixels, one at
    // 10 shows 30 (0 to 29), and one at 830 shows none because its square begins at 811. The
    // 64-bit sums keep extreme coordinates from wrapping round.
    const qint64 from = qMax<qint64>(qint64(centre) - 19, 0);
    const qint64 to = qMin<qint64>(qint64(centre) + 19, qint64(length) - 1);
    return to < from ? 0 : qint32(to - from + 1);
}

// Checks the map against the target screens and the hotspots against the map and each other. It
// needs mapSize, so it runs after the outcomes are merged; without a size there is nothing to
// measure and it returns.
void checkMap(TourCheckResult &result)
{
    const QSize map = result.mapSize;
    if (map.isEmpty())
        return;
    QStringList smaller;
    for (const QSize &screen : result.screens) {
        // One side that is too short is enough, and all the screens concerned share a single
        // finding.
        if (map.width() < screen.width() || map.height() < screen.height())
            smaller.append(screenName(screen));
    }
    if (!smaller.isEmpty()) {
        result.findings.append(make(
            Severity::Warning, QStringLiteral("map-smaller-than-screen"), 0, QStringLiteral("karta.jpg"), -1,
            QStringLiteral("The map (%1x%2) is smaller than a %3 screen: it sits in the top left "
                           "corner with the window's background beside it and cannot be "
                           "panned; draw it at least as large as the screen.")
                .arg(map.width())
                .arg(map.height())
                .arg(smaller.join(QStringLiteral(" and ")))));
    }
    for (const StopFacts &stop : std::as_const(result.stops)) {
        // Without a section that was read there is no position to judge.
        if (!stop.sectionRead)
            continue;
        const qint32 w = visibleSpan(stop.hotspot.x(), map.width());
        const qint32 h = visibleSpan(stop.hotspot.y(), map.height());
        const QString where = QStringLiteral("(%1, %2)").arg(stop.hotspot.x()).arg(stop.hotspot.y());
        // Tested first, since 0 would also pass for less than 30. One direction without a visible
        // pixel is enough to hide the whole square.
        if (w == 0 || h == 0) {
            result.findings.append(
                make(Severity::Error, QStringLiteral("hotspot-off-map"), stop.number,
                     QStringLiteral("karta.jpg"), stop.headerLine + 1,
                     QStringLiteral("The hotspot at %1 lies outside the %2x%3 map, so this stop can "
                                    "never be started from the map; give it the X and Y of its spot "
                                    "on the map.")
                         .arg(where)
                         .arg(map.width())
                         .arg(map.height())));
        } else if (w < 30 || h < 30) {
            // A centre 10 pixels from the left edge still shows 30 columns and passes; at 9 it
            // shows 29 and is reported.
            result.findings.append(
                make(Severity::Warning, QStringLiteral("hotspot-near-edge"), stop.number,
                     QStringLiteral("karta.jpg"), stop.headerLine + 1,
                     QStringLiteral("The hotspot at %1 is so close to the map's edge that only %2x%3 "
                                    "of its 39x39 pixels lie on the map, which is hard to press; "
                                    "move the spot inward.")
                         .arg(where)
                         .arg(w)
                         .arg(h)));
        }
    }
    for (qsizetype a = 0; a < result.stops.size(); ++a) {
        // Starting at a + 1 takes each pair once and no stop with itself. The finding goes to the
        // stop with the lower number, and the map drawing works out the second one for itself.
        for (qsizetype b = a + 1; b < result.stops.size(); ++b) {
            const StopFacts &first = result.stops.at(a);
            const StopFacts &second = result.stops.at(b);
            if (!first.sectionRead || !second.sectionRead)
                continue;
            const qint64 dx = qAbs(qint64(first.hotspot.x()) - second.hotspot.x());
            const qint64 dy = qAbs(qint64(first.hotspot.y()) - second.hotspot.y());
            // Squares touch only when they are close on both axes: centres 10 apart across and 39
            // apart down do not overlap.
            if (dx <= 38 && dy <= 38) {
                result.findings.append(
                    make(Severity::Warning, QStringLiteral("hotspots-overlap"), first.number,
                         QStringLiteral("karta.jpg"), first.headerLine + 1,
                         QStringLiteral("The hotspots of stops %1 and %2 overlap, so a press where "
                                        "they meet starts both and stop %2 stays playing; move them "
                                        "at least 39 pixels apart on one axis.")
                             .arg(first.number)
                             .arg(second.number)));
            }
        }
    }
}

} // namespace

int TourCheckResult::count(Severity severity) const
{
    return int(std::count_if(findings.cbegin(), findings.cend(),
                             [severity](const Finding &f) { return f.severity == severity; }));
}

namespace TourCheck {

// Call this on the GUI thread, since it creates widgets, and with the tour's folder as the current
// one, since the file names are relative. It fills the player's global catalogue, which still
// holds this tour after the return.
TourCheckResult checkCurrentFolder(const TourCheckOptions &options)
{
    // Comes first so that it covers reading the catalogue and everything after it, and is undone
    // last.
    const ReportRecorder recorder;
    TourCheckResult result;
    result.screens = options.screens;
    // Asked once here and handed to every job as a plain value.
    const bool turns = FileChecks::loaderTurnsPictures();

    result.catalogueError = TourReport::readCurrentFolder();
    QByteArray catalogueBytes;
    // A failed read leaves the bytes empty; CatalogueChecks::check() gets them together with the
    // error text from the read above.
    try {
        catalogueBytes = ContentFolder::readAll(QStringLiteral("config.txt"));
    } catch (const Error &) { }
    result.findings += CatalogueChecks::check(catalogueBytes, result.catalogueError);
    if (result.catalogueError.isEmpty()) {
        result.catalogue = TourReport::json();
        result.title = tourTitle;
    }

    // Header lines are indexes from 0. value(i, -1) below covers a stop for which no header was
    // found.
    const QList<qint32> headers = CatalogueChecks::headerLines(stopCount);
    const qint32 count = UsableStopCount();
    // Texts first, as they are quick and their layout on this thread overlaps
    // the pool's work; then the tracks, the longest jobs; then the pictures.
    std::vector<FileJob> textJobs, audioJobs, jobs;
    // Sorts each job into one of three lists by its role. A slide or line of -1 means that the job
    // has none.
    auto add = [&](Role role, const QString &name, qint32 stop, qint32 slide, qint32 line) {
        FileJob job;
        job.role = role;
        job.name = name;
        job.stop = stop;
        job.slide = slide;
        job.line = line;
        job.screens = options.screens;
        job.thumbnail = options.pictures;
        job.loaderTurnsPictures = turns;
        (role == Role::Text ? textJobs : role == Role::Audio ? audioJobs : jobs).push_back(job);
    };
    // These three files belong to the tour as a whole, so they carry stop number 0, and the merge
    // below adds them to no stop.
    add(Role::Cover, QStringLiteral("Images\\oblozhka.jpg"), 0, -1, -1);
    add(Role::Logo, QStringLiteral("logoImage.bmp"), 0, -1, -1);
    add(Role::Map, QStringLiteral("karta.jpg"), 0, -1, -1);
    for (qint32 i = 0; i < count; ++i) {
        const ekskursija &record = stops[size_t(i)];
        StopFacts stop;
        // Stop numbers count from 1, while the player's arrays and StopFileNames() count from 0.
        stop.number = i + 1;
        stop.name = record.name;
        stop.sectionRead = record.sectionRead;
        stop.headerLine = headers.value(i, -1);
        stop.hotspot = QPoint(record.x, record.y);
        const StopFiles files = StopFileNames(i);
        stop.picture = files.picture;
        stop.text = files.text;
        stop.audio = files.audio;
        for (const QSize &screen : options.screens) {
            Layout::Input input;
            input.screen = screen;
            // The player's own layout rules give the sizes of the picture panel and the text view
            // on each target screen, so the facts match what the kiosk would show.
            const Layout::MainLayout layout = Layout::compute(input);
            ScreenFacts facts;
            facts.screen = screen;
            facts.picturePanel = layout.sPanel1;
            facts.textView = layout.sMemo1.size();
            stop.screens.append(facts);
        }
        // A stop whose section was not read stays in the list with its name, but none of its files
        // are checked.
        if (record.sectionRead) {
            add(Role::StopPicture, files.picture, stop.number, -1, stop.headerLine);
            add(Role::Text, files.text, stop.number, -1, -1);
            add(Role::Audio, files.audio, stop.number, -1, -1);
            for (qsizetype j = 0; j < record.slideFiles.size(); ++j) {
                SlideFacts slide;
                slide.file = record.slideFiles.at(j);
                slide.path = SlidePath(slide.file);
                slide.time = record.slideTimes.at(j);
                slide.caption = record.slideCaptions.at(j);
                slide.line = stop.headerLine >= 0 ? stop.headerLine + 6 + qint32(j) : -1;
                stop.slides.append(slide);
                add(Role::Slide, slide.path, stop.number, qint32(j), slide.line);
            }
        }
        result.stops.append(stop);
    }

    // Putting the tracks in front and then the texts in front of those gives texts, tracks,
    // pictures. The index of a text in `jobs` is therefore the same as in `textJobs`, which rank()
    // and the text layout rely on.
    jobs.insert(jobs.begin(), audioJobs.begin(), audioJobs.end());
    jobs.insert(jobs.begin(), textJobs.begin(), textJobs.end());

    // The text views and the audio layer are the player's GUI-thread parts.
    std::vector<TextViewOnScreen> views;
    for (const QSize &screen : options.screens) {
        Layout::Input input;
        input.screen = screen;
        TextViewOnScreen v;
        v.screen = screen;
        v.view = std::make_unique<RichTextView>();
        v.view->setFont(Appearance::font(-16));
        // Font and width decide where the lines wrap and so how many there are; both have to be
        // set before a text is loaded.
        v.view->setGeometry(Layout::compute(input).sMemo1);
        views.push_back(std::move(v));
    }
    // Leads from the stop number that a job carries to the stop's place in result.stops.
    QHash<qint32, qsizetype> stopAt;
    for (qsizetype i = 0; i < result.stops.size(); ++i)
        stopAt.insert(result.stops.at(i).number, i);

    // The files, in parallel: decoding and scanning are the work. One task
    // per file, so that no worker takes a run of long tracks while the others
    // wait, and the longest jobs start first: after the texts (which this
    // thread lays out while the pool works) the map, then the tracks and the
    // pictures by file size, largest first.
    const size_t total = jobs.size();
    const size_t texts = textJobs.size();
    std::vector<size_t> startOrder(total);
    std::vector<qint64> sizes(total, 0);
    for (size_t k = 0; k < total; ++k) {
        startOrder[k] = k;
        QString relative = jobs[k].name;
        // The player's names use backslashes, which QFileInfo does not take as separators on
        // Linux.
        relative.replace(u'\\', u'/');
        // A file that does not exist has size 0 and so goes to the end of the queue.
        sizes[k] = QFileInfo(relative).size();
    }
    auto rank = [&jobs, texts](size_t k) {
        return k < texts ? 0 : jobs[k].role == Role::Map ? 1 : 2;
    };
    std::stable_sort(startOrder.begin(), startOrder.end(), [&](size_t a, size_t b) {
        if (rank(a) != rank(b))
            return rank(a) < rank(b);
        // Only tracks and pictures are ordered by size. For texts this is false, so the stable
        // sort keeps them in job order, the same order in which they are laid out below.
        return rank(a) == 2 && sizes[a] > sizes[b];
    });

    // Has its full size before the first task starts and is not resized afterwards, so each task
    // can write its own element without a lock.
    std::vector<FileOutcome> outcomes(total);
    const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[total]);
    // Before C++20 a default-built atomic has no defined value, so each flag is set by hand.
    for (size_t k = 0; k < total; ++k)
        ready[k].store(false);
    QMutex mutex;
    QWaitCondition finished;
    size_t done = 0; // guarded by mutex
    // Declared after everything the tasks use. Its destructor waits for running tasks and comes
    // first if an exception leaves this function, so no task outlives the data it refers to.
    QThreadPool pool;
    // Zero or less means one thread for each core that Qt reports.
    pool.setMaxThreadCount(options.threads > 0 ? options.threads : QThread::idealThreadCount());
    for (const size_t k : startOrder) {
        // k is copied because it changes with the loop; the rest is taken by reference and lives
        // until the pool is done.
        pool.start([&, k] {
            outcomes[k] = FileChecks::run(jobs[k]);
            // The release here and the acquire in layOutReadyTexts() make sure that a set flag
            // means a fully written outcome. The flag is set before `done` goes up, so once all
            // are counted all flags are set.
            ready[k].store(true, std::memory_order_release);
            const QMutexLocker lock(&mutex);
            ++done;
            finished.wakeAll();
        });
    }
    size_t textsDone = 0;
    auto layOutReadyTexts = [&] {
        // Goes strictly by index and stops at the first text that is not ready, so the findings
        // come in the same order on every run; textsDone remembers the place between calls.
        while (textsDone < texts && ready[textsDone].load(std::memory_order_acquire)) {
            const FileOutcome &outcome = outcomes[textsDone];
            // A text that could not be opened is not laid out; its finding is among those of the
            // file check.
            if (outcome.opened)
                layOutText(result.stops[stopAt.value(jobs[textsDone].stop)], outcome, views, result.findings);
            ++textsDone;
        }
    };
    size_t seen = 0;
    for (;;) {
        {
            const QMutexLocker lock(&mutex);
            // Waits only when nothing has finished since the last look, so a signal sent in
            // between is not missed. The limit of 100 ms keeps the progress call coming during
            // long jobs, and a false wake-up merely costs one more round.
            if (done == seen && done < total)
                finished.wait(&mutex, 100);
            seen = done;
        }
        // Called on this thread and without the lock, so a slow callback does not hold up the
        // workers.
        if (options.progress)
            options.progress(int(seen), int(total));
        layOutReadyTexts();
        if (seen == total)
            break;
    }
    // The last task may still be inside wakeAll() or letting go of the mutex when the count is
    // full; this waits until it has left.
    pool.waitForDone();
    layOutReadyTexts();

    std::unique_ptr<SdlMediaPlayer> player;
    // Merges in job order, not in the order of finishing, so that the result does not depend on
    // the timing of the threads.
    for (size_t k = 0; k < jobs.size(); ++k) {
        const FileJob &job = jobs[k];
        const FileOutcome &outcome = outcomes[k];
        result.findings += outcome.findings;
        if (job.role == Role::Map && outcome.opened) {
            result.mapSize = outcome.natural;
            result.mapPreview = outcome.thumbnail;
            // Preview pixels per map pixel: a preview 1000 wide of a map 4000 wide gives 0.25. The
            // test on the width avoids dividing by zero.
            if (!outcome.thumbnail.isNull() && outcome.natural.width() > 0)
                result.mapScale = double(outcome.thumbnail.width()) / outcome.natural.width();
        }
        if (job.stop == 0)
            continue;
        StopFacts &stop = result.stops[stopAt.value(job.stop)];
        switch (job.role) {
        case Role::StopPicture:
            stop.pictureSize = outcome.natural;
            stop.thumbnail = outcome.thumbnail;
            for (ScreenFacts &facts : stop.screens) {
                // The player's own fitting rule, applied to the picture's full size and not to the
                // thumbnail's.
                const FitResult fit = PanelFit(outcome.natural, facts.picturePanel.size());
                facts.pictureRect = fit.rect;
                facts.pictureFits = fit.fits;
            }
            break;
        case Role::Slide:
            stop.slides[job.slide].thumbnail = outcome.thumbnail;
            break;
        case Role::Audio:
            stop.audioKind = ContentSniff::audioFormatName(outcome.audioFormat);
            // For MPEG audio the file check has already measured the length. Other content that
            // opened is tried in the player, which also sets the length if it can play it.
            if (outcome.opened && outcome.audioFormat != ContentSniff::AudioFormat::Mpeg)
                checkOtherAudio(stop, outcome, player, result.findings);
            else
                stop.lengthMs = outcome.lengthMs;
            break;
        // Texts were laid out while the pool was working, and the other three belong to no stop,
        // so nothing is left to do here.
        case Role::Text:
        case Role::Cover:
        case Role::Logo:
        case Role::Map:
            break;
        }
    }
    // A separate pass, because a stop's line counts and track length come from different jobs. The
    // same i serves for both lists, as result.stops was filled from `stops` in this order.
    for (qint32 i = 0; i < count; ++i) {
        if (!stops[size_t(i)].sectionRead)
            continue;
        timeText(result.stops[i], result.findings);
        checkSlides(result.stops[i], stops[size_t(i)], result.findings);
    }
    checkMap(result);
    // Lines that a stop reads as slides only because an inexact [END] let its
    // section run on are that one fault: their own slide faults are not listed.
    for (const StopFacts &stop : std::as_const(result.stops)) {
        const auto marker
            = std::find_if(result.findings.cbegin(), result.findings.cend(), [&stop](const Finding &f) {
                  return f.stop == stop.number && f.code == u"end-marker-inexact";
              });
        // With no slides there is no stretch of wrongly read lines to clear.
        if (marker == result.findings.cend() || stop.slides.isEmpty())
            continue;
        // Copied out before the list changes, since removeIf() makes the iterator invalid. The
        // marker's line already counts from 1 and the slide's from 0, hence the + 1 for the end.
        const qint32 from = marker->line;
        const qint32 to = stop.slides.last().line + 1;
        const qint32 number = stop.number;
        result.findings.removeIf([from, to, number](const Finding &f) {
            return f.stop == number && f.line >= from && f.line <= to && f.code != u"end-marker-inexact";
        });
    }
    // Comes last, as the steps above add and remove findings without regard to order.
    sortFindings(result.findings);
    return result;
}

} // namespace TourCheck
