// The control classes the windows are built from: the effect label's sizing
// and shadow, the speed buttons' glyphs, the gauge, the list box's click
// events and the image control's drawing and mouse reports.
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/SpeedButton.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A channel may differ from the glyph colour by up to 39 levels, so a pixel slightly lightened by
// smoothing still counts as ink. Opacity is not looked at.
bool isInk(QRgb pixel)
{
    const QColor ink = SpeedButton::glyphColor();
    return std::abs(qRed(pixel) - ink.red()) < 40 && std::abs(qGreen(pixel) - ink.green()) < 40
        && std::abs(qBlue(pixel) - ink.blue()) < 40;
}

} // namespace

// Text extents depend on the installed font, so the sizes are compared with each other and not
// with fixed numbers. The label is moved off the origin first, because at 0, 0 a caption change
// that reset the position would go unnoticed.
TEST(EffectLabel, SizesItselfToItsTextAndKeepsItsTopLeftCorner)
{
    EffectLabel label;
    label.move(40, 15);
    label.setCaption(QStringLiteral("Ратуша"));
    const QSize shortSize = label.size();
    label.setCaption(QStringLiteral("Ратуша и площадь перед ней"));
    EXPECT_GT(label.width(), shortSize.width());
    EXPECT_EQ(label.height(), shortSize.height());
    EXPECT_EQ(label.pos(), QPoint(40, 15));
    EXPECT_EQ(label.size(), label.sizeHint());

    // A larger font or a wider shadow makes room for itself.
    const QSize before = label.size();
    QFont larger = label.font();
    larger.setPixelSize(30);
    label.setFont(larger);
    EXPECT_GT(label.height(), before.height());
    // Measured again after the font change, so that the growth checked below can come from the
    // shadow alone.
    const QSize withFont = label.size();
    label.setShadow(15, 4);
    EXPECT_GT(label.width(), withFont.width());
    EXPECT_GT(label.height(), withFont.height());
}

TEST(EffectLabel, ShadowSpreadsOnePixelPerPassEvenlyAroundItsSource)
{
    // One opaque pixel far from every edge: three passes reach 3 pixels each way, from 12 to 18,
    // so 19 must still be empty and the border plays no part.
    QImage mask(31, 31, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    mask.setPixel(15, 15, qRgba(0, 0, 0, 255));
    const QImage shadow = EffectLabel::blurredShadow(mask, 3, Qt::black);
    ASSERT_EQ(shadow.size(), mask.size());
    const auto alpha = [&](int x, int y) {
        return qAlpha(shadow.pixel(x, y));
    };
    // With each pass rounding down, the centre goes 255, 28, 28, 16 and its right neighbour ends
    // at 14. Three pixels out on the axis 2 is left, which is why the check there asks only for
    // more than 0.
    EXPECT_GT(alpha(15, 15), alpha(16, 15));
    EXPECT_GT(alpha(18, 15), 0);
    EXPECT_EQ(alpha(19, 15), 0);
    EXPECT_EQ(alpha(15, 19), 0);
    EXPECT_EQ(alpha(12, 12), alpha(18, 18));
    EXPECT_EQ(alpha(12, 15), alpha(15, 18));
    // No pass leaves the mask as it is.
    EXPECT_EQ(qAlpha(EffectLabel::blurredShadow(mask, 0, Qt::black).pixel(15, 15)), 255);
}

// Every pixel of the shadow as the blur defines it: each pass, the sum of the
// 3 x 3 box around the pixel (outside counts as 0) divided by 9, rounded
// down; then the colour's opacity. The images include the one-pixel edges.
TEST(EffectLabel, ShadowIsTheBoxBlurToTheLevelAtEveryPixelAndEdge)
{
    struct Case
    {
        int width, height, passes;
    };
    // In an image one pixel wide or high the box hangs over two opposite edges at once, and in the
    // 2 x 2 image every pixel is a corner. The larger sizes have inner pixels as well, and their
    // unequal sides would expose swapped width and height.
    const Case cases[] = { { 1, 1, 3 }, { 1, 9, 4 }, { 9, 1, 4 }, { 2, 2, 2 }, { 37, 13, 7 }, { 64, 20, 1 } };
    // A fixed seed repeats the same masks on each run with the same C library, so a failure can be
    // reproduced.
    std::srand(12345);
    for (const Case &c : cases) {
        QImage mask(c.width, c.height, QImage::Format_ARGB32);
        std::vector<int> alpha(size_t(c.width * c.height));
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // About a third of the pixels are forced to full opacity and the rest take any
                // level, which gives the blur both steep steps and odd remainders to round.
                const int a = std::rand() % 3 == 0 ? 255 : std::rand() % 256;
                alpha[size_t(y * c.width + x)] = a;
                mask.setPixel(x, y, qRgba(0, 0, 0, a));
            }
        }
        for (int pass = 0; pass < c.passes; ++pass) {
            // Each pass reads only the levels of the pass before. Writing into the same array
            // would feed already blurred neighbours above and to the left into the sum.
            std::vector<int> next(alpha.size());
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    int sum = 0;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            if (x + dx >= 0 && x + dx < c.width && y + dy >= 0 && y + dy < c.height)
                                sum += alpha[size_t((y + dy) * c.width + x + dx)];
                    // The divisor stays 9 even where part of the box lies outside, so borders
                    // fade: the 1 x 1 image at 255 goes to 28, then 3, then 0.
                    next[size_t(y * c.width + x)] = sum / 9;
                }
            }
            alpha = next;
        }
        const QColor color(10, 20, 30, 230);
        const QImage shadow = EffectLabel::blurredShadow(mask, c.passes, color);
        ASSERT_EQ(shadow.size(), mask.size());
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                // The product is taken before the division, so a level of 28 becomes 28 * 230 /
                // 255 = 25. The colour's red, green and blue must be intact even where the opacity
                // is 0. The assertion ends the test at the first wrong pixel instead of reporting
                // thousands.
                ASSERT_EQ(shadow.pixel(x, y), qRgba(10, 20, 30, alpha[size_t(y * c.width + x)] * 230 / 255))
                    << c.width << "x" << c.height << " at " << x << "," << y;
            }
        }
    }
}

TEST(EffectLabel, DrawsItsTextOverAShadowOnItsBackground)
{
    EffectLabel label(QStringLiteral("ОСТАНОВКИ"));
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    label.setTextColor(Qt::red);
    label.setBackgroundColor(Qt::white);
    label.setShadow(7, 2);
    // The label is rendered straight into an image, so it need not be shown on the screen.
    const QImage image = label.grab().toImage();
    int red = 0;
    int shade = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Nearly pure red is counted as text and equal channels below 230 as shadow; the limit
            // keeps the white background out. Blends of red with the shadow or the background may
            // fall in neither count. Counts are used because the exact pixels depend on the font.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++red;
            else if (c.red() == c.green() && c.green() == c.blue() && c.red() < 230)
                ++shade;
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(shade, 20);
    // Neither the text nor its shadow may reach the top right corner, which shows the plain
    // background.
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0), QColor(Qt::white));
}

TEST(SpeedButton, GlyphsAreDarkBlueSymbolsOnWhite)
{
    using G = SpeedButton::Glyph;
    // Each glyph is told apart by one point that must be ink and one that must be pure white. The
    // ink point of zoom in, 17, 13, is the white point of zoom out. The points for previous and
    // rewind mirror those for next and fast forward: x becomes 41 - x, so 32 turns into 9 and 10
    // into 31.
    const struct
    {
        const char *name;
        G glyph;
        QPoint ink;
        QPoint white;
    } cases[] = {
        { "zoom in: the plus's upright", G::ZoomIn, { 17, 13 }, { 38, 5 } },
        { "zoom out: no upright", G::ZoomOut, { 17, 17 }, { 17, 13 } },
        { "play: the triangle", G::Play, { 20, 20 }, { 35, 20 } },
        { "stop: the square", G::Stop, { 20, 20 }, { 33, 33 } },
        { "next: the bar on the right", G::Next, { 32, 20 }, { 36, 20 } },
        { "previous: the bar on the left", G::Previous, { 9, 20 }, { 5, 20 } },
        { "fast forward: no bar", G::FastForward, { 10, 20 }, { 36, 20 } },
        { "rewind: no bar", G::Rewind, { 31, 20 }, { 5, 20 } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = SpeedButton::glyphImage(c.glyph);
        EXPECT_EQ(image.size(), QSize(41, 41));
        // qRgb carries full opacity, so these comparisons also require the background to be opaque
        // and not merely white.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(40, 40), qRgb(255, 255, 255));
        EXPECT_TRUE(isInk(image.pixel(c.ink))) << QColor(image.pixel(c.ink)).name().toStdString();
        EXPECT_EQ(image.pixel(c.white), qRgb(255, 255, 255));
    }
    SpeedButton button(G::Play);
    // Without a focus policy, clicking the button leaves the keyboard focus where it was.
    EXPECT_EQ(button.focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(button.autoRaise());
}

TEST(Gauge, ShowsItsProgressWithTheSuffixAndClamps)
{
    Gauge gauge;
    EXPECT_EQ(gauge.text(), QStringLiteral("0%"));
    gauge.setProgress(45);
    EXPECT_EQ(gauge.text(), QStringLiteral("45%"));
    // Values outside 0 to 100 are stored as the nearest limit, not rejected: 150 reads back as 100
    // and -3 as 0.
    gauge.setProgress(150);
    EXPECT_EQ(gauge.progress(), 100);
    gauge.setProgress(-3);
    EXPECT_EQ(gauge.progress(), 0);
}

TEST(ListBox, ClicksComeFromTheVisitorOnlyNeverFromCode)
{
    ListBox list;
    QFont font = list.font();
    font.setPixelSize(16);
    list.setFont(font);
    list.setItemHeight(20);
    list.resize(200, 120);
    list.addItems({ QStringLiteral("1.Ратуша"), QStringLiteral("2.Мост"), QStringLiteral("3.Собор") });
    list.show();
    // The list must be on the screen and laid out before row rectangles are asked for and mouse
    // events are sent to them.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QSignalSpy clicks(&list, &ListBox::userClicked);
    QSignalSpy doubleClicks(&list, &ListBox::userDoubleClicked);

    list.setItemIndex(0);
    list.setItemIndex(2);
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(clicks.count(), 0);
    // The rows are 0 to 2, so 7 names none of them and leaves the list with no selection, reported
    // as -1.
    list.setItemIndex(7);
    EXPECT_EQ(list.itemIndex(), -1);

    EXPECT_EQ(list.visualItemRect(list.item(1)).height(), 20);
    // The rectangle is in the viewport's coordinates, hence the clicks go to the viewport and not
    // to the list itself.
    const QPoint second = list.visualItemRect(list.item(1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(list.itemIndex(), 1);
    EXPECT_EQ(clicks.count(), 1);

    // A selection moved with the keyboard counts as a click too, since it comes from the visitor.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(clicks.count(), 2);
    // At the last row the key changes nothing, so nothing is clicked.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(clicks.count(), 2);

    // Typing picks the row its letters begin, within the auto-complete delay
    // of the key before: "1" then "3" looks for "13", which no row begins.
    QTest::keyClick(&list, Qt::Key_1);
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(clicks.count(), 3);
    QTest::keyClick(&list, Qt::Key_3);
    EXPECT_EQ(list.itemIndex(), 0);
    EXPECT_EQ(clicks.count(), 3);
    // Once the delay has passed a key starts a new search.
    list.setAutoCompleteDelay(-1);
    QTest::keyClick(&list, Qt::Key_3);
    EXPECT_EQ(list.itemIndex(), 2);
    EXPECT_EQ(clicks.count(), 4);

    // A double click: the first press selects and clicks, then the double click.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(list.itemIndex(), 1);
    // The two calls together add a single click, from 4 to 5: the double click on the row already
    // selected is reported only by its own signal.
    EXPECT_EQ(clicks.count(), 5);
    EXPECT_EQ(doubleClicks.count(), 1);
}

TEST(ImageView, DrawsAtTheNaturalSizeOrStretchedWithItsTransparentColourLeftOut)
{
    // Decoded at half its natural size, as the loader's scaled decoding may.
    QImage half(50, 25, QImage::Format_RGB32);
    // The white strip is 10 of the 50 stored columns, so it covers 20 pixels at the natural width
    // of 100 and 40 when stretched to 200.
    half.fill(Qt::blue);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 10; ++x)
            half.setPixel(x, y, qRgb(255, 255, 255));

    QWidget parent;
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    // Red appears wherever the view paints nothing, which makes both the uncovered area and the
    // left-out colour visible.
    palette.setColor(QPalette::Window, Qt::red);
    parent.setPalette(palette);
    parent.resize(300, 200);
    ImageView view(&parent);
    view.setGeometry(0, 0, 200, 100);
    view.setPicture(half, QSize(100, 50));
    EXPECT_EQ(view.naturalSize(), QSize(100, 50));

    // The parent is grabbed, not the view, so that its background shows through. Each call renders
    // afresh and sees the settings of that moment.
    const auto colourAt = [&](QPoint at) {
        return parent.grab().toImage().pixelColor(at);
    };
    // Unstretched, the picture fills only 100 x 50 of the 200 x 100 view: 90, 40 lies inside it
    // and 150, 40 to its right.
    EXPECT_EQ(colourAt({ 90, 40 }), QColor(Qt::blue));
    EXPECT_EQ(colourAt({ 150, 40 }), QColor(Qt::red));
    EXPECT_EQ(colourAt({ 5, 5 }), QColor(Qt::white));

    view.setStretch(true);
    // Stretching enlarges the stored image four times, so 190, 90 now falls on stored column 47,
    // row 22, which is blue.
    EXPECT_EQ(colourAt({ 190, 90 }), QColor(Qt::blue));
    view.setTransparentColor(Qt::white);
    EXPECT_EQ(colourAt({ 5, 5 }), QColor(Qt::red));
    EXPECT_EQ(colourAt({ 150, 50 }), QColor(Qt::blue));

    // The picture keyed beforehand, or here when none was made, draws the
    // same frame.
    const QImage expected = parent.grab().toImage();
    const Picture picture { half, 100, 50 };
    // The null image takes the path where the view has to key the picture itself.
    for (const QImage &keyed : { ImageView::keyedImage(half, Qt::white), QImage() }) {
        // Picture and transparent colour are wiped in each round, so that a matching frame can
        // come only from setKeyedPicture and not from what was set before. Stretching stays on, as
        // it was when the expected frame was grabbed.
        view.clear();
        view.setTransparentColor(QColor());
        view.setKeyedPicture(picture, Qt::white, keyed);
        EXPECT_EQ(view.transparentColor(), QColor(Qt::white));
        EXPECT_EQ(view.naturalSize(), QSize(100, 50));
        EXPECT_EQ(parent.grab().toImage(), expected) << "made ahead: " << !keyed.isNull();
    }
}

TEST(ImageView, ReportsPressesMovesAndReleasesInItsOwnCoordinates)
{
    ImageView view;
    view.resize(200, 100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QSignalSpy downs(&view, &ImageView::mouseDown);
    QSignalSpy moves(&view, &ImageView::mouseMove);
    QSignalSpy ups(&view, &ImageView::mouseUp);
    QSignalSpy clicks(&view, &ImageView::clicked);

    QTest::mouseClick(&view, Qt::RightButton, {}, QPoint(30, 40));
    ASSERT_EQ(downs.count(), 1);
    // The button is the first argument of the signal, and x and y are the third and fourth.
    EXPECT_EQ(downs[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(downs[0][2].toInt(), 30);
    EXPECT_EQ(downs[0][3].toInt(), 40);
    EXPECT_EQ(ups.count(), 1);
    // The right button gives a press and a release but no click; only the left click below raises
    // that count.
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(120, 60));
    EXPECT_EQ(clicks.count(), 1);

    // Moves are reported with no button held.
    QTest::mouseMove(&view, QPoint(70, 20));
    // The window system may add moves of its own, so at least one is required and the last is
    // examined.
    ASSERT_GE(moves.count(), 1);
    EXPECT_EQ(moves.last()[2].toInt(), 70);
    EXPECT_EQ(moves.last()[3].toInt(), 20);
}
