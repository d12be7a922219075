// The tour checker on whole tours: the demo tour checks clean, and a copy of it
// with one authoring mistake gives that mistake's finding, with its code and
// severity, and no other error or warning. Then the JSON shape, the HTML page
// and the exit statuses of sonavia-tourcheck.
#include "TestHelpers.h"
#include "ToolRun.h"

#include "catalogue/Catalogue.h"
#include "checker/FileChecks.h"
#include "checker/HtmlReport.h"
#include "checker/ToolProgram.h"
#include "checker/TourCheck.h"
#include "checker/TourCheckTool.h"
#include "checker/UserSwitch.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/text/TextCodec.h"

#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Both paths must be absolute. They are used while a temporary copy of the tour is the current
// folder, where a relative path would no longer lead to the source tree.
const QString kDemo = QStringLiteral(SONAVIA_SOURCE_DIR "/examples/demo-tour");
const QString kFixtures = QStringLiteral(SONAVIA_FIXTURES);

// A copy of the demo tour in a temporary folder, which is the current folder
// while the object lives.
class DemoCopy
{
public:
    // Walks the demo tour's files and rebuilds each one's relative path in the temporary folder.
    // The copy becomes the current folder only at the end, and from then on the helpers and the
    // checker can use tour paths such as Images/03.jpg.
    DemoCopy()
    {
        QDirIterator it(kDemo, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = m_dir.path() + u'/' + QDir(kDemo).relativeFilePath(from);
            // QFile::copy does not create folders, so the parent has to exist first. Repeating
            // this for every file is harmless, since mkpath succeeds on a folder that is already
            // there.
            QDir().mkpath(QFileInfo(to).path());
            QFile::copy(from, to);
        }
        QDir::setCurrent(m_dir.path());
    }
    // The previous folder is made current again before the members are destroyed, so the temporary
    // folder is no longer the current one when it is removed. The catalogue lives in globals, as
    // the use of stops further down shows, and is reset so that the next test does not start with
    // this tour's.
    ~DemoCopy()
    {
        QDir::setCurrent(m_previous);
        ResetCatalogue();
    }
    DemoCopy(const DemoCopy &) = delete;
    DemoCopy &operator=(const DemoCopy &) = delete;

    QString path() const { return m_dir.path(); }

private:
    // Set by its initializer, so it holds the folder that was current before the constructor's
    // body changes it. With several copies alive, each one remembers the copy made before it, and
    // destruction in reverse order walks back to the start.
    QString m_previous = QDir::currentPath();
    QTemporaryDir m_dir;
};

// A file that cannot be opened gives the same empty array as an empty file. Absolute paths work
// too, which is how the fixtures are read.
QByteArray read(const QString &relative)
{
    QFile file(relative);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole file and creates its folder if needed. A failed ASSERT returns from this
// helper only, not from the test that called it; the test is still marked as failed.
void write(const QString &relative, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(relative).path());
    QFile file(relative);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << relative.toStdString();
    file.write(bytes);
}

void copyFixture(const QString &fixture, const QString &relative)
{
    // Goes through read and write because QFile::copy refuses a target that exists, and the files
    // replaced here are already part of the demo tour.
    write(relative, read(kFixtures + u'/' + fixture));
}

// Replaces the first occurrence of `from` in config.txt (Windows-1251 bytes).
void editCatalogue(const QString &from, const QString &to)
{
    // Text that comes back unchanged from Latin-1 bytes read as Windows-1251, as plain ASCII does,
    // is searched for as those bytes. Other text is searched for as UTF-8. The replacement is
    // always written as Latin-1, so callers should pass ASCII for it.
    const QByteArray oldBytes
        = TextCodec::fromWindows1251(from.toLatin1()) == from ? from.toLatin1() : QByteArray();
    QByteArray bytes = read(QStringLiteral("config.txt"));
    const qsizetype at = bytes.indexOf(oldBytes.isEmpty() ? from.toUtf8() : oldBytes);
    // Stops the edit when the demo catalogue no longer holds the text. Otherwise a test would go
    // on with an unbroken tour and fail later with a less telling message.
    ASSERT_GE(at, 0) << from.toStdString();
    bytes.replace(at, (oldBytes.isEmpty() ? from.toUtf8() : oldBytes).size(), to.toLatin1());
    write(QStringLiteral("config.txt"), bytes);
}

QString catalogueText()
{
    return TextCodec::fromWindows1251(read(QStringLiteral("config.txt")));
}

// A WAV file of `seconds` of silence, 8 kHz mono 16-bit.
QByteArray wav(int seconds)
{
    // One second is 8000 samples of 2 bytes, so 60 seconds give 960000 bytes of sound data.
    const quint32 data = quint32(seconds) * 8000 * 2;
    QByteArray b;
    // WAV stores its numbers with the lowest byte first, so both lambdas build them byte by byte
    // and do not depend on the byte order of the machine.
    auto u32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&](quint16 v) {
        b.append(char(v & 0xff));
        b.append(char(v >> 8));
    };
    b.append("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file. The headers take 44 bytes in all,
    // which leaves 36 plus the sound data.
    u32(36 + data);
    b.append("WAVEfmt ");
    // The format block is 16 bytes long: PCM, one channel, 8000 samples a second, 16000 bytes a
    // second, 2 bytes a sample and 16 bits. The byte rate and the sample size must agree with the
    // rate and the width, so change these together.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(16000);
    u16(2);
    u16(16);
    b.append("data");
    u32(data);
    b.append(QByteArray(int(data), '\0'));
    return b;
}

// A JPEG whose frame header claims `size` while its data is that of a small picture.
QByteArray jpegClaiming(QSize size)
{
    QByteArray jpeg = encodedPicture(QSize(64, 48), "JPEG");
    // Finds the baseline frame header. After its two marker bytes come two length bytes and one
    // for the precision, so the height starts at offset 5 and the width at 7, high byte first. For
    // 20000 by 8000 the bytes written are 1F 40 for the height and 4E 20 for the width.
    const qsizetype sof = jpeg.indexOf("\xFF\xC0");
    jpeg[sof + 5] = char(size.height() >> 8);
    jpeg[sof + 6] = char(size.height() & 0xff);
    jpeg[sof + 7] = char(size.width() >> 8);
    jpeg[sof + 8] = char(size.width() & 0xff);
    return jpeg;
}

QByteArray withExifOrientation(QByteArray jpeg, int orientation)
{
    QByteArray exif = QByteArray::fromHex("FFE10022457869660000"
                                          "49492A0008000000"
                                          "0100"
                                          "120103000100000006000000"
                                          "00000000");
    // The orientation's value lies 28 bytes in: 10 for the marker, the length and the Exif name, 8
    // for the TIFF header, 2 for the entry count, and 8 for the tag, type and count that precede
    // the value.
    exif[10 + 8 + 2 + 8] = char(orientation);
    // The block goes right behind the two-byte marker that starts a JPEG, which has to stay first.
    jpeg.insert(2, exif);
    return jpeg;
}

// Checks the current folder with the default options, so a DemoCopy must be alive. The defaults
// include two screens, as the tests below rely on.
TourCheckResult checkHere()
{
    TourCheckOptions options;
    return TourCheck::checkCurrentFolder(options);
}

// Puts every finding on a line of its own for the failure messages, so a failed count also shows
// what was found.
std::string describe(const TourCheckResult &result)
{
    std::string text;
    for (const Finding &f : result.findings) {
        text += severityName(f.severity).toStdString() + " " + f.code.toStdString() + " stop "
            + std::to_string(f.stop) + " " + f.file.toStdString() + " line " + std::to_string(f.line) + ": "
            + f.message.toStdString() + "\n";
    }
    return text;
}

// Clean means no errors and no warnings; notes are allowed. This is also the ground the broken
// tours stand on: a fault that crept into the demo tour itself would show up in their checks as an
// unexpected finding.
TEST(TourCheck, DemoTourChecksClean)
{
    DemoCopy tour;
    const TourCheckResult result = checkHere();
    EXPECT_TRUE(result.catalogueError.isEmpty());
    EXPECT_EQ(result.count(Severity::Error), 0) << describe(result);
    EXPECT_EQ(result.count(Severity::Warning), 0) << describe(result);
    ASSERT_EQ(result.stops.size(), 8);
    for (const StopFacts &stop : result.stops) {
        SCOPED_TRACE(stop.number);
        EXPECT_GT(stop.lengthMs, 10000);
        ASSERT_EQ(stop.screens.size(), 2);
        for (const ScreenFacts &facts : stop.screens) {
            EXPECT_GT(facts.displayLines, 0);
            // The scroll step is the track's length shared out over the displayed lines in whole
            // milliseconds. A track of 25000 ms over 60 lines would give 416, the fraction being
            // dropped.
            EXPECT_EQ(facts.scrollStepMs, stop.lengthMs / facts.displayLines);
        }
    }
    EXPECT_EQ(result.mapSize, QSize(2600, 1700));
}

// One authoring mistake and what the checker must say of it. Stop 0 stands for a finding on the
// tour as a whole, such as one on the map or the catalogue's head.
struct BrokenTour
{
    const char *name;
    // Runs with a fresh copy of the demo tour as the current folder, so it can spoil files by
    // their relative paths.
    std::function<void()> breakIt;
    const char *code;
    Severity severity;
    qint32 stop; // -1: any
    QString file; // empty: any
    // What the finding's message must say the player does (null: not checked).
    const char *says = nullptr;
    // A consequence the fault has besides its own finding.
    const char *also = nullptr;
    // Both screens are smaller than the demo map of 2600x1700, so a row that keeps them cannot get
    // a map size warning by accident.
    QList<QSize> screens = { QSize(1024, 768), QSize(1920, 1080) };
};

class BrokenTours : public ::testing::TestWithParam<BrokenTour>
{
};

// Each row runs as a test of its own: copy the tour, spoil it, check it. It then looks for the
// expected finding and makes sure that nothing else above a note came with it.
TEST_P(BrokenTours, GiveTheirFindingAndNoOtherFault)
{
    const BrokenTour &row = GetParam();
    DemoCopy tour;
    row.breakIt();
    TourCheckOptions options;
    options.screens = row.screens;
    const TourCheckResult result = TourCheck::checkCurrentFolder(options);
    bool found = false;
    for (const Finding &f : result.findings) {
        // Code and severity must always match; the stop and the file only when the row names them.
        // Every finding that matches has its message checked, not just the first.
        if (f.code == QLatin1String(row.code) && f.severity == row.severity
            && (row.stop < 0 || f.stop == row.stop) && (row.file.isEmpty() || f.file == row.file)) {
            found = true;
            EXPECT_FALSE(f.message.isEmpty());
            if (row.says) {
                EXPECT_TRUE(f.message.contains(QLatin1String(row.says))) << f.message.toStdString();
            }
            EXPECT_TRUE(f.message.endsWith(u'.')) << f.message.toStdString();
        }
    }
    EXPECT_TRUE(found) << row.code << "\n" << describe(result);
    // One fault gives one kind of finding: nothing else above a note.
    for (const Finding &f : result.findings) {
        // Further findings with the row's own code pass, whatever their stop, since one mistake
        // can show in several places. A different code is accepted only as a note or as the
        // consequence the row names in also.
        if (f.severity != Severity::Note && !(row.also && f.code == QLatin1String(row.also))) {
            EXPECT_EQ(f.code.toStdString(), row.code) << describe(result);
        }
    }
}

// Some encodings are a matter of what the player's decoder supports. The expected severity is
// therefore worked out from that decoder: a note if the player reads the text correctly, a warning
// if not.
Severity byPlayer(bool playerReadsIt)
{
    return playerReadsIt ? Severity::Note : Severity::Warning;
}

// What the player's own decoder makes of a byte-order mark decides how bad it is.
bool playerSkipsUtf8Bom()
{
    return !TextCodec::decode(QByteArray("\xEF\xBB\xBFName=x")).startsWith(QChar(0xFEFF));
}

bool playerReadsUtf16()
{
    // The length is given because the text holds zero bytes, at which a plain C string would end.
    // The six bytes are the mark and two letters.
    return TextCodec::decode(QByteArray("\xFF\xFEN\0a\0", 6)) == u"Na";
}

bool playerReadsUtf16WithoutMark()
{
    // Here nothing announces the encoding, so the decoder has to recognise UTF-16 by its content
    // alone.
    return TextCodec::decode(QByteArray("N\0a\0m\0e\0", 8)) == u"Name";
}

// The severities from byPlayer are computed when this table is set up, before the tests run, while
// pictures and sounds are made inside the lambdas, only when their row runs. The edited numbers
// sit on either side of a limit: on the 2600-pixel map X=2700 lies outside, while X=2595 is on the
// map but 5 pixels from its edge.
const BrokenTour kBrokenTours[] = {
    // A missing map stops the player's start-up at its step, before the stop
    // list is filled; one that is there but damaged only its decode after the
    // first frame finds, and the stops still play.
    { "map deleted", [] { QFile::remove(QStringLiteral("karta.jpg")); }, "file-missing", Severity::Error, 0,
      QStringLiteral("karta.jpg"), "the stop list stays empty" },
    { "PNG data saved as the map",
      [] { write(QStringLiteral("karta.jpg"), encodedPicture(QSize(2600, 1700), "PNG")); },
      "picture-format-mismatch", Severity::Error, 0, QStringLiteral("karta.jpg"),
      "just after start-up; the stops still play" },
    { "map cut short",
      [] { copyFixture(QStringLiteral("pictures/truncated-in-scan.jpg"), QStringLiteral("karta.jpg")); },
      "picture-undecodable", Severity::Error, 0, QStringLiteral("karta.jpg"),
      "just after start-up; the stops still play" },
    { "map beyond the loader's budget",
      [] { write(QStringLiteral("karta.jpg"), jpegClaiming(QSize(20000, 8000))); }, "picture-too-large",
      Severity::Error, 0, QStringLiteral("karta.jpg"), "just after start-up; the stops still play" },
    { "hotspot beyond the map's width",
      [] { editCatalogue(QStringLiteral("X=1180"), QStringLiteral("X=2700")); }, "hotspot-off-map",
      Severity::Error, 1, QString() },
    { "hotspot at the map's edge", [] { editCatalogue(QStringLiteral("X=1180"), QStringLiteral("X=2595")); },
      "hotspot-near-edge", Severity::Warning, 1, QString() },
    { "two hotspots overlap",
      [] {
          // Moves another hotspot next to that of stop 1, whose X is 1180: 1540 becomes 1190, only
          // 10 pixels away. The Y is moved as well, because squares overlap only when they are
          // close in both directions.
          editCatalogue(QStringLiteral("X=1540"), QStringLiteral("X=1190"));
          editCatalogue(QStringLiteral("Y=795"), QStringLiteral("Y=710"));
      },
      "hotspots-overlap", Severity::Warning, 1, QString() },
    { "stop picture missing", [] { QFile::remove(QStringLiteral("Images/03.jpg")); }, "file-missing",
      Severity::Error, 3, QStringLiteral("Images\\03.jpg") },
    { "stop picture cut short",
      [] { copyFixture(QStringLiteral("pictures/truncated-in-scan.jpg"), QStringLiteral("Images/03.jpg")); },
      "picture-undecodable", Severity::Error, 3, QStringLiteral("Images\\03.jpg") },
    { "slide cut short",
      [] {
          copyFixture(QStringLiteral("pictures/truncated-after-sof.jpg"), QStringLiteral("Images/s02a.jpg"));
      },
      "picture-undecodable", Severity::Error, 2, QStringLiteral("Images\\s02a.jpg") },
    { "slide with an extension the player cannot decode",
      [] { editCatalogue(QStringLiteral("s02a.jpg"), QStringLiteral("s02a.png")); }, "picture-extension",
      Severity::Error, 2, QStringLiteral("Images\\s02a.png") },
    { "slide name leaves the tour",
      [] { editCatalogue(QStringLiteral("s02a.jpg"), QStringLiteral("..\\..\\a.jpg")); }, "file-outside-tour",
      Severity::Error, 2, QString() },
    { "slide name is a folder",
      [] {
          // The file has to go first, since a folder cannot be made under a name that a file
          // already has.
          QFile::remove(QStringLiteral("Images/s02a.jpg"));
          QDir().mkpath(QStringLiteral("Images/s02a.jpg"));
      },
      "file-is-folder", Severity::Error, 2, QString() },
    { "picture found under other letter case",
      [] { QFile::rename(QStringLiteral("Images/05.jpg"), QStringLiteral("Images/05.JPG")); },
      "file-name-case", Severity::Note, 5, QStringLiteral("Images\\05.jpg") },
    { "progressive stop picture",
      [] {
          QImage image(400, 300, QImage::Format_RGB32);
          image.fill(Qt::darkCyan);
          QImageWriter writer(QStringLiteral("Images/02.jpg"), "jpeg");
          // Must be set before write, which is when the writer encodes the picture.
          writer.setProgressiveScanWrite(true);
          writer.write(image);
      },
      "picture-progressive", Severity::Note, 2, QString() },
    { "picture turned by its EXIF orientation",
      [] {
          write(QStringLiteral("Images/02.jpg"),
                withExifOrientation(encodedPicture(QSize(400, 300), "JPEG"), 6));
      },
      // The loader turns pictures upright, so the mark is only worth knowing.
      "picture-orientation", Severity::Note, 2, QString() },
    { "stop picture so flat that its view is 0 pixels high",
      [] { write(QStringLiteral("Images/04.jpg"), encodedPicture(QSize(4000, 2), "JPEG")); },
      "picture-view-empty", Severity::Warning, 4, QString() },
    { "square stop picture larger than the wide panel of 1920x1080",
      [] { write(QStringLiteral("Images/04.jpg"), encodedPicture(QSize(1000, 1000), "JPEG")); },
      "picture-clipped", Severity::Note, 4, QString() },
    { "map smaller than the screens",
      [] {},
      "map-smaller-than-screen",
      Severity::Warning,
      0,
      QString(),
      nullptr,
      nullptr,
      { QSize(1024, 768), QSize(2880, 1800) } },
    // The player tells audio by its content, so these play, with their real length.
    { "WAV saved as .mp3", [] { write(QStringLiteral("FULL/04.mp3"), wav(60)); }, "audio-content-mismatch",
      Severity::Warning, 4, QString() },
    { "Ogg saved as .mp3",
      [] { copyFixture(QStringLiteral("audio/tone-8khz.ogg"), QStringLiteral("FULL/04.mp3")); },
      "audio-content-mismatch", Severity::Warning, 4, QString(), nullptr, "slide-after-track-end" },
    { "audio missing", [] { QFile::remove(QStringLiteral("FULL/06.mp3")); }, "file-missing", Severity::Error,
      6, QStringLiteral("FULL\\06.mp3") },
    { "audio that holds no sound",
      [] { write(QStringLiteral("FULL/06.mp3"), QByteArray("not audio at all")); }, "audio-unplayable",
      Severity::Error, 6, QString() },
    { "VBR track without a Xing header",
      [] { copyFixture(QStringLiteral("audio/vbr-without-xing-header.mp3"), QStringLiteral("FULL/07.mp3")); },
      "audio-vbr-without-xing", Severity::Note, 7, QString(), nullptr, "slide-after-track-end" },
    { "stop text saved by Notepad as Unicode",
      [] {
          // The text is decoded first and then written out again as UTF-16, so the words stay the
          // same and only the encoding changes.
          const QString text = TextCodec::fromWindows1251(read(QStringLiteral("TEXT/02.txt")));
          QByteArray bytes("\xFF\xFE");
          // QString holds 16-bit units, so the byte count is twice its size. The units are copied
          // in the machine's own order, which fits the FF FE mark on a little-endian machine.
          bytes.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
          write(QStringLiteral("TEXT/02.txt"), bytes);
      },
      "text-encoding", byPlayer(playerReadsUtf16()), 2, QString() },
    { "stop text saved as UTF-16 without a byte-order mark",
      [] {
          const QString text = TextCodec::fromWindows1251(read(QStringLiteral("TEXT/02.txt")));
          write(QStringLiteral("TEXT/02.txt"),
                QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2));
      },
      "text-encoding", byPlayer(playerReadsUtf16WithoutMark()), 2, QString() },
    { "RTF text cut short",
      [] { write(QStringLiteral("TEXT/01.txt"), read(QStringLiteral("TEXT/01.txt")).left(600)); },
      "rtf-truncated", Severity::Warning, 1, QString() },
    { "stop text with an undefined byte",
      [] { write(QStringLiteral("TEXT/02.txt"), read(QStringLiteral("TEXT/02.txt")) + "\x98\r\n"); },
      "text-undecodable", Severity::Warning, 2, QString() },
    { "empty stop text", [] { write(QStringLiteral("TEXT/05.txt"), QByteArray()); }, "text-empty",
      Severity::Warning, 5, QString() },
    { "RTF text with a picture",
      [] {
          copyFixture(QStringLiteral("rtf/word-generator-pict-bin-field.rtf"), QStringLiteral("TEXT/05.txt"));
      },
      "rtf-unsupported", Severity::Note, 5, QString() },
    { "catalogue saved as UTF-8 with a byte-order mark",
      [] { write(QStringLiteral("config.txt"), QByteArray("\xEF\xBB\xBF") + catalogueText().toUtf8()); },
      "catalogue-bom", playerSkipsUtf8Bom() ? Severity::Note : Severity::Warning, 0, QString() },
    { "catalogue missing", [] { QFile::remove(QStringLiteral("config.txt")); }, "catalogue-missing",
      Severity::Error, 0, QString() },
    { "no [ENDCONFIG]", [] { editCatalogue(QStringLiteral("[ENDCONFIG]"), QStringLiteral("[ENDCONFlG]")); },
      "endconfig-missing", Severity::Error, 0, QString() },
    { "Number written with a space before its =",
      [] { editCatalogue(QStringLiteral("Number=8"), QStringLiteral("Number =8")); }, "key-missing",
      Severity::Error, 0, QString() },
    { "title key missing", [] { editCatalogue(QStringLiteral("Name="), QStringLiteral("Nme=")); },
      "key-missing", Severity::Warning, 0, QString() },
    { "Number larger than the sections",
      [] { editCatalogue(QStringLiteral("Number=8"), QStringLiteral("Number=9")); }, "section-missing",
      Severity::Error, 9, QString() },
    { "Number smaller than the sections",
      [] { editCatalogue(QStringLiteral("Number=8"), QStringLiteral("Number=7")); }, "section-surplus",
      Severity::Warning, 0, QString() },
    { "last section without [END]",
      [] {
          // The file ends inside the last section, before its [END].
          QStringList lines = catalogueText().split(QStringLiteral("\r\n"));
          // The search for [END] goes backwards from [Instructions], which gives the end of the
          // last section. Everything from that line on is dropped, the [Instructions] header
          // included. The row still allows only the one finding, so the checker must not add
          // errors or warnings for the blocks lost behind the cut.
          const qsizetype instructions = lines.indexOf(QStringLiteral("[Instructions]"));
          const qsizetype end = lines.lastIndexOf(QStringLiteral("[END]"), instructions);
          write(QStringLiteral("config.txt"), lines.mid(0, end).join(QStringLiteral("\r\n")).toUtf8());
      },
      "section-no-end", Severity::Error, 8, QString() },
    { "[Instructions] without its [END]",
      [] {
          QStringList lines = catalogueText().split(QStringLiteral("\r\n"));
          // Searching for [END] from the header onwards passes over those of the stops' sections,
          // so only the one that closes the instructions is removed.
          const qsizetype at = lines.indexOf(QStringLiteral("[Instructions]"));
          const qsizetype end = lines.indexOf(QStringLiteral("[END]"), at);
          lines.removeAt(end);
          write(QStringLiteral("config.txt"), lines.join(QStringLiteral("\r\n")).toUtf8());
      },
      "instructions-no-end", Severity::Warning, 0, QString() },
    { "no [About] block", [] { editCatalogue(QStringLiteral("[About]"), QStringLiteral("[Abuot]")); },
      "about-missing", Severity::Warning, 0, QString() },
    { "slide line without the space before its caption",
      [] { editCatalogue(QStringLiteral("s02b.jpg 00:14 "), QStringLiteral("s02b.jpg 00:14")); },
      "slide-line-malformed", Severity::Warning, 2, QString() },
    { "hotspot X with a space in it",
      [] { editCatalogue(QStringLiteral("X=1180"), QStringLiteral("X=11 80")); }, "hotspot-invalid",
      Severity::Error, 1, QString() },
    { "Size with a space after its digits",
      [] { editCatalogue(QStringLiteral("Size=0"), QStringLiteral("Size=0 ")); }, "key-invalid",
      Severity::Error, 0, QString() },
    { "slide due after the track's end",
      [] { editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 09:14")); },
      "slide-after-track-end", Severity::Warning, 2, QString() },
    { "slide earlier than the one before",
      [] { editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 00:02")); },
      "slide-time-out-of-order", Severity::Warning, 2, QString() },
    { "two slides at one time",
      [] { editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 00:04")); },
      "slide-time-equal", Severity::Warning, 2, QString() },
    { "slide time not mm:ss",
      [] { editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 0a:14")); },
      "slide-time-malformed", Severity::Error, 2, QString() },
};

// The row's name becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores. "[END]" for example turns into "_END_". The names must still differ from one
// another after that, as test names have to be unique.
INSTANTIATE_TEST_SUITE_P(TourCheck, BrokenTours, ::testing::ValuesIn(kBrokenTours),
                         [](const ::testing::TestParamInfo<BrokenTour> &row) {
                             std::string name = row.param.name;
                             for (char &c : name) {
                                 // The cast matters because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

// `count` MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each,
// silent), one after the other.
QByteArray mpegFrames(int count)
{
    // 144 * 128000 / 44100 is 417.96, and a frame without padding takes the whole part, 417 bytes.
    // With that length each header lies exactly where the one before it says the next frame
    // begins.
    QByteArray frame(417, '\0');
    frame[0] = char(0xff);
    frame[1] = char(0xfb);
    frame[2] = char(0x90);
    return frame.repeated(count);
}

struct AudioAgreement
{
    const char *name;
    QByteArray bytes;
    bool playerPlays;
};

// The checker tells whether a track plays as the player's own audio layer does:
// a few frame headers in a row are no MPEG audio to the player unless they run
// exactly to the end of the file.
TEST(TourCheck, SaysATrackPlaysExactlyWhenThePlayerPlaysIt)
{
    // Filler without a frame header in it, so a chain of frames ends where this begins.
    const QByteArray other(6000, 'x');
    // The rows with chained frames surround the player's limit: three followed by other data are
    // not enough, four are, and three do when they end the file. In the ID3v2 row the tag states a
    // size of 10, which the ten zero bytes after its header fill, so the FLAC data starts right
    // behind the tag.
    const AudioAgreement rows[] = {
        { "two chained frames, then other data", mpegFrames(2) + other, false },
        { "three chained frames, then other data", mpegFrames(3) + other, false },
        { "four chained frames, then other data", mpegFrames(4) + other, true },
        { "three chained frames that end the file", mpegFrames(3), true },
        { "other data, then three chained frames", other + mpegFrames(3) + other, false },
        // The player finds FLAC past an ID3v2 tag, so its stated length is read there too.
        { "FLAC after an ID3v2 tag",
          QByteArray("ID3\x03\0\0\0\0\0\x0a", 10) + QByteArray(10, '\0')
              + read(kFixtures + QStringLiteral("/audio/tone-8khz.flac")),
          true },
    };
    for (const AudioAgreement &row : rows) {
        SCOPED_TRACE(row.name);
        DemoCopy tour;
        write(QStringLiteral("FULL/06.mp3"), row.bytes);
        bool playerPlays = true;
        try {
            // SDL's dummy audio driver needs no sound device, so the test also runs on a machine
            // without one.
            SdlMediaPlayer player(QByteArrayLiteral("dummy"));
            player.FileName = QStringLiteral("FULL\\06.mp3");
            player.Open();
        } catch (const Error &) {
            playerPlays = false;
        }
        // The player is held to the row first and the checker to the player afterwards. If the
        // player's rules change, this line shows it, apart from any disagreement of the checker.
        EXPECT_EQ(playerPlays, row.playerPlays);
        const TourCheckResult result = checkHere();
        bool checkerRefuses = false;
        for (const Finding &f : result.findings) {
            // A content mismatch counts as a refusal only when it is an error. As a warning it
            // means that the track plays in spite of its extension, as with a WAV saved as .mp3.
            checkerRefuses = checkerRefuses
                || (f.stop == 6 && f.severity == Severity::Error
                    && (f.code == u"audio-unplayable" || f.code == u"audio-content-mismatch"));
        }
        EXPECT_EQ(!checkerRefuses, playerPlays) << describe(result);
    }
}

// An APP1 EXIF block as the loader meets it: TIFF data in Intel order with the
// given magic number and one orientation entry of the given type.
QByteArray exifBlock(int orientation, int magic, int type)
{
    QByteArray exif = QByteArray::fromHex("FFE10022457869660000"
                                          "49492A0008000000"
                                          "0100"
                                          "120103000100000006000000"
                                          "00000000");
    // The three changed bytes are the low bytes of their fields, as Intel order puts them first:
    // the magic number at 12, behind the 10 bytes before the TIFF data and its two order letters,
    // the entry's type at 22 and its value at 28.
    exif[12] = char(magic);
    exif[22] = char(type);
    exif[28] = char(orientation);
    return exif;
}

struct OrientationAgreement
{
    const char *name;
    QByteArray app1; // the APP1 segments put right after the start of the picture
    bool playerTurns;
};

// The checker reports an EXIF orientation exactly when the player's loader turns
// the picture by it: the loader reads only the first EXIF block, and only
// TIFF data with the magic 42 and an orientation stored as a SHORT.
TEST(TourCheck, ReportsAnOrientationExactlyWhenTheLoaderTurnsThePicture)
{
    // The segment's stated length is hex 22, or 34: two bytes for the length itself, 29 for the
    // name with its closing zero, and three spaces. It has to add up, or a reader would not find
    // the EXIF block that follows.
    const QByteArray xmp = QByteArray::fromHex("FFE10022") + QByteArray("http://ns.adobe.com/xap/1.0/\0", 29)
        + QByteArray(3, ' ');
    const OrientationAgreement rows[] = {
        { "orientation 6 as a SHORT, magic 42", exifBlock(6, 42, 3), true },
        { "TIFF magic 43", exifBlock(6, 43, 3), false },
        { "orientation stored as a LONG", exifBlock(6, 42, 4), false },
        { "a good block after one with the wrong magic", exifBlock(6, 43, 3) + exifBlock(6, 42, 3), false },
        { "an XMP block before the EXIF block", xmp + exifBlock(6, 42, 3), true },
    };
    for (const OrientationAgreement &row : rows) {
        SCOPED_TRACE(row.name);
        DemoCopy tour;
        QByteArray jpeg = encodedPicture(QSize(400, 300), "JPEG");
        jpeg.insert(2, row.app1);
        write(QStringLiteral("Images/02.jpg"), jpeg);
        const Picture picture = PictureLoader::load(QStringLiteral("Images\\02.jpg"));
        // Orientation 6 is a quarter turn, so a picture of 400x300 that was turned reports
        // 300x400. The sides must differ for this to show anything.
        const bool playerTurns = picture.naturalWidth == 300 && picture.naturalHeight == 400;
        EXPECT_EQ(playerTurns, row.playerTurns);
        const TourCheckResult result = checkHere();
        bool reported = false;
        for (const Finding &f : result.findings)
            reported = reported || (f.stop == 2 && f.code == u"picture-orientation");
        // Compared with what the loader just did and not with the row, so that the checker follows
        // the loader even where the row is out of date.
        EXPECT_EQ(reported, playerTurns) << describe(result);
    }
}

// The lines an inexact [END] lets into a section as slides are one fault, an
// error (each is an error box while the stop plays), not three per line.
TEST(TourCheck, AnInexactEndIsOneFaultNotOnePerLineItLetsIn)
{
    DemoCopy tour;
    // Only the first [END] is changed, the one that closes stop 1, so its section runs on to the
    // [END] of stop 2.
    editCatalogue(QStringLiteral("[END]"), QStringLiteral("[End]"));
    const TourCheckResult result = checkHere();
    QStringList stop1;
    for (const Finding &f : result.findings) {
        if (f.stop == 1 && f.severity != Severity::Note)
            stop1.append(f.code);
    }
    EXPECT_EQ(stop1, QStringList { QStringLiteral("end-marker-inexact") }) << describe(result);
    EXPECT_EQ(result.stops.at(0).slides.size(), 13); // the three slides, [End] and nine lines after it
    // Only a lower limit, because the stops whose sections were swallowed or not found give errors
    // of their own.
    EXPECT_GE(result.count(Severity::Error), 1);
}

// Findings name the catalogue line as an editor numbers it (the first line is
// line 1), and their sentences point at the real mistake: the folder with a
// space in its name, the doubled extension, the section an inexact [END]
// runs over.
TEST(TourCheck, FindingsNameTheEditorsLineAndTheRealMistake)
{
    struct Case
    {
        const char *name;
        std::function<void()> breakIt;
        const char *code;
        qint32 stop;
        qint32 line; // -1: none
        QStringList says;
    };
    const Case cases[] = {
        { "hotspot off the map",
          [] { editCatalogue(QStringLiteral("X=1180"), QStringLiteral("X=2700")); },
          "hotspot-off-map",
          1,
          6,
          {} },
        { "slide after the track's end",
          [] { editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 09:14")); },
          "slide-after-track-end",
          2,
          23,
          {} },
        { "stop 1 ended by [end]",
          [] { editCatalogue(QStringLiteral("[END]"), QStringLiteral("[end]")); },
          "end-marker-inexact",
          1,
          14,
          { QStringLiteral("Line 14 reads"),
            QStringLiteral("the 9 lines after it, up to the exact [END] on line 24") } },
        { "stop 1 ended by [end], so stop 2's header is read as slides",
          [] { editCatalogue(QStringLiteral("[END]"), QStringLiteral("[end]")); },
          "section-missing",
          2,
          16,
          { QStringLiteral("line 16 reads"), QStringLiteral("inside the section of stop 1"),
            QStringLiteral("on line 24") } },
        { "stop 1 ended by [end]: later stops wait for stop 2",
          [] { editCatalogue(QStringLiteral("[END]"), QStringLiteral("[end]")); },
          "section-missing",
          3,
          26,
          { QStringLiteral("after the section of stop 2, which it did not find") } },
        { "[Instructions] without its [END]",
          [] {
              QStringList lines = catalogueText().split(QStringLiteral("\r\n"));
              const qsizetype at = lines.indexOf(QStringLiteral("[Instructions]"));
              lines.removeAt(lines.indexOf(QStringLiteral("[END]"), at));
              write(QStringLiteral("config.txt"), lines.join(QStringLiteral("\r\n")).toUtf8());
          },
          "instructions-no-end",
          0,
          91,
          { QStringLiteral("on line 105"), QStringLiteral("lines 92 to 113") } },
        { "text folder saved with a space at the end of its name",
          [] { QDir().rename(QStringLiteral("TEXT"), QStringLiteral("TEXT ")); },
          "file-missing",
          3,
          -1,
          { QStringLiteral("there is \u201cTEXT \u201d") } },
        { "track saved with a doubled extension",
          [] { QDir().rename(QStringLiteral("FULL/03.mp3"), QStringLiteral("FULL/03.mp3.mp3")); },
          "file-missing",
          3,
          -1,
          { QStringLiteral("\u201c03.mp3.mp3\u201d") } },
        { "slide time with 75 seconds",
          [] { editCatalogue(QStringLiteral("s01b.jpg 00:18"), QStringLiteral("s01b.jpg 00:75")); },
          "slide-time-seconds",
          1,
          12,
          { QStringLiteral("counts it as 01:15 (75.0 s), so write it as 01:15") } },
        { "zero-byte slide",
          [] { write(QStringLiteral("Images/s03b.jpg"), QByteArray()); },
          "picture-undecodable",
          3,
          33,
          { QStringLiteral("empty file (0 bytes)") } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DemoCopy tour;
        c.breakIt();
        const TourCheckResult result = checkHere();
        // Takes the first finding with the row's code and stop. Others may be there as well:
        // renaming the text folder, for instance, concerns more stops than the one the row looks
        // at.
        const auto it = std::find_if(result.findings.cbegin(), result.findings.cend(), [&](const Finding &f) {
            return f.code == QLatin1String(c.code) && f.stop == c.stop;
        });
        // Has to be an ASSERT, as the lines below read through the iterator.
        ASSERT_NE(it, result.findings.cend()) << describe(result);
        EXPECT_EQ(it->line, c.line) << describe(result);
        for (const QString &words : c.says)
            EXPECT_TRUE(it->message.contains(words)) << words.toStdString() << "\n"
                                                     << it->message.toStdString();
    }
}

// Runs the checker's entry point inside the test process. The tests that need the real program
// start it with QProcess instead.
ToolRun runTool(const QStringList &arguments)
{
    return runToolWith(TourCheckTool::run, arguments);
}

TEST(TourCheckTool, ExitStatusesTellErrorsWarningsAndBadUsageApart)
{
    // All three copies stay alive, and the helpers work on the current folder, so the copy to be
    // spoiled is made current before each edit. The clean one is made current last.
    DemoCopy clean;
    DemoCopy warned;
    QDir::setCurrent(warned.path());
    editCatalogue(QStringLiteral("Number=8"), QStringLiteral("Number=7"));
    DemoCopy failed;
    QDir::setCurrent(failed.path());
    QFile::remove(QStringLiteral("karta.jpg"));
    QDir::setCurrent(clean.path());

    // 0 means nothing above a note, 1 errors, 2 bad usage and 3 warnings only. With --strict the 3
    // becomes a 1. The tour without its map passes with --catalogue-only because its catalogue
    // still reads.
    struct Case
    {
        const char *name;
        QStringList arguments;
        int code;
    } cases[] = {
        { "clean", { clean.path() }, 0 },
        { "warnings only", { warned.path() }, 3 },
        { "strict turns warnings into errors", { QStringLiteral("--strict"), warned.path() }, 1 },
        { "errors", { failed.path() }, 1 },
        { "errors, strict", { QStringLiteral("--strict"), failed.path() }, 1 },
        { "catalogue only, catalogue reads", { QStringLiteral("--catalogue-only"), failed.path() }, 0 },
        { "unknown option", { QStringLiteral("--fast") }, 2 },
        { "bad screen", { QStringLiteral("--screen"), QStringLiteral("1024by768") }, 2 },
        { "screen without value", { QStringLiteral("--screen") }, 2 },
        { "two folders", { clean.path(), warned.path() }, 2 },
        { "not a folder", { clean.path() + QStringLiteral("/config.txt") }, 2 },
        { "help", { QStringLiteral("--help") }, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ToolRun run = runTool(c.arguments);
        EXPECT_EQ(run.code, c.code) << run.out.toStdString() << run.err.toStdString();
        // Each kind of bad usage must also show how the tool is called, on the error stream.
        if (c.code == 2) {
            EXPECT_TRUE(run.err.contains(QStringLiteral("usage:"))) << run.err.toStdString();
        }
    }
    // An author who names config.txt itself is told to name its folder.
    const ToolRun file = runTool({ clean.path() + QStringLiteral("/config.txt") });
    EXPECT_TRUE(file.err.contains(QStringLiteral("is a file; give the tour folder that holds config.txt")))
        << file.err.toStdString();
    // A folder the checker cannot open is named with the system's reason.
    const ToolRun none = runTool({ clean.path() + QStringLiteral("/no-such-tour") });
    // The reason is taken from the system through ENOENT and not spelled out, so the test does not
    // depend on how the system words it.
    EXPECT_EQ(none.code, 2);
    EXPECT_TRUE(none.err.contains(QStringLiteral("cannot open the tour folder '%1/no-such-tour': %2")
                                      .arg(clean.path(), qt_error_string(ENOENT))))
        << none.err.toStdString();
}

TEST(TourCheckTool, TextReportGroupsByStopAndEndsWithASummary)
{
    DemoCopy tour;
    QFile::remove(QStringLiteral("Images/03.jpg"));
    // Lowering Number leaves the eighth section unused. That gives the one warning, and it is also
    // why the summary speaks of 7 stops.
    editCatalogue(QStringLiteral("Number=8"), QStringLiteral("Number=7"));
    const ToolRun run = runTool({ QStringLiteral("--screen"), QStringLiteral("800x600") });
    EXPECT_EQ(run.code, 1);
    // The output is trimmed first, so the last entry is the summary and not an empty piece after
    // the final line break.
    const QStringList lines = run.out.trimmed().split(u'\n');
    EXPECT_EQ(lines.value(1), QStringLiteral("Screens: 800x600"));
    const qsizetype stop3 = lines.indexOf(QRegularExpression(QStringLiteral("^Stop 3: .*")));
    const qsizetype stop4 = lines.indexOf(QRegularExpression(QStringLiteral("^Stop 4: .*")));
    ASSERT_GE(stop3, 0);
    EXPECT_TRUE(lines.value(stop3 + 1).startsWith(QStringLiteral("  error   file-missing (Images\\03.jpg")))
        << run.out.toStdString();
    // Stop 3 has its heading and one finding, then comes the blank line, so the next heading is
    // three lines further down. A second finding under stop 3 would move it.
    EXPECT_EQ(stop4, stop3 + 3); // a blank line, then the next stop
    EXPECT_TRUE(run.out.contains(QStringLiteral("section-surplus (config.txt line ")));
    EXPECT_EQ(lines.last(), QStringLiteral("1 error, 1 warning, 0 notes in 7 stops."));
}

TEST(TourCheckTool, JsonHoldsFindingsStopsAndTheCatalogueReport)
{
    DemoCopy tour;
    editCatalogue(QStringLiteral("s02b.jpg 00:14"), QStringLiteral("s02b.jpg 09:14"));
    const ToolRun run = runTool({ QStringLiteral("--json") });
    EXPECT_EQ(run.code, 3);
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();

    EXPECT_EQ(report.value(QStringLiteral("formatVersion")).toInt(), 1);
    EXPECT_EQ(report.value(QStringLiteral("screens")).toArray(),
              QJsonArray({ QStringLiteral("1024x768"), QStringLiteral("1920x1080") }));
    EXPECT_EQ(report.value(QStringLiteral("catalogue")).toObject().value(QStringLiteral("stopCount")).toInt(),
              8);
    EXPECT_EQ(report.value(QStringLiteral("map")).toObject(),
              QJsonObject({ { QStringLiteral("width"), 2600 }, { QStringLiteral("height"), 1700 } }));
    const QJsonObject summary = report.value(QStringLiteral("summary")).toObject();
    EXPECT_EQ(summary.value(QStringLiteral("errors")).toInt(), 0);
    EXPECT_EQ(summary.value(QStringLiteral("warnings")).toInt(), 1);
    EXPECT_EQ(summary.value(QStringLiteral("exitStatus")).toInt(), 3);

    const QJsonArray findings = report.value(QStringLiteral("findings")).toArray();
    // Notes are part of this array as well, so the demo tour must give none for the size to be 1.
    ASSERT_EQ(findings.size(), 1) << run.out.toStdString();
    const QJsonObject finding = findings.at(0).toObject();
    // QJsonObject returns its keys sorted, so this list has to be alphabetical, whatever order the
    // tool adds them in.
    EXPECT_EQ(finding.keys(),
              QStringList({ QStringLiteral("code"), QStringLiteral("file"), QStringLiteral("line"),
                            QStringLiteral("message"), QStringLiteral("severity"), QStringLiteral("stop") }));
    EXPECT_EQ(finding.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
    EXPECT_EQ(finding.value(QStringLiteral("code")).toString(), QStringLiteral("slide-after-track-end"));
    EXPECT_EQ(finding.value(QStringLiteral("stop")).toInt(), 2);
    EXPECT_EQ(finding.value(QStringLiteral("file")).toString(), QStringLiteral("Images\\s02b.jpg"));
    EXPECT_EQ(finding.value(QStringLiteral("line")).toInt(), 23); // as an editor numbers it

    const QJsonArray stops = report.value(QStringLiteral("stops")).toArray();
    ASSERT_EQ(stops.size(), 8);
    const QJsonObject stop2 = stops.at(1).toObject();
    EXPECT_EQ(stop2.value(QStringLiteral("number")).toInt(), 2);
    EXPECT_GT(stop2.value(QStringLiteral("lengthMs")).toInt(), 20000);
    EXPECT_EQ(stop2.value(QStringLiteral("audioKind")).toString(), QStringLiteral("MPEG audio"));
    const QJsonArray slides = stop2.value(QStringLiteral("slides")).toArray();
    ASSERT_EQ(slides.size(), 2);
    // 09:14 is 9 * 60 + 14 = 554 seconds.
    EXPECT_EQ(slides.at(1).toObject().value(QStringLiteral("timeMs")).toInt(), 554000);
    const QJsonArray screens = stop2.value(QStringLiteral("screens")).toArray();
    ASSERT_EQ(screens.size(), 2);
    const QJsonObject small = screens.at(0).toObject();
    EXPECT_EQ(small.value(QStringLiteral("screen")).toString(), QStringLiteral("1024x768"));
    EXPECT_EQ(small.value(QStringLiteral("pictureRect")).toObject(),
              QJsonObject({ { QStringLiteral("x"), 53 },
                            { QStringLiteral("y"), 118 },
                            { QStringLiteral("width"), 400 },
                            { QStringLiteral("height"), 300 } }));
    // Worked out from the report's own length and line count. The demo track or its text can
    // change without touching this check, as long as the division in whole milliseconds stays.
    EXPECT_EQ(small.value(QStringLiteral("scrollStepMs")).toInt(),
              stop2.value(QStringLiteral("lengthMs")).toInt()
                  / small.value(QStringLiteral("displayLines")).toInt());
}

TEST(TourCheckTool, HtmlPageIsWellFormedSelfContainedAndNamesEveryStop)
{
    DemoCopy tour;
    QTemporaryDir out;
    // The folder report does not exist yet, so this also shows that the tool creates the folder it
    // is given.
    const ToolRun run = runTool({ QStringLiteral("--html"), out.path() + QStringLiteral("/report") });
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    const QString page = QString::fromUtf8(read(out.path() + QStringLiteral("/report/index.html")));
    ASSERT_TRUE(page.startsWith(QStringLiteral("<!DOCTYPE html>")));

    // Well formed: the page parses as XML once its doctype is set aside.
    QXmlStreamReader xml(page.mid(page.indexOf(QStringLiteral("<html"))));
    int images = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        // Pictures come in two forms, HTML img elements with a src and SVG image elements with an
        // href. Both must carry their data inside the page, or it would lose its pictures when
        // moved.
        if (xml.isStartElement() && (xml.name() == u"img" || xml.name() == u"image")) {
            ++images;
            const QString source
                = xml.attributes()
                      .value(xml.name() == u"img" ? QStringLiteral("src") : QStringLiteral("href"))
                      .toString();
            // The message is cut to 80 characters because an embedded picture can be very long.
            EXPECT_TRUE(source.startsWith(QStringLiteral("data:image/"))) << source.left(80).toStdString();
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line " << xml.lineNumber();
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
    EXPECT_FALSE(page.contains(QStringLiteral("src=\"http")) || page.contains(QStringLiteral("href=\"http")));
    // The names to look for are read through the catalogue's globals. They are reset and filled
    // again by a check of a second copy, so the loop does not rest on what the tool's run left
    // behind.
    ResetCatalogue();
    DemoCopy names;
    (void)TourCheck::checkCurrentFolder(TourCheckOptions());
    for (qint32 i = 0; i < UsableStopCount(); ++i) {
        // Names are compared in escaped form, as a name with & or < appears that way in the page.
        EXPECT_TRUE(page.contains(
            QStringLiteral("Stop %1: %2").arg(i + 1).arg(stops[size_t(i)].name.toHtmlEscaped())))
            << i + 1;
    }
    // Each stop's picture, its slides, the map, and the main window at each stop's start on both screens.
    EXPECT_GE(images, 8 + 22 + 1 + 2 * 9);
}

} // namespace

namespace {

// Starts the built program, because only there is the error stream a real pipe. One tour passes
// and the other fails, so both outcomes are seen to keep it empty.
TEST(TourCheckTool, ProgramWritesNothingToAStandardErrorThatIsNotATerminal)
{
    // No progress bar into a pipe, and the player's errors are findings, not log lines.
    DemoCopy broken;
    QFile::remove(QStringLiteral("config.txt"));
    for (const QString &tour : { kDemo, broken.path() }) {
        SCOPED_TRACE(tour.toStdString());
        QProcess tool;
        tool.start(QStringLiteral(SONAVIA_BINARY_DIR "/sonavia-tourcheck"), { tour });
        // Waits at most a minute, so a program that hangs fails the test instead of blocking it.
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), tour == kDemo ? 0 : 1);
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()), QString());
        // The summary must have arrived, which shows that the silence on the other stream is not
        // that of a program that did nothing.
        EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput()).contains(QStringLiteral(" notes in ")));
    }
}

} // namespace

namespace {

// Whether every folder from the root down to `path`, and `path` itself, lets
// other users through, as a tour and a program must for the kiosk's user.
bool othersCanReach(const QString &path)
{
    // Resolves links, so the folders walked are the real ones, and gives an absolute path, which
    // the loop needs to arrive at the root. It is empty for a path that does not exist, and that
    // counts as not reachable.
    QString on = QFileInfo(path).canonicalFilePath();
    if (on.isEmpty())
        return false;
    for (;;) {
        struct stat info
        {
        };
        // On a folder this bit allows passing through it, on a program it allows running it, so
        // one test serves the whole walk. The first place without it settles the answer.
        if (::stat(QFile::encodeName(on).constData(), &info) != 0 || (info.st_mode & S_IXOTH) == 0)
            return false;
        if (on == u"/")
            return true;
        on = QFileInfo(on).path();
    }
}

// A demo tour copy that other users may read, as one installed under /srv.
void openToOthers(const QString &tour)
{
    // The temporary folder is created for its owner alone, and the iterator below lists only what
    // is inside it, so the folder itself is opened here.
    ASSERT_EQ(::chmod(QFile::encodeName(tour).constData(), 0755), 0);
    QDirIterator it(tour, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // Folders need the execute bit to be entered, files do not, hence the two modes.
        ASSERT_EQ(::chmod(QFile::encodeName(entry).constData(), it.fileInfo().isDir() ? 0755 : 0644), 0);
    }
}

// Takes rights away after openToOthers has given them. The path is relative, so the tour to change
// must be the current folder.
void closeToOthers(const QString &relative, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(relative).constData(), mode), 0) << relative.toStdString();
}

// Why this process cannot check a tour in the temporary folder with the rights
// of nobody; empty when it can: it is root, and nobody can reach the tour and
// the built program.
std::string cannotCheckAsNobody()
{
    // The effective user counts, as it decides what the process may do. Being root is asked first,
    // since nothing below matters without it.
    if (geteuid() != 0)
        return "taking another user's rights needs root";
    if (!UserSwitch::find(QStringLiteral("nobody")))
        return "the system has no user nobody";
    if (!othersCanReach(ToolProgram::path()))
        return "the built program is not reachable by other users";
    if (!othersCanReach(QDir::tempPath()))
        return "the temporary folder is not reachable by other users";
    return std::string();
}

TEST(TourCheckTool, ReadsTheTourWithTheRightsOfTheUserItIsToldTo)
{
    if (const std::string why = cannotCheckAsNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // Without --as-user the tool reads as the kiosk's user if the system has one and as root if
    // not. The row for the default therefore picks its expectations by the machine it runs on.
    const bool kioskUser = UserSwitch::find(UserSwitch::kKioskUser).has_value();
    const QString denied = qt_error_string(EACCES);
    const QString trackClosed
        = QStringLiteral("error   file-unreadable (FULL\\03.mp3): FULL\\03.mp3 cannot be read (%1)")
              .arg(denied);
    // The copy belongs to root, so mode 0600 shuts out nobody and leaves the track readable to
    // root. The same closed track can thus give an error in one row and none in another.
    auto closeTrack = [] {
        closeToOthers(QStringLiteral("FULL/03.mp3"), 0600);
    };
    const QString asNobody = QStringLiteral("Read as: nobody (");
    struct Case
    {
        const char *name;
        std::function<void()> close; // run in the tour folder, owned by root
        QStringList arguments; // before the folder
        int code;
        QStringList says; // in the report
        QStringList saysNot;
        QString errSays; // "%1" is the tour folder
    } cases[] = {
        { "a track only root may read, checked as nobody",
          closeTrack,
          { QStringLiteral("--as-user"), QStringLiteral("nobody") },
          1,
          { asNobody, trackClosed, QStringLiteral("1 error, 0 warnings") },
          {},
          QString() },
        { "the same, checked as root when told",
          closeTrack,
          { QStringLiteral("--as-user"), QStringLiteral("root") },
          0,
          { QStringLiteral("0 errors, 0 warnings") },
          { QStringLiteral("Read as:") },
          QString() },
        { kioskUser ? "the same by default, as the kiosk's user"
                    : "the same by default, as root without a kiosk's user",
          closeTrack,
          {},
          kioskUser ? 1 : 0,
          { kioskUser ? QStringLiteral("Read as: sonavia-kiosk (") : QStringLiteral("0 errors, 0 warnings"),
            kioskUser ? trackClosed : QStringLiteral("Tour: ") },
          kioskUser ? QStringList() : QStringList { QStringLiteral("Read as:") },
          QString() },
        { "a text folder nobody may not enter",
          [] { closeToOthers(QStringLiteral("TEXT"), 0700); },
          { QStringLiteral("--as-user"), QStringLiteral("nobody") },
          1,
          { QStringLiteral(
                "error   file-unreadable (TEXT\\01.txt): TEXT\\01.txt cannot be read (the folder TEXT "
                "may not be entered: %1)")
                .arg(denied) },
          { QStringLiteral("file-missing") },
          QString() },
        { "a catalogue only root may read",
          [] { closeToOthers(QStringLiteral("config.txt"), 0600); },
          { QStringLiteral("--as-user"), QStringLiteral("nobody") },
          1,
          { QStringLiteral("catalogue-missing (config.txt): config.txt cannot be read (%1)").arg(denied) },
          {},
          QString() },
        { "the catalogue report of that catalogue",
          [] { closeToOthers(QStringLiteral("config.txt"), 0600); },
          { QStringLiteral("--as-user"), QStringLiteral("nobody"), QStringLiteral("--catalogue-only") },
          1,
          { asNobody, QStringLiteral("The player reports: Cannot open file config.txt") },
          {},
          QString() },
        { "a tour folder nobody may not enter",
          [] { closeToOthers(QStringLiteral("."), 0700); },
          { QStringLiteral("--as-user"), QStringLiteral("nobody") },
          2,
          {},
          {},
          QStringLiteral("cannot open the tour folder '%1': %2").arg(QStringLiteral("%1"), denied) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DemoCopy tour;
        // Opening has to come before the row's closing, which it would otherwise undo. It also
        // ensures that the closed item is all that stands in nobody's way.
        openToOthers(tour.path());
        c.close();
        const ToolRun run = runTool(c.arguments + QStringList { tour.path() });
        EXPECT_EQ(run.code, c.code) << run.out.toStdString() << run.err.toStdString();
        for (const QString &words : c.says) {
            EXPECT_TRUE(run.out.contains(words)) << words.toStdString() << "\n" << run.out.toStdString();
        }
        for (const QString &words : c.saysNot) {
            EXPECT_FALSE(run.out.contains(words)) << words.toStdString() << "\n" << run.out.toStdString();
        }
        if (!c.errSays.isEmpty()) {
            // The row for the closed folder fills its text in two steps. There both values are
            // given to one arg call, which puts them in at once, so the literal %1 it inserts
            // survives as the place for the folder filled in here. Two chained calls would put the
            // system's reason there.
            EXPECT_TRUE(run.err.contains(c.errSays.arg(tour.path()))) << run.err.toStdString();
        }
    }
}

// What the child finds comes back in the JSON report, and the report page is
// written by root into a folder only root may enter.
TEST(TourCheckTool, ACheckAsAnotherUserHandsBackItsJsonAndRootWritesItsPage)
{
    if (const std::string why = cannotCheckAsNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    // The only fault is stop 3's track, which nobody may not read. Both runs below must therefore
    // report the same single error.
    DemoCopy tour;
    openToOthers(tour.path());
    closeToOthers(QStringLiteral("FULL/03.mp3"), 0600);

    const ToolRun json = runTool(
        { QStringLiteral("--as-user"), QStringLiteral("nobody"), QStringLiteral("--json"), tour.path() });
    EXPECT_EQ(json.code, 1) << json.err.toStdString();
    const QJsonObject report = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(report.value(QStringLiteral("readAs")).toString(), QStringLiteral("nobody"));
    const QJsonArray findings = report.value(QStringLiteral("findings")).toArray();
    // One finding of any severity: reading as another user must not bring findings of its own with
    // it.
    ASSERT_EQ(findings.size(), 1) << json.out.toStdString();
    EXPECT_EQ(findings.at(0).toObject().value(QStringLiteral("code")).toString(),
              QStringLiteral("file-unreadable"));
    EXPECT_EQ(findings.at(0).toObject().value(QStringLiteral("stop")).toInt(), 3);
    EXPECT_EQ(report.value(QStringLiteral("summary")).toObject().value(QStringLiteral("exitStatus")).toInt(),
              1);

    // Nobody cannot enter this folder, so the page can only appear in it if root does the writing
    // while the tour is still read as nobody.
    QTemporaryDir rootOnly; // mode 0700, owned by root
    const QString pageDir = rootOnly.path() + QStringLiteral("/report");
    const ToolRun html = runTool({ QStringLiteral("--as-user"), QStringLiteral("nobody"),
                                   QStringLiteral("--html"), pageDir, tour.path() });
    EXPECT_EQ(html.code, 1) << html.err.toStdString();
    EXPECT_TRUE(html.out.contains(QStringLiteral("Read as: nobody"))) << html.out.toStdString();
    const QString page = QString::fromUtf8(read(pageDir + QStringLiteral("/index.html")));
    EXPECT_TRUE(page.contains(QStringLiteral("read with the rights of the user nobody")));
    EXPECT_TRUE(page.contains(QStringLiteral("file-unreadable")));
    // The pictures of the main window must have been made as well, although the track of one stop
    // could not be read.
    EXPECT_FALSE(page.contains(QStringLiteral("rendering the main window failed")));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(pageDir + QStringLiteral("/index.html")).constData(), &info), 0);
    // The owner shows who created the page: 0 is root.
    EXPECT_EQ(info.st_uid, 0u);
}

// Only root may take another user's rights, and only a user the system has.
TEST(TourCheckTool, AnotherUsersRightsNeedRootAndAUserThatExists)
{
    DemoCopy tour;
    // This runs before the test asks whether it is root, so the message about the missing user
    // must come in both cases, ahead of any complaint about rights.
    const ToolRun unknown
        = runTool({ QStringLiteral("--as-user"), QStringLiteral("no-such-user-of-sonavia"), tour.path() });
    EXPECT_EQ(unknown.code, 2);
    EXPECT_TRUE(
        unknown.err.contains(QStringLiteral("--as-user no-such-user-of-sonavia: there is no such user")))
        << unknown.err.toStdString();
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("usage:")));
    EXPECT_EQ(unknown.out, QString());

    const QString refused = QStringLiteral("--as-user root: only root can take another user's rights");
    // An ordinary user meets the refusal directly. Even asking for root ends with status 2, as it
    // is a matter of how the tool was called and not of the tour.
    if (geteuid() != 0) {
        const ToolRun run = runTool({ QStringLiteral("--as-user"), QStringLiteral("root"), tour.path() });
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.err.contains(refused)) << run.err.toStdString();
        return;
    }
    // Run as root, the refusal is seen from the program started as nobody.
    if (const std::string why = cannotCheckAsNobody(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        GTEST_SKIP() << "starting the program as nobody needs setpriv";
    }
    // The account can be read without a test here, because cannotCheckAsNobody has already
    // returned a reason if it was not found.
    const UserSwitch::Account nobody = *UserSwitch::find(QStringLiteral("nobody"));
    openToOthers(tour.path());
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QStringLiteral("offscreen")); // the tests' screen is root's
    tool.setProcessEnvironment(environment);
    // The user and the group are both changed and the supplementary groups dropped, so the started
    // program keeps none of root's memberships.
    tool.start(setpriv,
               { QStringLiteral("--reuid=%1").arg(nobody.uid), QStringLiteral("--regid=%1").arg(nobody.gid),
                 QStringLiteral("--clear-groups"), ToolProgram::path(), QStringLiteral("--as-user"),
                 QStringLiteral("root"), tour.path() });
    ASSERT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 2);
    EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardError()).contains(refused));
    // The refusal must come before any report is printed.
    EXPECT_EQ(tool.readAllStandardOutput(), QByteArray());
}

// The broken tour with the EXIF mark expects just a note, and that rests on this answer.
TEST(TourCheck, AsksTheLoaderWhetherItTurnsPicturesUpright)
{
    // The player's loader turns an EXIF-rotated JPEG upright, and the probe sees it.
    EXPECT_TRUE(FileChecks::loaderTurnsPictures());
}

} // namespace

namespace {

// The page drawn from a result made by hand: which hotspot squares are marked,
// and where a slide past the track's end is drawn.
TEST(HtmlReport, MarksOffMapAndOverlappingHotspotsAndLateSlides)
{
    TourCheckResult result;
    result.screens = { QSize(1024, 768) };
    result.title = QStringLiteral("Marks & <signs>");
    result.mapSize = QSize(1000, 500);
    // The preview is half the size of the map in both directions, which has to agree with the
    // scale of 0.5 set below.
    result.mapPreview = QImage(500, 250, QImage::Format_RGB32);
    result.mapPreview.fill(Qt::white);
    result.mapScale = 0.5;
    // The first two are 20 and 10 pixels apart and overlap. The third has X=1200 on a map 1000
    // wide and lies outside it, and the last stands alone as the unmarked one.
    const QPoint hotspots[] = { { 100, 100 }, { 120, 110 }, { 1200, 200 }, { 600, 300 } };
    for (int i = 0; i < 4; ++i) {
        StopFacts stop;
        stop.number = i + 1;
        stop.name = QStringLiteral("Stop %1").arg(i + 1);
        stop.sectionRead = true;
        stop.hotspot = hotspots[i];
        stop.lengthMs = 20000;
        SlideFacts early;
        early.time = QStringLiteral("00:05");
        early.timeMs = 5000;
        early.caption = QStringLiteral("Early");
        // Copied from the early slide, then given its own time and caption. At 30 seconds it is
        // due 10 seconds after the track of 20 seconds has ended.
        SlideFacts late = early;
        late.time = QStringLiteral("00:30");
        late.timeMs = 30000;
        late.caption = QStringLiteral("Late");
        stop.slides = { early, late };
        result.stops.append(stop);
    }
    auto finding = [](const char *code, qint32 stop) {
        Finding f;
        f.severity = Severity::Warning;
        f.code = QLatin1String(code);
        f.stop = stop;
        f.message = QStringLiteral("Said.");
        return f;
    };
    // The overlap is reported for stop 1 alone, yet the page must mark two squares, so the partner
    // has to be found by the page itself.
    result.findings = { finding("hotspots-overlap", 1), finding("hotspot-off-map", 3) };

    const QString page = HtmlReport::page(result, {}, QStringLiteral("/tour"));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>Marks &amp; &lt;signs&gt;</h1>")));
    EXPECT_EQ(page.count(QStringLiteral("class=\"hot warn\"")), 2); // both of the overlapping pair
    EXPECT_EQ(page.count(QStringLiteral("class=\"hot off\"")), 1);
    // The closing quote is part of the search, so squares with a second class are not counted
    // again and just the plain one remains.
    EXPECT_EQ(page.count(QStringLiteral("class=\"hot\"")), 1);
    EXPECT_TRUE(page.contains(QStringLiteral(">3 (off the map)</text>")));
    // Every stop's timeline draws its late slide in red, after the track's end mark.
    EXPECT_EQ(page.count(QStringLiteral("class=\"late\"")), 4 * 2);
    EXPECT_EQ(page.count(QStringLiteral("class=\"mark\"")), 4);
    // The end mark is labelled with the track's length, 20000 ms, as minutes and seconds, once for
    // each of the four stops.
    EXPECT_EQ(page.count(QStringLiteral("00:20 end")), 4);
    // The summary counts in words: two warnings, and no "1 errors".
    EXPECT_TRUE(page.contains(QStringLiteral(">0 errors</span>")));
    EXPECT_TRUE(page.contains(QStringLiteral(">2 warnings</span>")));
    // Takes away the finding about the map's edge, which leaves one warning and so asks for the
    // singular.
    result.findings.removeLast();
    EXPECT_TRUE(
        HtmlReport::page(result, {}, QStringLiteral("/tour")).contains(QStringLiteral(">1 warning</span>")));
    // Parsing the page as XML also shows that the & and the < in the title were escaped
    // everywhere, as a bare one would be an error.
    QXmlStreamReader xml(page.mid(page.indexOf(QStringLiteral("<html"))));
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
}

} // namespace
