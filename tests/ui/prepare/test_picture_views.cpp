/*
 * Checks that loading a picture once at reduced size gives the same panel and screen views as
 * decoding it in full. Each case loads the file both ways, compares the placement exactly and the
 * pixels by mean difference, since two scaling routes need not agree bit for bit. A second test
 * follows a missing file's error out of the load. The fixture moves into the fixtures directory,
 * because the picture names are relative paths.
 */
#include "platform/errors/Error.h"
#include "platform/pictures/PictureLoader.h"
#include "ui/prepare/PictureViews.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class PictureViewsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(QDir::setCurrent(QStringLiteral(SONAVIA_FIXTURES))); }
    void TearDown() override { QDir::setCurrent(m_previous); }

private:
    // Read when the fixture is constructed, before SetUp changes the directory, so TearDown can go
    // back to it.
    QString m_previous = QDir::currentPath();
};

// Mean absolute difference per channel of two images of the same size.
double meanDifference(const QImage &a, const QImage &b)
{
    // One common pixel format lets images of different formats be compared by channel. Both are
    // read at the first one's coordinates, so the sizes must match.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

// The views of one reduced decode must be placed exactly as those of a full
// decode and look like the full picture reduced to their sizes.
TEST_F(PictureViewsTest, ReducedDecodeGivesTheViewsOfAFullDecode)
{
    struct Case
    {
        const char *file;
        QSize panel;
        QSize screen;
        // Depends on the boxes as well as the file: the same JPEG is expected at 80 x 60 for a 100
        // x 80 screen, but at 160 x 120 for 1024 x 768.
        QSize decoded;
    } cases[] = {
        { "progressive-160x120.jpg", { 50, 40 }, { 100, 80 }, { 80, 60 } },
        { "progressive-160x120.jpg", { 507, 537 }, { 1024, 768 }, { 160, 120 } }, // fits both: natural
        { "progressive-160x120.jpg", { 1, 1 }, { 100, 80 }, { 80, 60 } }, // empty panel view
        { "baseline-64x48.jpg", { 30, 30 }, { 40, 40 }, { 32, 24 } },
        { "bitmap-40x30.bmp", { 20, 20 }, { 40, 40 }, { 40, 30 } }, // bitmaps decode in full
    };
    for (const Case &c : cases) {
        const QString name = QStringLiteral("pictures\\") + QString::fromUtf8(c.file);
        SCOPED_TRACE(std::string(c.file) + " panel " + std::to_string(c.panel.width()));
        const Picture full = PictureLoader::load(name);
        const QSize natural(full.naturalWidth, full.naturalHeight);

        const PictureViews views = PictureViews::load(name, c.panel, c.screen);
        EXPECT_EQ(views.natural, natural);
        EXPECT_EQ(views.decodedSize, c.decoded);
        // Fitted from the natural size, not the decoded one, so rounding in the reduction cannot
        // shift a rectangle.
        const FitResult panel = PanelFit(natural, c.panel), screen = ScreenFit(natural, c.screen);
        EXPECT_EQ(views.panel.rect, panel.rect);
        EXPECT_EQ(views.panel.fits, panel.fits);
        EXPECT_EQ(views.screen.rect, screen.rect);
        EXPECT_EQ(views.screen.fits, screen.fits);

        const struct
        {
            const char *view;
            const QImage &image;
            QSize size;
        } shown[] = { { "panel", views.panelImage, panel.rect.size() },
                      { "screen", views.screenImage, screen.rect.size() } };
        for (const auto &s : shown) {
            SCOPED_TRACE(s.view);
            // An empty view has no pixels to average; the mean would divide zero by zero.
            if (s.size.isEmpty()) {
                EXPECT_TRUE(s.image.isNull());
                continue;
            }
            ASSERT_EQ(s.image.size(), s.size);
            const QImage reference
                = full.image.scaled(s.size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // On the 0 to 255 scale: images differing by 6 in every channel already fail.
            EXPECT_LT(meanDifference(s.image, reference), 6.0);
        }
    }
}

TEST_F(PictureViewsTest, LoaderErrorsPassOutUnchanged)
{
    try {
        PictureViews::load(QStringLiteral("pictures\\no-such-picture.jpg"), { 507, 537 }, { 1024, 768 });
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.message().toStdString(), "Cannot open file pictures\\no-such-picture.jpg");
    }
}
