/*
 * Checks how a picture is sized and centred in an area by three rules: CoverFit, PanelFit and
 * ScreenFit. A picture within 0.8 of the area on both sides keeps its natural size; otherwise one
 * side is set to 0.8 of the area and the other follows in proportion. The rules differ in which
 * side is chosen, so similar pictures appear in several tables with different results. Tables hold
 * the ordinary cases, and the last two tests cover huge and negative sizes.
 */
#include "ui/rules/PictureFit.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// `expected` may have a negative position, since a picture scaled by one side can stick out of the
// area on the other. `fits` means that the natural size was kept.
struct Case
{
    const char *name;
    QSize natural;
    QSize area;
    QRect expected;
    bool fits;
};

// Serves the two rules that share this signature; CoverFit reports through a pointer and is
// checked by its own loop. Stretch must be the exact opposite of fits.
void checkFit(FitResult (*fit)(QSize, QSize), const Case &c)
{
    SCOPED_TRACE(c.name);
    const FitResult result = fit(c.natural, c.area);
    EXPECT_EQ(describe(result.rect), describe(c.expected));
    EXPECT_EQ(result.fits, c.fits);
    EXPECT_EQ(result.stretch, !c.fits);
}

} // namespace

// The second side is worked out from the untruncated 0.8. For 1600 x 1200 the width is 405.6,
// shown as 405, and the height is 405.6 x 0.75 = 304.2, so 304; starting from 405 would give 303.
// In 700 x 650 the width is within 764 but the height exceeds 604, so the height decides and the
// width becomes 650.
TEST(PictureFit, CoverIsHeightBoundWheneverItsHeightAloneIsTooLarge)
{
    const QSize panel1024(507, 537);
    const Case cases[] = {
        { "small stays natural", { 300, 200 }, panel1024, { 103, 168, 300, 200 }, true },
        { "wide, too wide", { 1600, 1200 }, panel1024, { 51, 116, 405, 304 }, false },
        { "portrait, too wide", { 600, 900 }, panel1024, { 110, 54, 286, 429 }, false },
        { "width fits, height not", { 400, 500 }, panel1024, { 82, 54, 343, 429 }, false },
        { "square, too wide", { 1000, 1000 }, panel1024, { 51, 66, 405, 405 }, false },
        { "exactly 0.8 truncated", { 405, 429 }, panel1024, { 51, 54, 405, 429 }, true },
        { "wider than high, height too large", { 700, 650 }, { 955, 755 }, { 152, 75, 650, 604 }, false },
        { "zero picture", { 0, 0 }, panel1024, { 253, 268, 0, 0 }, true },
        { "zero width, too high", { 0, 1000 }, panel1024, { 253, 54, 0, 429 }, false },
        { "zero height, too wide", { 1000, 0 }, panel1024, { 51, 268, 405, 0 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a call that forgets to write it fails.
        bool stretch = c.fits;
        EXPECT_EQ(describe(CoverFit(c.natural, c.area, &stretch)), describe(c.expected));
        EXPECT_EQ(stretch, !c.fits);
        // The flag is optional: a null pointer must be accepted and give the same rectangle.
        EXPECT_EQ(CoverFit(c.natural, c.area, nullptr), c.expected);
    }
}

// The longer side decides, even where the other is the one too large: 450 x 460 is too wide for
// 400, yet the height is set to 480 and the width becomes 469. A square goes by width, so 600 x
// 600 in 500 x 300 becomes 400 x 400 and starts at 150 - 200 = -50. Separate halves give 253 - 150
// = 103 where (506 - 301) / 2 would give 102.
TEST(PictureFit, PanelScalesTheLongerSideAndCentresEachHalfSeparately)
{
    const QSize panel(500, 600);
    const Case cases[] = {
        { "exactly 0.8 on both sides", { 400, 480 }, panel, { 50, 60, 400, 480 }, true },
        { "one pixel too wide", { 401, 300 }, panel, { 50, 151, 400, 299 }, false },
        { "portrait", { 300, 1000 }, panel, { 178, 60, 144, 480 }, false },
        { "square taller than the panel", { 600, 600 }, { 500, 300 }, { 50, -50, 400, 400 }, false },
        { "halves truncated separately", { 301, 100 }, { 506, 600 }, { 103, 250, 301, 100 }, true },
        // Where the cover rule would be height-bound: wider than high, so by width.
        { "wider than high, height too large", { 700, 650 }, { 955, 755 }, { 95, 23, 764, 709 }, false },
        // The longer side may grow past its natural length.
        { "too wide but taller", { 450, 460 }, panel, { 16, 60, 469, 480 }, false },
        { "zero picture", { 0, 0 }, panel, { 250, 300, 0, 0 }, true },
        { "zero width fits", { 0, 400 }, panel, { 250, 100, 0, 400 }, true },
        { "zero width, too high", { 0, 1000 }, panel, { 250, 60, 0, 480 }, false },
        { "zero height, too wide", { 1000, 0 }, panel, { 50, 300, 400, 0 }, false },
    };
    for (const Case &c : cases)
        checkFit(PanelFit, c);
}

// A wide picture goes by width even on a low screen: 2000 x 1900 becomes 819 x 778 on a height of
// 600 and starts at 300 - 389 = -89.
TEST(PictureFit, EnlargedWindowIsFittedAndCentredOnTheScreen)
{
    const QSize screen(1024, 768);
    const Case cases[] = {
        { "fits the screen", { 800, 600 }, screen, { 112, 84, 800, 600 }, true },
        { "too large", { 1600, 1200 }, screen, { 103, 77, 819, 614 }, false },
        { "only the width too large", { 900, 500 }, screen, { 103, 157, 819, 455 }, false },
        { "taller than the screen", { 2000, 1900 }, { 1024, 600 }, { 103, -89, 819, 778 }, false },
        { "zero picture", { 0, 0 }, screen, { 512, 384, 0, 0 }, true },
    };
    for (const Case &c : cases)
        checkFit(ScreenFit, c);
}

// 4 x 1999999999 x 2000000000 passes 63 bits; the fraction must still be exact.
TEST(PictureFit, HugeSidesAreScaledExactlyWithoutOverflow)
{
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    const Case cases[] = {
        { "product past 63 bits",
          { 2000000000, 1999999999 },
          { 2000000000, 2000000000 },
          { 200000000, 200000001, 1600000000, 1599999999 },
          false },
        { "largest sides",
          { max, max },
          { max, max },
          { 214748365, 214748365, 1717986917, 1717986917 },
          false },
        { "largest picture, small screen", { max, 1 }, { 1024, 768 }, { 103, 384, 819, 0 }, false },
    };
    // PanelFit and ScreenFit must agree on these rows, to the last pixel.
    for (const Case &c : cases) {
        checkFit(PanelFit, c);
        checkFit(ScreenFit, c);
    }
}

// Negative sizes come only from a screen too small for the layout (panels) or
// from no loader at all (pictures); they must neither divide by zero nor overflow.
TEST(PictureFit, NegativeSizesGiveAResultWithoutFaults)
{
    constexpr qint32 max = std::numeric_limits<qint32>::max();
    const QSize sizes[]
        = { { 0, 0 }, { -10, -10 }, { 0, -5 }, { -5, 0 }, { max, -1 }, { 1, max }, { 300, 200 } };
    // Pairs each size with each other as picture and area, so zero, negative and largest values
    // meet in both roles.
    for (const QSize natural : sizes) {
        for (const QSize area : sizes) {
            SCOPED_TRACE(describe(QRect(QPoint(), natural)) + " in " + describe(QRect(QPoint(), area)));
            bool stretch = false;
            // The rectangle is ignored on purpose: for these sizes the call only has to return.
            CoverFit(natural, area, &stretch);
            const FitResult result = PanelFit(natural, area);
            EXPECT_EQ(result.stretch, !result.fits);
            // The one group with a defined result: a picture with no positive side in an area that
            // is not negative. Its negative sides must come out as 0, not be passed on.
            if (natural.width() <= 0 && natural.height() <= 0 && area.width() >= 0 && area.height() >= 0) {
                EXPECT_TRUE(result.fits);
                EXPECT_EQ(result.rect.size(), QSize(0, 0));
            }
        }
    }
}
