/*
 * Each FileJob is checked from start to end and the result is a FileOutcome holding findings and
 * measured facts. run picks the picture, audio or text path by role. Each path first turns the
 * name into a readable path through checkedPath, which records its own finding when that fails,
 * and only then looks at the bytes or calls the player's loaders. Names resolve against the
 * process's current folder, which all threads share, so that folder must be the tour folder while
 * jobs run. loaderTurnsPictures moves it for a moment and therefore has to finish before the first
 * job starts.
 */
#include "checker/FileChecks.h"

#include "platform/audio/AudioContent.h"
#include "platform/audio/Mp3Length.h"
#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"
#include "platform/pictures/PictureLoader.h"
#include "ui/rules/Layout.h"
#include "ui/rules/PictureFit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using ContentSniff::PictureFormat;
using Role = FileJob::Role;

// Bounds for cover, slide and stop picture thumbnails; the map's thumbnail has its own limit in
// loadAsPlayer.
const QSize kThumbnail(240, 180);

QString quoted(const QString &text)
{
    return QStringLiteral("\u201c") + text + QStringLiteral("\u201d");
}

Finding make(const FileJob &job, Severity severity, const QString &code, const QString &message)
{
    Finding f;
    f.severity = severity;
    f.code = code;
    f.stop = job.stop;
    f.file = job.name;
    f.line = job.line >= 0 ? job.line + 1 : -1; // shown as an editor numbers lines
    f.message = message;
    return f;
}

QString screenName(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Told by exclusion: a role added to FileJob counts as a picture here, and run sends it to
// checkPicture, unless it is named in this test.
bool isPicture(Role role)
{
    return role != Role::Text && role != Role::Audio;
}

// What lies beside a missing file under a name that differs only by spaces,
// letter case or a second extension (a folder "TEXT ", "03.mp3.mp3",
// "03 .mp3"), which usually tells the mistake.
QString lookalikes(const QString &relative)
{
    // Only spaces at the ends and letter case are forgiven: "TEXT " equals "Text", but "my text"
    // does not equal "mytext".
    auto same = [](const QString &a, const QString &b) {
        return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
    };
    // The first folder on the way that does not exist.
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    QDir folder(QStringLiteral("."));
    // Stops one short of the end, since the last part is the file itself. The walk goes down as
    // long as the folders exist and returns at the first one that does not, because nothing below
    // it can be looked up.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        // A plain file standing where a folder is expected counts as no folder, so both tests are
        // needed before going down.
        if (folder.exists(parts.at(i)) && QFileInfo(folder.filePath(parts.at(i))).isDir()) {
            folder.cd(parts.at(i));
            continue;
        }
        QStringList alike;
        const QStringList entries = folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            if (same(entry, parts.at(i)))
                alike.append(quoted(entry));
        }
        if (alike.isEmpty())
            return QStringLiteral(" (there is no folder %1)").arg(quoted(parts.at(i)));
        return QStringLiteral(" (there is no folder %1, but there is %2: mind the spaces in the name)")
            .arg(quoted(parts.at(i)), alike.join(QStringLiteral(", ")));
    }
    // An empty name, or one of slashes alone, leaves no parts, and last() below needs at least
    // one.
    if (parts.isEmpty())
        return QString();
    const QFileInfo wanted(parts.last());
    const QStringList entries = folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList alike;
    for (const QString &entry : entries) {
        const QFileInfo info(entry);
        // Both base names are compared because they cut at different dots. With "03.mp3" wanted,
        // "03.mp3.mp3" has the complete base name "03.mp3", which differs, but the base name "03",
        // which matches. "03 .mp3" matches once trimmed. The extension plays no part, so "03.wav"
        // is offered as well.
        if (same(info.completeBaseName(), wanted.completeBaseName())
            || same(info.baseName(), wanted.baseName()) || same(entry, parts.last()))
            alike.append(quoted(entry));
    }
    if (alike.isEmpty())
        return QString();
    return QStringLiteral(" (the folder holds %1)").arg(alike.join(QStringLiteral(", ")));
}

// Why the player's lookup of `relative` ("/" separated) fails at a folder on
// the way that exists but that this process may not enter, as if the file
// were missing: "the folder Images may not be entered: Permission denied".
// Empty when every folder on the way can be entered or one is missing.
QString closedFolder(const QString &relative)
{
    // Walks from the current folder down, testing each folder before anything inside it. That
    // order matters: below a folder that may not be entered, stat fails just as it does for a
    // missing one, so the closed folder has to be caught at its own step.
    const QStringList parts = relative.split(u'/', Qt::SkipEmptyParts);
    QString path = QStringLiteral(".");
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        path += u'/' + parts.at(i);
        const QByteArray name = QFile::encodeName(path);
        struct stat info
        {
        };
        // A missing folder, or a file in its place, is not a question of rights; the empty answer
        // lets checkedPath go on to its other explanations.
        if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return QString();
        // For a folder the execute right is the right to pass through it. Being able to list its
        // entries is a separate right and is not asked for here.
        if (::access(name.constData(), X_OK) != 0) {
            // Kept at once, because building the message makes further calls that may overwrite
            // errno.
            const int error = errno;
            // Names the path down to the closed folder, in the backslash form of the catalogue:
            // for A/B/x.jpg with B closed this gives A\B.
            return QStringLiteral("the folder %1 may not be entered: %2")
                .arg(parts.mid(0, i + 1).join(u'\\'), qt_error_string(error));
        }
    }
    return QString();
}

// Resolves the name as the player does; on failure says why and what follows.
QString checkedPath(const FileJob &job, FileOutcome &out)
{
    QString relative = job.name;
    // The slash form serves the tests and lookups here; resolve gets the name as it was built.
    relative.replace(u'\\', u'/');
    QString path;
    try {
        path = ContentFolder::resolve(job.name);
    } catch (const Error &) {
        const QString consequence = FileChecks::failureConsequence(job.role);
        const QString clean = QDir::cleanPath(relative);
        // The order of these branches sets the diagnosis. A name outside the tour is told first,
        // wherever it leads. cleanPath folds the dots, so "a/../../b.jpg" becomes "../b.jpg" and
        // is caught, while "a/../b.jpg" becomes "b.jpg" and stays inside. The second character is
        // tested for a colon to catch drive names such as "C:/x.jpg", and the size test keeps
        // at(1) within the string.
        if (QDir::isAbsolutePath(relative) || (relative.size() > 1 && relative.at(1) == u':')
            || clean == u".." || clean.startsWith(QStringLiteral("../"))) {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("file-outside-tour"),
                     QStringLiteral("The name %1 leaves the tour folder, which the player refuses "
                                    "(\u201cCannot open file %2\u201d): %3. Put the file inside the "
                                    "tour folder and name it from there.")
                         .arg(quoted(job.name), job.name, consequence)));
        } else if (const QString closed = closedFolder(relative); !closed.isEmpty()) {
            // Has to come before the missing-file branch, since a file below a closed folder also
            // looks as if it did not exist.
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("file-unreadable"),
                     QStringLiteral("%1 cannot be read (%2): %3. Give the player's user access to the "
                                    "folder.")
                         .arg(job.name, closed, consequence)));
        } else if (QFileInfo(relative).isDir() || relative.endsWith(u'/') || relative.isEmpty()) {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("file-is-folder"),
                     QStringLiteral("%1 names a folder, not a file: %2. Name the file itself.")
                         .arg(quoted(job.name), consequence)));
        } else {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("file-missing"),
                     QStringLiteral("%1 is missing%2: %3. Add the file under exactly this name.")
                         .arg(job.name, lookalikes(relative), consequence)));
        }
        // An empty path means failure with the finding already added, so callers just return.
        return QString();
    }
    // The absolute path as the name spells it. If the resolved path differs from it, as when
    // "images\01.JPG" was found as "Images/01.jpg", a note is added and the checks go on with the
    // file that was found.
    const QString exact = QDir::cleanPath(QDir::currentPath() + u'/' + relative);
    if (QFileInfo(path).absoluteFilePath() != exact) {
        QString found = QDir::current().relativeFilePath(path);
        out.findings.append(
            make(job, Severity::Note, QStringLiteral("file-name-case"),
                 QStringLiteral("%1 is found only as %2, under other letter case; the player finds it "
                                "here, but other systems may not. Rename the file or fix the name.")
                     .arg(job.name, found.replace(u'/', u'\\'))));
    }
    // Opened only to learn whether it can be read. The file is there, so the consequence is the
    // one for decode failures, which differs for the map.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        out.findings.append(
            make(job, Severity::Error, QStringLiteral("file-unreadable"),
                 QStringLiteral("%1 cannot be read (%2): %3. Give the player's user read access.")
                     .arg(job.name, file.errorString(), FileChecks::decodeFailureConsequence(job.role))));
        return QString();
    }
    return path;
}

// A file that does not open and a file of 0 bytes both give an empty array. Call it after
// checkedPath, which has already opened the file once, so that empty can be read as 0 bytes.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QImage thumbnailOf(const QImage &image)
{
    if (image.isNull())
        return QImage();
    // Small pictures are kept at their own size and never enlarged. Larger ones keep their shape
    // within the bounds: 4000x3000 becomes 240x180, 1000x2000 becomes 90x180.
    if (image.width() <= kThumbnail.width() && image.height() <= kThumbnail.height())
        return image;
    return image.scaled(kThumbnail, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString orientationName(int orientation)
{
    // 5 and 7 share a wording; the messages print the number beside it, which tells them apart. 1
    // and values out of range end as "normal".
    switch (orientation) {
    case 2:
        return QStringLiteral("mirrored");
    case 3:
        return QStringLiteral("upside down");
    case 4:
        return QStringLiteral("mirrored upside down");
    case 5:
        return QStringLiteral("mirrored and turned");
    case 6:
        return QStringLiteral("turned a quarter clockwise");
    case 7:
        return QStringLiteral("mirrored and turned");
    case 8:
        return QStringLiteral("turned a quarter anticlockwise");
    default:
        break;
    }
    return QStringLiteral("normal");
}

// Loads the picture as the player does for its role, on every target screen.
void loadAsPlayer(const FileJob &job, FileOutcome &out)
{
    // An Error from the loader is left to checkPicture, which turns it into a finding. Findings
    // added for earlier screens stay in the outcome.
    switch (job.role) {
    case Role::Map: {
        const Picture map = PictureLoader::loadMap(job.name);
        out.natural = QSize(map.naturalWidth, map.naturalHeight);
        // Limited by width alone: a map of 2400x1200 is kept as 1600x800, and one up to 1600 wide
        // is kept as loaded.
        if (job.thumbnail && !map.image.isNull())
            out.thumbnail = map.image.width() > 1600 ? map.image.scaledToWidth(1600, Qt::SmoothTransformation)
                                                     : map.image;
        return;
    }
    case Role::Logo: {
        // The size asked for is fixed, so the target screens play no part, and no thumbnail is
        // made even when the job asks for one.
        const Picture logo = PictureLoader::load(job.name, [](QSize) { return QSize(270, 60); });
        out.natural = QSize(logo.naturalWidth, logo.naturalHeight);
        return;
    }
    case Role::Cover:
        // The panel size depends on the screen and sets the size asked of the loader, so the cover
        // is loaded once per screen. With an empty screen list it would not be decoded at all.
        for (const QSize &screen : job.screens) {
            Layout::Input input;
            input.screen = screen;
            const QSize panel = Layout::compute(input).sPanel1.size();
            const Picture cover = PictureLoader::load(
                job.name, [panel](QSize natural) { return CoverFit(natural, panel, nullptr).size(); });
            out.natural = QSize(cover.naturalWidth, cover.naturalHeight);
            const QRect rect = CoverFit(out.natural, panel, nullptr);
            if (rect.width() <= 0 || rect.height() <= 0) {
                out.findings.append(
                    make(job, Severity::Warning, QStringLiteral("picture-view-empty"),
                         QStringLiteral("On a %1 screen the cover (%2x%3) is drawn %4x%5 pixels, "
                                        "so nothing of it is seen; give it a less extreme shape.")
                             .arg(screenName(screen))
                             .arg(out.natural.width())
                             .arg(out.natural.height())
                             .arg(rect.width())
                             .arg(rect.height())));
            }
            // The first screen that yields an image supplies the thumbnail; later screens leave it
            // alone.
            if (job.thumbnail && out.thumbnail.isNull())
                out.thumbnail = thumbnailOf(cover.image);
        }
        return;
    case Role::StopPicture:
    case Role::Slide: {
        // One decode of the whole file, by the loader ShowPicture's views use,
        // at the smallest scale the report needs; the fits on each screen are
        // the player's own rules applied to the natural size.
        const Picture picture = PictureLoader::load(job.name, [&job](QSize natural) {
            return job.thumbnail ? natural.scaled(kThumbnail, Qt::KeepAspectRatio) : QSize(1, 1);
        });
        out.natural = QSize(picture.naturalWidth, picture.naturalHeight);
        if (job.thumbnail)
            out.thumbnail = thumbnailOf(picture.image);
        const QString what = job.role == Role::Slide ? QStringLiteral("slide") : QStringLiteral("picture");
        // An empty view is reported once per picture, for the first screen where it occurs,
        // whereas clipping can be reported for several screens.
        bool emptyReported = false;
        for (const QSize &screen : job.screens) {
            Layout::Input input;
            input.screen = screen;
            const QSize panel = Layout::compute(input).sPanel1.size();
            const FitResult inPanel = PanelFit(out.natural, panel);
            // The panel and the full screen are separate views with their own fit; a picture that
            // vanishes in either one counts as empty.
            const FitResult onScreen = ScreenFit(out.natural, screen);
            const QRect r = inPanel.rect;
            if (!emptyReported
                && (r.width() <= 0 || r.height() <= 0 || onScreen.rect.width() <= 0
                    || onScreen.rect.height() <= 0)) {
                emptyReported = true;
                out.findings.append(
                    make(job, Severity::Warning, QStringLiteral("picture-view-empty"),
                         QStringLiteral("On a %1 screen this %2 (%3x%4) is drawn %5x%6 pixels in the "
                                        "panel, so the visitor sees nothing of it; give it a less "
                                        "extreme shape.")
                             .arg(screenName(screen), what)
                             .arg(out.natural.width())
                             .arg(out.natural.height())
                             .arg(r.width())
                             .arg(r.height())));
            } else if (r.x() < 0 || r.y() < 0 || r.right() >= panel.width() || r.bottom() >= panel.height()) {
                // QRect's right() is x + width - 1, hence the >= in the test: in a panel 800 wide,
                // a picture at x 0 with width 800 ends at 799 and fits, while width 801 ends at
                // 800 and is clipped.
                out.findings.append(
                    make(job, Severity::Note, QStringLiteral("picture-clipped"),
                         QStringLiteral("On a %1 screen this %2 (%3x%4) is scaled by its longer side "
                                        "to %5x%6, larger than the %7x%8 panel, which cuts its edges "
                                        "off; a shape nearer the panel's shows it whole.")
                             .arg(screenName(screen), what)
                             .arg(out.natural.width())
                             .arg(out.natural.height())
                             .arg(r.width())
                             .arg(r.height())
                             .arg(panel.width())
                             .arg(panel.height())));
            }
        }
        return;
    }
    // run does not send these roles here. They are listed instead of a default so that the
    // compiler can warn when a new role has no case.
    case Role::Text:
    case Role::Audio:
        break;
    }
}

void checkPicture(const FileJob &job, FileOutcome &out)
{
    // The expected format comes from the name and the real one from the bytes further down;
    // comparing the two explains many failures.
    const PictureFormat expected = ContentSniff::pictureFormatForName(job.name);
    if (expected == PictureFormat::Unknown) {
        // The loader refuses the name before it opens anything.
        QString message;
        // Called only to quote the player's own words; if it does not throw, the message stays
        // empty. The return below comes before checkedPath, so a name with such an extension is
        // not also reported as missing.
        try {
            PictureLoader::checkBeforeDecode(job.name);
        } catch (const Error &e) {
            message = e.message();
        }
        out.findings.append(
            make(job, Severity::Error, QStringLiteral("picture-extension"),
                 QStringLiteral("The player has no decoder for the name %1 and shows %2: %3. Save the "
                                "picture as JPEG and name it .jpg.")
                     .arg(quoted(job.name), quoted(message), FileChecks::failureConsequence(job.role))));
        return;
    }
    const QString path = checkedPath(job, out);
    if (path.isEmpty())
        return;
    // Set as soon as the file can be read, and taken back below if it proves empty or does not
    // decode.
    out.opened = true;
    const QByteArray bytes = readBytes(path);
    if (bytes.isEmpty()) {
        out.opened = false;
        out.findings.append(
            make(job, Severity::Error, QStringLiteral("picture-undecodable"),
                 QStringLiteral("%1 is an empty file (0 bytes): %2. Copy or export the picture again.")
                     .arg(job.name, FileChecks::decodeFailureConsequence(job.role))));
        return;
    }
    const PictureFormat format = ContentSniff::pictureFormat(bytes);
    const QString holds = format == PictureFormat::Unknown
        ? QStringLiteral("bytes of no picture format")
        : ContentSniff::pictureFormatName(format) + QStringLiteral(" data");
    const QString wants = ContentSniff::pictureFormatName(expected);

    // This has to come before the format and EXIF findings, which say that the player shows the
    // picture and so hold only after a successful load.
    try {
        loadAsPlayer(job, out);
    } catch (const Error &e) {
        out.opened = false;
        const QString consequence = FileChecks::decodeFailureConsequence(job.role);
        // The mismatch is tested first because it names the cause: PNG data under a .jpg name is
        // better explained by that than by the decoder's message. The next test goes by words in
        // the loader's message, so rewording those messages moves such files to
        // "picture-undecodable".
        if (format != expected) {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("picture-format-mismatch"),
                     QStringLiteral("%1 holds %2, but the player decodes the name as %3 and shows "
                                    "%4: %5. Save the picture as %3 (not only renamed).")
                         .arg(job.name, holds, wants, quoted(e.message()), consequence)));
        } else if (e.message().contains(QStringLiteral("too large"))
                   || e.message().contains(QStringLiteral("memory"))) {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("picture-too-large"),
                     QStringLiteral("%1 is too large for the player's picture loader (%2): %3. Scale it "
                                    "down; a few thousand pixels a side is plenty.")
                         .arg(job.name, quoted(e.message()), consequence)));
        } else {
            out.findings.append(
                make(job, Severity::Error, QStringLiteral("picture-undecodable"),
                     QStringLiteral("%1 does not decode to the end (%2): %3. Export the picture again.")
                         .arg(job.name, quoted(e.message()), consequence)));
        }
        return;
    }
    // Reached only when the picture loaded, so the same code is a warning here and an error above.
    if (format != expected) {
        out.findings.append(
            make(job, Severity::Warning, QStringLiteral("picture-format-mismatch"),
                 QStringLiteral("%1 holds %2 under a name that says %3; the player shows it, but "
                                "other programs may not. Save it as %3 or rename it.")
                     .arg(job.name, holds, wants)));
    }
    // Goes by the bytes, so JPEG data under another extension gets these checks too.
    if (format == PictureFormat::Jpeg) {
        const ContentSniff::JpegFacts facts = ContentSniff::jpegFacts(bytes);
        if (facts.progressive) {
            out.findings.append(
                make(job, Severity::Note, QStringLiteral("picture-progressive"),
                     QStringLiteral("%1 is a progressive JPEG, which takes the player longer to "
                                    "decode; save it as baseline JPEG to show it sooner.")
                         .arg(job.name)));
        }
        if (facts.orientation != 1) {
            // The job carries the answer of FileChecks::loaderTurnsPictures. If the loader turns
            // pictures, the tag matters only to other programs and a note is enough; otherwise the
            // visitor sees the picture turned wrongly, which is a warning.
            if (job.loaderTurnsPictures) {
                out.findings.append(
                    make(job, Severity::Note, QStringLiteral("picture-orientation"),
                         QStringLiteral("%1 is marked %2 (EXIF orientation %3); the player shows it "
                                        "upright, older players and some viewers do not. Turning "
                                        "the pixels themselves is safer.")
                             .arg(job.name, orientationName(facts.orientation))
                             .arg(facts.orientation)));
            } else {
                out.findings.append(
                    make(job, Severity::Warning, QStringLiteral("picture-orientation"),
                         QStringLiteral("%1 is marked %2 (EXIF orientation %3), which the player "
                                        "ignores, so it appears the way the camera held it; turn "
                                        "the pixels and save it with orientation normal.")
                             .arg(job.name, orientationName(facts.orientation))
                             .arg(facts.orientation)));
            }
        }
    }
}

void checkAudio(const FileJob &job, FileOutcome &out)
{
    const QString path = checkedPath(job, out);
    if (path.isEmpty())
        return;
    // The player's own sniffing tells the kind, as it does when the stop opens;
    // MPEG audio is read whole by the scan alone.
    QByteArray head;
    {
        // Only the start of the file, which is what mpegFacts needs further down. If the open
        // fails, head stays empty.
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            head = file.read(256 * 1024);
    }
    out.audioFormat = ContentSniff::audioFormat(AudioContent::sniffFile(path), QFileInfo(path).size());
    // Unknown and empty files take this way as well and get no finding here: the outcome carries
    // the format, a stated length of -1 when none can be told, and lengthMs still at -1.
    if (out.audioFormat != ContentSniff::AudioFormat::Mpeg) {
        // The audio layer decides on the GUI thread what it makes of it.
        out.statedLengthMs = ContentSniff::statedAudioLengthMs(out.audioFormat, readBytes(path));
        out.opened = true;
        return;
    }
    // The full frame scan is the exact length; the player times the stop by
    // the Xing/LAME header instead when that header gives the length.
    qint32 scannedMs = -1;
    // A scan that throws ends the check with opened still false, so the length comparisons below
    // always have a scanned value.
    try {
        scannedMs = Mp3Length::scan(path, job.name).milliseconds();
        out.opened = true;
    } catch (const Error &e) {
        out.findings.append(
            make(job, Severity::Error, QStringLiteral("audio-unplayable"),
                 QStringLiteral("The player cannot play %1 (%2): %3. Encode the track again as MP3.")
                     .arg(job.name, quoted(e.message()), FileChecks::failureConsequence(job.role))));
        return;
    }
    const std::optional<Mp3Length> header = Mp3Length::fromHeader(path);
    out.lengthMs = header ? header->milliseconds() : scannedMs;
    // Exactly 50 ms apart still passes: a header of 180050 ms against 180000 ms scanned is
    // accepted, 180051 ms is reported. An MPEG-1 Layer III frame at 44.1 kHz lasts about 26 ms
    // (1152 samples), so one frame more or less raises no warning.
    if (header && qAbs(header->milliseconds() - scannedMs) > 50) {
        out.findings.append(
            make(job, Severity::Warning, QStringLiteral("audio-length-mismatch"),
                 QStringLiteral("The header of %1 claims %2 s, but its frames last %3 s; the player "
                                "times the stop by the header, so the text, the slides and the next "
                                "stop come at the wrong moments. Encode the track again.")
                     .arg(job.name)
                     .arg(double(header->milliseconds()) / 1000, 0, 'f', 2)
                     .arg(double(scannedMs) / 1000, 0, 'f', 2)));
    }
    const ContentSniff::MpegFacts facts = ContentSniff::mpegFacts(head, QFileInfo(path).size());
    // Both conditions are needed. With a constant bit rate, file size and first frame give about
    // the right length even without a header, and with a header other players need not guess.
    if (facts.variableBitRate && !facts.hasLengthHeader) {
        // A guess of -1 means none could be made; the sentence then simply leaves the figure out.
        const QString guess = facts.guessedLengthMs >= 0
            ? QStringLiteral(" (from its first frame they guess %1 s)")
                  .arg(double(facts.guessedLengthMs) / 1000, 0, 'f', 1)
            : QString();
        out.findings.append(
            make(job, Severity::Note, QStringLiteral("audio-vbr-without-xing"),
                 QStringLiteral("%1 is variable bit rate without a Xing header: the player measures its "
                                "exact %2 s by scanning every frame, but other players show a wrong "
                                "length%3. Encode it with a Xing/LAME header.")
                     .arg(job.name)
                     .arg(double(out.lengthMs) / 1000, 0, 'f', 1)
                     .arg(guess)));
    }
}

void checkText(const FileJob &job, FileOutcome &out)
{
    const QString path = checkedPath(job, out);
    if (path.isEmpty())
        return;
    // No judgement is made on the text here; the bytes go back as stored, and an empty file gives
    // an empty array with opened true.
    out.bytes = readBytes(path);
    out.opened = true;
}

} // namespace

namespace FileChecks {

QString failureConsequence(FileJob::Role role)
{
    // The phrases are set into the middle of messages, after a colon and before a full stop, so
    // they begin in lower case and end without a stop. There is no default, so that the compiler
    // can point out a role without a phrase.
    switch (role) {
    case Role::Cover:
    case Role::Logo:
    case Role::Map:
        return QStringLiteral("the player shows one error box at start-up and the stop list stays empty");
    case Role::StopPicture:
        return QStringLiteral(
            "starting the stop shows an error box, and the stop then neither plays nor advances");
    case Role::Slide:
        return QStringLiteral(
            "its error box comes back at every tick of the slide timer until the stop ends");
    case Role::Text:
        return QStringLiteral("starting the stop shows an error box; the track plays, but the text does not "
                              "scroll and the tour does not go on to the next stop");
    case Role::Audio:
        return QStringLiteral(
            "starting the stop shows an error box; it plays no sound, shows no text or slides "
            "and does not advance");
    }
    return QString();
}

QString decodeFailureConsequence(FileJob::Role role)
{
    // The other roles behave the same whether the file is missing or damaged, so they share the
    // phrases above.
    if (role == Role::Map)
        return QStringLiteral("the player shows one error box just after start-up; the stops still play, "
                              "but \u201cПоказать карту\u201d shows an empty screen");
    return failureConsequence(role);
}

FileOutcome run(const FileJob &job)
{
    // Declared outside the try so that findings and facts gathered before an exception are still
    // returned.
    FileOutcome out;
    try {
        if (isPicture(job.role))
            checkPicture(job, out);
        else if (job.role == Role::Audio)
            checkAudio(job, out);
        else
            checkText(job, out);
    } catch (const std::exception &e) {
        // Keeps a standard exception, such as one for lack of memory, from leaving the worker: it
        // becomes a finding on this one file and the other jobs are not affected.
        out.findings.append(
            make(job, Severity::Error, QStringLiteral("check-failed"),
                 QStringLiteral("Checking %1 failed (%2).").arg(job.name, QString::fromUtf8(e.what()))));
    }
    return out;
}

bool loaderTurnsPictures()
{
    // Must not be square: a quarter turn shows only as a change from 4x2 to 2x4.
    QImage image(4, 2, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // An APP1 segment with one IFD entry: orientation 6, turn a quarter clockwise.
    const QByteArray exif = QByteArray::fromHex("FFE10022457869660000"
                                                "49492A0008000000"
                                                "0100"
                                                "120103000100000006000000"
                                                "00000000");
    // Offset 2 is just behind the two-byte start marker that every JPEG opens with; the segment
    // has to follow it, ahead of the image data.
    jpeg.insert(2, exif);
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Must come before the probe is written, as both the file and the loader's name are relative
    // to the current folder. When the temporary folder is not valid the current one is not
    // touched, so this return has nothing to restore.
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return false;
    bool turns = false;
    QFile file(QStringLiteral("probe.jpg"));
    if (file.open(QIODevice::WriteOnly) && file.write(jpeg) == jpeg.size()) {
        // Closing writes out what is still buffered, so the loader finds the whole file.
        file.close();
        try {
            const Picture p = PictureLoader::load(QStringLiteral("probe.jpg"));
            // 2x4 means the loader applied the tag, 4x2 that it ignored it. A probe that cannot be
            // written or loaded also counts as not turning.
            turns = p.naturalWidth == 2 && p.naturalHeight == 4;
        } catch (const Error &) {
            turns = false;
        }
    }
    // Restored before dir goes out of scope and removes its folder, so the process is no longer
    // inside it, and the checks that follow find the tour's files again.
    QDir::setCurrent(previous);
    return turns;
}

} // namespace FileChecks
