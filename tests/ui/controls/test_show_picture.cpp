// ShowPicture on the offscreen 1024 x 768 screen, where sPanel1 is 507 x 537:
// how the panel's picture and the enlarged window take a picture, and that a
// picture that cannot be loaded changes nothing.
#include "PictureWindows.h"

#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"

namespace {

// Everything ShowPicture may change, in one comparable text.
std::string windowState(const TForm1 &f, const TForm4 &f4)
{
    const auto flag = [](const char *name, bool on) {
        return std::string(name) + (on ? "+ " : "- ");
    };
    return "picture " + describe(f.picture->geometry()) + " " + flag("visible", f.picture->isVisibleTo(&f))
        + flag("stretch", f.picture->stretch()) + "image " + std::to_string(f.picture->image().cacheKey())
        + " natural " + describe(QRect(QPoint(), f.picture->naturalSize())) + " | "
        + flag("zoom", f.zoom->isEnabled()) + flag("dezoom", f.dezoom->isEnabled())
        + flag("fullPictureShown", f.isFullPictureShown()) + "| Form4 " + describe(f4.geometry()) + " "
        + flag("visible", f4.isVisibleTo(&f)) + "fullpicture " + describe(f4.fullpicture->geometry()) + " "
        + flag("stretch", f4.fullpicture->stretch()) + "image "
        + std::to_string(f4.fullpicture->image().cacheKey());
}

} // namespace

TEST_F(PictureWindows, PictureIsPlacedInThePanelAndDrawnAtItsOwnSize)
{
    const struct
    {
        const char *name;
        QSize natural;
        QRect expected;
        bool scaled;
    } cases[] = {
        { "exactly 0.8 of the panel", { 405, 429 }, { 51, 54, 405, 429 }, false },
        { "one pixel too wide", { 406, 300 }, { 51, 119, 405, 299 }, true },
        { "portrait", { 600, 900 }, { 110, 54, 286, 429 }, true },
        { "landscape", { 3000, 2000 }, { 51, 133, 405, 270 }, true },
    };
    TForm1 &f = form();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(show(writePicture(QStringLiteral("p.jpg"), c.natural)));
        EXPECT_EQ(describe(f.picture->geometry()), describe(c.expected));
        EXPECT_EQ(f.picture->stretch(), c.scaled);
        EXPECT_EQ(f.picture->naturalSize(), c.natural);
        EXPECT_TRUE(f.picture->isVisibleTo(&f));
        EXPECT_EQ(f.zoom->isEnabled(), c.scaled);
        EXPECT_FALSE(f.dezoom->isEnabled());
        // Decoded and scaled once: what the control draws is already its size.
        EXPECT_EQ(f.picture->image().size(), c.expected.size());
    }
    EXPECT_TRUE(m_report.messages().isEmpty());
}

TEST_F(PictureWindows, ScaledPictureIsTheWholePictureReducedSmoothly)
{
    // Black on the left, white on the right, split at a block edge so that
    // the file holds only pure black and pure white: a smooth reduction keeps
    // the two sides and blends only a narrow seam, a nearest-pixel one blends
    // nothing.
    QImage halves(1000, 600, QImage::Format_RGB32);
    halves.fill(Qt::black);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 496; x < halves.width(); ++x)
            halves.setPixel(x, y, qRgb(255, 255, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    halves.save(&buffer, "JPEG", 95);
    m_tour.write(QStringLiteral("Images/halves.jpg"), bytes);

    ASSERT_TRUE(show(QStringLiteral("Images\\halves.jpg")));
    for (const ImageView *view : { form().picture, form4().fullpicture }) {
        SCOPED_TRACE(view->objectName().toStdString());
        const QImage drawn = view->image();
        ASSERT_EQ(drawn.size(), view->size());
        const int w = drawn.width(), mid = drawn.height() / 2;
        EXPECT_LT(qGray(drawn.pixel(w / 4, mid)), 8);
        EXPECT_GT(qGray(drawn.pixel(3 * w / 4, mid)), 247);
        int blended = 0;
        for (int x = 0; x < w; ++x) {
            const int gray = qGray(drawn.pixel(x, mid));
            blended += gray > 30 && gray < 225;
        }
        EXPECT_GE(blended, 1);
        EXPECT_LE(blended, 3);
    }
}

TEST_F(PictureWindows, PictureThatCannotBeLoadedIsReportedAndChangesNothing)
{
    // The damaged file: a real JPEG cut off inside its scan data.
    const QByteArray whole = encodedPicture(QSize(640, 480), "JPEG", QColor(200, 30, 30));
    m_tour.write(QStringLiteral("Images/cut.jpg"), whole.left(whole.size() / 2));
    const struct
    {
        const char *builtName;
        const char *message;
        bool codeFollows; // libjpeg's own message code completes the text
    } cases[] = {
        { "Images\\x.jpg", "Cannot open file Images\\x.jpg.", false },
        { "Images\\x.png", "Unknown picture file extension (.png)", false },
        { "Images\\cut.jpg", "JPEG error #", true },
    };

    // The state with the most to lose: a large picture open in the enlarged view.
    TForm1 &f = form();
    ASSERT_TRUE(show(writePicture(QStringLiteral("large.jpg"), QSize(1600, 1200))));
    f.zoom->click();
    ASSERT_TRUE(form4().isVisibleTo(&form()));

    for (const auto &c : cases) {
        SCOPED_TRACE(c.builtName);
        m_report.clear();
        const std::string before = windowState(f, form4());
        EXPECT_FALSE(show(QString::fromLatin1(c.builtName)));
        ASSERT_EQ(m_report.messages().size(), 1);
        const QString message = m_report.messages().front();
        if (c.codeFollows)
            EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.message))) << message.toStdString();
        else
            EXPECT_EQ(message, QString::fromLatin1(c.message));
        EXPECT_EQ(windowState(f, form4()), before);
    }
}
