/*
 * Checks how PictureLoader turns a tour's picture names into images: the size in the header, the
 * size decoded, the colours, the upright turn and the message of a failure. Tests start in the
 * fixtures folder and mostly run tables of file, wish and expected result. The wish is a callback
 * that is given the natural size and answers with the size wanted, which decides how far a JPEG is
 * reduced while it is decoded. A raised Error is turned into its message so that tables can
 * compare it. Process-wide state (current folder, stderr, the ErrorReport hooks) is changed on the
 * way and put back afterwards.
 */
#include "LargeJpeg.h"

#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/pictures/PictureLoader.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <unistd.h>

#include <jpeglib.h>

#include <jerror.h>

namespace {

// The fixtures folder is the tour folder while a test runs, so built names
// are "pictures\..." as a tour would write them.
class PictureLoaderTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so no test runs against names
    // that cannot resolve.
    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(QStringLiteral(SONAVIA_FIXTURES))); }
    void TearDown() override { QDir::setCurrent(m_previous); }

    // The backslash stays in the name, because failure messages and Error::file() are expected to
    // quote the name as built, not a converted path.
    static QString name(const char *file) { return QStringLiteral("pictures\\") + QString::fromUtf8(file); }

private:
    // Read while the fixture is constructed, before SetUp moves away. TearDown returns here even
    // when a test has moved on to a folder of its own, as the map test does.
    QString m_previous = QDir::currentPath();
};

QString jpegError(int code)
{
    // Callers pass the constants of jerror.h, errors (JERR_) and warnings (JWRN_) alike, so the
    // expected number follows the libjpeg the tests are built with.
    return QStringLiteral("JPEG error #%1").arg(code);
}

// The message of the Error that `load` raises, or nothing when it succeeds.
std::optional<QString> failureOf(const std::function<void()> &load)
{
    // Only Error is turned into a result; an exception of another type passes on and fails the
    // test.
    try {
        load();
    } catch (const Error &error) {
        return error.message();
    }
    // No value, rather than an empty string, keeps a load that succeeded apart from an Error
    // without text.
    return std::nullopt;
}

// Everything written to stderr while `step` runs.
QByteArray stderrDuring(const std::function<void()> &step)
{
    QTemporaryFile capture;
    // Without a capture file `step` is not run, and the text returned is not empty, so a caller
    // that expects silence fails.
    if (!capture.open())
        return "cannot capture stderr";
    // Text buffered earlier goes to the real stderr first and is not counted as output of `step`.
    fflush(stderr);
    // The switch is made on the descriptor, so it catches what C libraries such as libjpeg print
    // as well as Qt's messages. An Error must be caught inside `step`, as failureOf does, because
    // the descriptor is put back only after `step` returns.
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    step();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares its file offset with `capture`, which therefore stands
    // behind the last byte written; reading has to begin at the start.
    capture.seek(0);
    return capture.readAll();
}

// Compares each colour channel with some slack, since JPEG does not keep colours exactly: an
// expected 255 accepts 243 to 255, an expected 0 accepts 0 to 12. Alpha has no slack and must be
// 255.
bool near(QRgb actual, QColor expected)
{
    const int tolerance = 12;
    return qAbs(qRed(actual) - expected.red()) <= tolerance
        && qAbs(qGreen(actual) - expected.green()) <= tolerance
        && qAbs(qBlue(actual) - expected.blue()) <= tolerance && qAlpha(actual) == 255;
}

} // namespace

TEST_F(PictureLoaderTest, ValidPicturesReportTheirHeaderSizeAndDecodeInFull)
{
    // The last case is a complete picture that lacks only its end marker. It has to load, unlike
    // the truncated files in the failure table below, which raise an error.
    struct Case
    {
        const char *file;
        QSize natural;
    } cases[] = {
        { "baseline-64x48.jpg", { 64, 48 } },       { "progressive-160x120.jpg", { 160, 120 } },
        { "grayscale-40x30.jpg", { 40, 30 } },      { "cmyk-adobe-red-24x16.jpg", { 24, 16 } },
        { "bitmap-40x30.bmp", { 40, 30 } },         { "icon-16x16.ico", { 16, 16 } },
        { "upper-case-extension.JPG", { 64, 48 } }, { "missing-end-marker.jpg", { 64, 48 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        // With no wish given the picture is decoded in full, so the header size and the image size
        // must agree.
        const Picture picture = PictureLoader::load(name(c.file));
        EXPECT_EQ(QSize(picture.naturalWidth, picture.naturalHeight), c.natural);
        EXPECT_EQ(picture.image.size(), c.natural);
    }
}

// Grayscale and inverted Adobe CMYK need conversions of their own; each is
// checked at full size and through the 1/8 scaled path, which libjpeg runs
// through other code.
TEST_F(PictureLoaderTest, ColoursSurviveEveryColourSpaceAndScale)
{
    struct Case
    {
        const char *file;
        QColor top;
        QColor bottom;
    } cases[] = {
        { "baseline-64x48.jpg", QColor(255, 0, 0), QColor(0, 0, 255) },
        { "grayscale-40x30.jpg", QColor(255, 255, 255), QColor(0, 0, 0) },
        { "cmyk-adobe-red-24x16.jpg", QColor(255, 0, 0), QColor(255, 0, 0) },
        { "bitmap-40x30.bmp", QColor(0, 255, 0), QColor(0, 0, 128) },
        { "icon-16x16.ico", QColor(0, 0, 255), QColor(0, 0, 255) },
    };
    for (const Case &c : cases) {
        for (const bool scaled : { false, true }) {
            SCOPED_TRACE(std::string(c.file) + (scaled ? " scaled" : " full"));
            // A wish of 1 x 1 takes a JPEG down to 1/8, for example 64 x 48 to 8 x 6. The invalid
            // QSize() asks for the full size. The bitmap and the icon run both ways too, though a
            // wish does not reduce a bitmap.
            const Picture picture = PictureLoader::load(
                name(c.file), [scaled](QSize) { return scaled ? QSize(1, 1) : QSize(); });
            const QImage &image = picture.image;
            ASSERT_FALSE(image.isNull());
            // An ordinary load gives every JPEG here as RGB32, the grayscale and CMYK ones
            // included; loadMap chooses other formats.
            if (QByteArray(c.file).endsWith(".jpg")) {
                EXPECT_EQ(image.format(), QImage::Format_RGB32);
            }
            // One pixel in the middle of the first row and one in the last are enough to notice
            // swapped channels, inverted levels or a picture upside down.
            const int x = image.width() / 2;
            EXPECT_TRUE(near(image.pixel(x, 0), c.top)) << std::hex << image.pixel(x, 0);
            EXPECT_TRUE(near(image.pixel(x, image.height() - 1), c.bottom))
                << std::hex << image.pixel(x, image.height() - 1);
        }
    }
}

TEST_F(PictureLoaderTest, DctScalingTakesTheSmallestEighthCoveringTheWish)
{
    // Both sides of the decoded size must reach the wish. For { 1, 46 }, 3/8 of 160 x 120 is 60 x
    // 45, one row short, so 4/8 is taken. A wish beyond the picture gives the full size, never an
    // enlargement, and a wish with a zero side counts as none.
    struct Case
    {
        const char *file;
        QSize wish;
        QSize decoded;
    } cases[] = {
        { "progressive-160x120.jpg", { 20, 15 }, { 20, 15 } }, // 1/8 exactly
        { "progressive-160x120.jpg", { 21, 15 }, { 40, 30 } }, // one pixel more needs 2/8
        { "progressive-160x120.jpg", { 41, 20 }, { 60, 45 } }, // 3/8, not only halvings
        { "progressive-160x120.jpg", { 1, 46 }, { 80, 60 } }, // the height decides
        { "progressive-160x120.jpg", { 141, 1 }, { 160, 120 } }, // 7/8 gives 140: full
        { "progressive-160x120.jpg", { 500, 500 }, { 160, 120 } },
        { "progressive-160x120.jpg", QSize(), { 160, 120 } },
        { "progressive-160x120.jpg", { 0, 50 }, { 160, 120 } },
        { "baseline-64x48.jpg", { 8, 6 }, { 8, 6 } },
        { "grayscale-40x30.jpg", { 5, 4 }, { 5, 4 } }, // 30/8 rounds up to 4
        { "bitmap-40x30.bmp", { 5, 4 }, { 40, 30 } }, // only JPEG scales
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " wish " + std::to_string(c.wish.width()) + "x"
                     + std::to_string(c.wish.height()));
        // Invalid until the callback runs, so the comparison below also shows that the loader
        // asked at all, and with the unreduced size.
        QSize askedFor;
        const Picture picture = PictureLoader::load(name(c.file), [&](QSize natural) {
            askedFor = natural;
            return c.wish;
        });
        const QSize natural(picture.naturalWidth, picture.naturalHeight);
        if (QByteArray(c.file).endsWith(".jpg")) {
            EXPECT_EQ(askedFor, natural);
        }
        EXPECT_EQ(picture.image.size(), c.decoded);
        // The natural size must remain that of the header however small the decode is.
        EXPECT_NE(natural, QSize(0, 0));
        EXPECT_GE(natural.width(), picture.image.width());
    }
}

TEST_F(PictureLoaderTest, EveryFailureCarriesItsMessageAndPrintsNothing)
{
    // An empty wish means a full decode. The progressive case would give only 3750 x 3750 pixels
    // at 1/8, but libjpeg keeps a two-byte coefficient for each sample of a progressive file:
    // 30000 x 30000 x 2 is 1.8 billion bytes for one full-size component. The size of the result
    // alone therefore cannot decide whether a file may be decoded.
    struct Case
    {
        QString builtName;
        QSize wish;
        QString message;
    } cases[] = {
        { name("no-such-picture.jpg"), {}, QStringLiteral("Cannot open file pictures\\no-such-picture.jpg") },
        { name("no-such-bitmap.BMP"), {}, QStringLiteral("Cannot open file pictures\\no-such-bitmap.BMP") },
        // The extension is judged before the file is looked for.
        { name("jpeg-with-png-extension.png"), {}, QStringLiteral("Unknown picture file extension (.png)") },
        { name("missing.GIF"), {}, QStringLiteral("Unknown picture file extension (.GIF)") },
        { QStringLiteral("Images\\"), {}, QStringLiteral("Unknown picture file extension (.)") },
        { QStringLiteral("Images\\sub.d\\plain"), {}, QStringLiteral("Unknown picture file extension (.)") },
        { name("text-named-jpg.jpg"), {}, jpegError(JERR_NO_SOI) },
        { name("empty.jpg"), {}, jpegError(JERR_INPUT_EMPTY) },
        { name("truncated-after-sof.jpg"), {}, jpegError(JWRN_JPEG_EOF) },
        { name("truncated-in-scan.jpg"), {}, jpegError(JWRN_JPEG_EOF) },
        { name("truncated-in-scan.jpg"), { 8, 6 }, jpegError(JWRN_JPEG_EOF) },
        { name("zero-height-in-sof.jpg"), {}, jpegError(JERR_EMPTY_IMAGE) },
        { name("huge-header-65000x65000.jpg"),
          {},
          QStringLiteral(
              "Picture pictures\\huge-header-65000x65000.jpg is too large to show (65000 x 65000 pixels)") },
        // At 1/8 the decode (8125 x 8125) is within bounds; the scan data runs
        // into the end marker long before.
        { name("huge-header-65000x65000.jpg"), { 10, 10 }, jpegError(JWRN_HIT_MARKER) },
        // Small enough to make at 1/8, but libjpeg would need gigabytes of coefficients.
        { name("huge-progressive-30000x30000.jpg"),
          { 10, 10 },
          QStringLiteral("Picture pictures\\huge-progressive-30000x30000.jpg is too large to show (30000 x "
                         "30000 pixels)") },
        { name("endless-progressive-scans.jpg"),
          {},
          QStringLiteral("Picture pictures\\endless-progressive-scans.jpg has too many progressive scans "
                         "(more than 100)") },
        { name("text-named-bmp.bmp"),
          {},
          QStringLiteral("Cannot read picture pictures\\text-named-bmp.bmp (not a valid BMP file)") },
        // Qt alone would show the rows it found and black for the rest.
        { name("truncated-rows.bmp"),
          {},
          QStringLiteral(
              "Cannot read picture pictures\\truncated-rows.bmp (the file ends before its last row)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.builtName.toStdString());
        std::optional<QString> failure;
        // failureOf stands inside the capture, so the Error is caught before stderr is put back
        // and `printed` covers the whole failing load.
        const QByteArray printed = stderrDuring([&] {
            failure = failureOf([&] { PictureLoader::load(c.builtName, [&](QSize) { return c.wish; }); });
        });
        // Has to stop the test here, because the value is dereferenced on the next line.
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->toStdString(), c.message.toStdString());
        EXPECT_EQ(printed, QByteArray());
    }
}

// The upright picture of every orientation fixture is 64 x 32: red, green,
// blue and yellow quadrants from the top left, row by row.
TEST_F(PictureLoaderTest, ExifOrientationShowsEveryPhotoUprightWithItsUprightSize)
{
    const QColor quadrants[4] = { Qt::red, Qt::green, Qt::blue, Qt::yellow };
    // Three ways to load behind one signature, so each orientation goes through all of them.
    struct Load
    {
        const char *how;
        std::function<Picture(const QString &)> load;
        QSize image; // the decoded image, upright
    } loads[] = {
        { "in full", [](const QString &n) { return PictureLoader::load(n); }, { 64, 32 } },
        // The wish is for the upright picture; 1/2 covers 32 x 16.
        { "scaled",
          [](const QString &n) { return PictureLoader::load(n, [](QSize) { return QSize(32, 16); }); },
          { 32, 16 } },
        { "as the map", [](const QString &n) { return PictureLoader::loadMap(n); }, { 64, 32 } },
    };
    // Orientations 5 to 8 swap the sides, so those files store 32 x 64. The wish of 32 x 16 then
    // has to be turned to 16 x 32 before a scale is chosen; compared unturned, the stored width of
    // 32 would allow no reduction and the image would come out at 64 x 32.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        for (const Load &l : loads) {
            const std::string file = "exif-orientation-" + std::to_string(orientation) + ".jpg";
            SCOPED_TRACE(file + " " + l.how);
            const Picture picture = l.load(name(file.c_str()));
            EXPECT_EQ(QSize(picture.naturalWidth, picture.naturalHeight), QSize(64, 32));
            ASSERT_EQ(picture.image.size(), l.image);
            const int w = l.image.width(), h = l.image.height();
            // Quadrant centres in the order of `quadrants`: (16, 8), (48, 8), (16, 24) and (48,
            // 24) for 64 x 32. They keep clear of the borders, where JPEG mixes neighbouring
            // colours.
            const QPoint centres[4]
                = { { w / 4, h / 4 }, { 3 * w / 4, h / 4 }, { w / 4, 3 * h / 4 }, { 3 * w / 4, 3 * h / 4 } };
            for (int q = 0; q < 4; ++q) {
                SCOPED_TRACE(q);
                EXPECT_TRUE(near(picture.image.pixel(centres[q]), quadrants[q]))
                    << QColor(picture.image.pixel(centres[q])).name().toStdString();
            }
        }
    }
}

TEST_F(PictureLoaderTest, MapIsHeldAtThreeBytesAPixelUpToItsBudget)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The messages quote the bare name karta.jpg, so the file must be found from the current
    // folder.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The limit is on each side: 16384 passes and 16385 does not, however few pixels the other
    // side has.
    struct Case
    {
        QSize size;
        std::optional<QString> failure;
    } cases[] = {
        { { 12000, 8000 }, std::nullopt },
        { { 16384, 64 }, std::nullopt },
        { { 64, 16384 }, std::nullopt },
        { { 16385, 64 },
          QStringLiteral(
              "Map karta.jpg is too large to show (16385 x 64 pixels; a map may have at most 16384 "
              "pixels on a side)") },
        { { 48, 20000 },
          QStringLiteral(
              "Map karta.jpg is too large to show (48 x 20000 pixels; a map may have at most 16384 "
              "pixels on a side)") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()));
        // Every case writes over the same file, so the name in the messages stays the same.
        ASSERT_TRUE(
            writeLargeJpeg(dir.filePath(QStringLiteral("karta.jpg")), c.size.width(), c.size.height()));
        Picture map;
        const std::optional<QString> failure
            = failureOf([&] { map = PictureLoader::loadMap(QStringLiteral("karta.jpg")); });
        EXPECT_EQ(failure, c.failure);
        if (failure)
            continue;
        EXPECT_EQ(QSize(map.naturalWidth, map.naturalHeight), c.size);
        ASSERT_EQ(map.image.size(), c.size);
        EXPECT_EQ(map.image.format(), QImage::Format_RGB888);
        // QImage pads each line to a multiple of four bytes, at most three more than the pixels
        // need. For 12000 x 8000 the bound is 36003 x 8000, about 288 million bytes, where four
        // bytes a pixel would take 384 million.
        EXPECT_LE(map.image.sizeInBytes(), qint64(c.size.width() * 3 + 3) * c.size.height());
        const int w = c.size.width(), h = c.size.height();
        // The first pixel, the right end of the middle row and a point in the last row would show
        // a wrong line length or rows left undecoded.
        for (const QPoint at : { QPoint(0, 0), QPoint(w - 1, h / 2), QPoint(w / 3, h - 1) }) {
            EXPECT_TRUE(near(map.image.pixel(at), largeJpegColour(at.x(), at.y(), w, h)))
                << at.x() << "," << at.y();
        }
    }
    // Any other picture keeps the general budget.
    ASSERT_TRUE(writeLargeJpeg(dir.filePath(QStringLiteral("big.jpg")), 12000, 8000));
    // The very size that loadMap accepted above is refused here.
    EXPECT_EQ(failureOf([] { PictureLoader::load(QStringLiteral("big.jpg")); }),
              QStringLiteral("Picture big.jpg is too large to show (12000 x 8000 pixels)"));
    // A grayscale map takes one byte a pixel.
    QFile::copy(QStringLiteral(SONAVIA_FIXTURES "/pictures/grayscale-40x30.jpg"),
                dir.filePath(QStringLiteral("g.jpg")));
    EXPECT_EQ(PictureLoader::loadMap(QStringLiteral("g.jpg")).image.format(), QImage::Format_Grayscale8);
}

TEST_F(PictureLoaderTest, AFileThatMayNotBeReadCannotBeOpenedWhateverItsKind)
{
    // Root is not held back by file permissions, so the copies would load and the test would fail
    // for no fault of the loader.
    if (geteuid() == 0)
        GTEST_SKIP()
            << "running as root, which may read every file; run the suite as another user to check this";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *file : { "baseline-64x48.jpg", "bitmap-40x30.bmp", "icon-16x16.ico" }) {
        SCOPED_TRACE(file);
        const QString copy = dir.filePath(QString::fromUtf8(file));
        ASSERT_TRUE(
            QFile::copy(QStringLiteral(SONAVIA_FIXTURES "/pictures/") + QString::fromUtf8(file), copy));
        // Leaves the owner the right to write only: the file exists but cannot be read.
        ASSERT_TRUE(QFile::setPermissions(copy, QFileDevice::WriteOwner));
        const QString builtName = dir.path() + QLatin1Char('/') + QString::fromUtf8(file);
        EXPECT_EQ(failureOf([&] { PictureLoader::load(builtName); }),
                  QStringLiteral("Cannot open file ") + builtName);
    }
}

TEST_F(PictureLoaderTest, JpegErrorNamesItsFileBesideTheMessage)
{
    try {
        PictureLoader::load(name("truncated-in-scan.jpg"));
        // Reached only when nothing was raised; without it a load that succeeds would pass
        // unnoticed.
        FAIL() << "the damaged file loaded";
    } catch (const Error &error) {
        EXPECT_EQ(error.message(), jpegError(JWRN_JPEG_EOF));
        EXPECT_EQ(error.file(), name("truncated-in-scan.jpg"));
    }
    // The log line of the report names it; the box shows the message alone.
    RecordingReport box;
    ErrorReport::setCurrent(&box);
    QString logged;
    ErrorReport::setLog([&](const QString &line) { logged = line; });
    // guard catches the Error and reports it, so this one call feeds both the box and the log.
    ErrorReport::guard([&] { PictureLoader::load(name("truncated-in-scan.jpg")); });
    // The log callback refers to `logged` and the report is `box`, both local; they are detached
    // before either goes out of scope.
    ErrorReport::setLog(nullptr);
    ErrorReport::setCurrent(nullptr);
    // The report ends the message with a full stop, which message() itself does not have.
    EXPECT_EQ(box.messages(), QStringList { jpegError(JWRN_JPEG_EOF) + QLatin1Char('.') });
    EXPECT_TRUE(logged.endsWith(QStringLiteral(" file pictures\\truncated-in-scan.jpg: ")
                                + jpegError(JWRN_JPEG_EOF) + QLatin1Char('.')))
        << logged.toStdString();
}

// The wish is asked between libjpeg's header and its decode; an error raised
// there must pass out unchanged, and the next load must work as usual.
TEST_F(PictureLoaderTest, ErrorRaisedByTheWishPassesThrough)
{
    const std::optional<QString> failure = failureOf([&] {
        // The return type is written out because a lambda that only throws would be deduced to
        // return void.
        PictureLoader::load(name("baseline-64x48.jpg"),
                            [](QSize) -> QSize { throw Error(QStringLiteral("stop here")); });
    });
    EXPECT_EQ(failure, QStringLiteral("stop here"));
    // The same file is loaded again to show that the interrupted decode left nothing behind.
    EXPECT_EQ(PictureLoader::load(name("baseline-64x48.jpg")).image.size(), QSize(64, 48));
}
