// The main window's layout as pure geometry: the worked examples of both
// screens to the pixel, the truncating fractions, and the sizes that do not
// follow the screen.
#include "ui/rules/Layout.h"

#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The member pointer lets one loop read whichever rectangle a row names. `control` serves only as
// the trace label when a row fails.
struct Row
{
    const char *control;
    QRect Layout::MainLayout::*field;
    QRect expected;
};

// Only the screen and the two label sizes are set here; the other fields keep the defaults of
// Layout::Input, and the expected rectangles depend on those defaults as well.
Layout::Input screenOf(int width, int height)
{
    Layout::Input input;
    input.screen = QSize(width, height);
    input.ekskyrsii = QSize(85, 21);
    input.logoname = QSize(64, 24);
    return input;
}

// Both rectangles go through describe() before they are compared, so a failure shows its readable
// form of each. The trace names the control, since the loop would otherwise report the same line
// for each row.
void expectRows(const Layout::MainLayout &layout, std::initializer_list<Row> rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(describe(layout.*row.field), describe(row.expected));
    }
}

using L = Layout::MainLayout;

} // namespace

// P takes 0.7 and Q 0.35 of a length, and both come out one less when the product is whole: 1080
// gives 756 and so 755, 20 gives 7 and so 6, and 0 gives -1. R takes 0.8 and keeps a whole
// product, as 755 gives 604. It rounds down below zero, so -3 gives -2.4 and then -3, where plain
// integer division would give -2.
TEST(Layout, FractionsTruncateAndComeOutOneLessOnAWholePercentage)
{
    struct Case
    {
        const char *name;
        qint32 (*fraction)(qint32);
        qint32 n;
        qint32 expected;
    } const cases[] = {
        { "P(1080), 756 whole", Layout::P, 1080, 755 },
        { "P(600), 420 whole", Layout::P, 600, 419 },
        { "P(768), 537.6", Layout::P, 768, 537 },
        { "P(1024), 716.8", Layout::P, 1024, 716 },
        { "P(0)", Layout::P, 0, -1 },
        { "Q(507), 177.45", Layout::Q, 507, 177 },
        { "Q(955), 334.25", Layout::Q, 955, 334 },
        { "Q(20), 7 whole", Layout::Q, 20, 6 },
        { "R(755), 604 whole: exact", Layout::R, 755, 604 },
        { "R(507), 405.6", Layout::R, 507, 405 },
        { "R(-3), floor", Layout::R, -3, -3 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fraction(c.n), c.expected);
    }
}

// The two upper panels are half the screen less 5 wide, 512 - 5 = 507, and P(768) = 537 high. The
// lower one starts 5 below them at 542 and takes the remaining 226. Controls are placed relative
// to the panel that holds them: the gauge starts at 359 / 2 - 188 / 2 = 85 inside the media panel,
// and the four buttons step by 49 from the same left edge, so they end with the gauge at 273.
TEST(Layout, Screen1024x768GivesTheWorkedExample)
{
    const L layout = Layout::compute(screenOf(1024, 768));
    expectRows(layout,
               {
                   { "Form1", &L::form, { 0, 0, 1024, 768 } },
                   { "sPanel1", &L::sPanel1, { 0, 0, 507, 537 } },
                   { "zoom", &L::zoom, { 228, 510, 23, 22 } },
                   { "dezoom", &L::dezoom, { 255, 510, 23, 22 } },
                   { "sPanel2", &L::sPanel2, { 517, 0, 507, 537 } },
                   { "sPanel3", &L::sPanel3, { 0, 542, 1024, 226 } },
                   { "sMemo1", &L::sMemo1, { 30, 50, 447, 427 } },
                   { "logoImage", &L::logoImage, { 118, 477, 270, 60 } },
                   { "spisokeksk", &L::spisokeksk, { 423, 40, 177, 156 } },
                   { "sButton1", &L::sButton1, { 635, 40, 359, 41 } },
                   { "audioexp", &L::audioexp, { 635, 91, 359, 41 } },
                   { "about", &L::about, { 635, 142, 359, 41 } },
                   { "prosmotr", &L::prosmotr, { 30, 40, 359, 41 } },
                   { "stop", &L::stop, { 30, 91, 359, 41 } },
                   { "panelmediacontrol", &L::panelmediacontrol, { 30, 40, 359, 92 } },
                   { "play", &L::play, { 134, 6, 41, 41 } },
                   { "stopMC", &L::stopMC, { 183, 6, 41, 41 } },
                   { "nexttrac", &L::nexttrac, { 232, 6, 41, 41 } },
                   { "prevtrac", &L::prevtrac, { 85, 6, 41, 41 } },
                   { "progress", &L::progress, { 85, 56, 188, 20 } },
                   { "exit", &L::exit, { 30, 142, 359, 41 } },
                   // The labels centred on the list by each half: 423 + 88 - 42 and 423 + 88 - 32.
                   { "ekskyrsii", &L::ekskyrsii, { 469, 16, 85, 21 } },
                   { "logoname", &L::logoname, { 479, 199, 64, 24 } },
               });
}

// The height of 1080 reaches the whole-percentage case: 0.7 of it is exactly 756, but the panels
// must be 755 high. That missing pixel carries on into the lower panel, the memo, the logo and the
// zoom buttons, for example 755 - 5 - 22 = 728 for the zoom row.
TEST(Layout, Screen1920x1080GivesTheWorkedExample)
{
    const L layout = Layout::compute(screenOf(1920, 1080));
    expectRows(layout,
               {
                   { "Form1", &L::form, { 0, 0, 1920, 1080 } },
                   { "sPanel1", &L::sPanel1, { 0, 0, 955, 755 } },
                   { "zoom", &L::zoom, { 452, 728, 23, 22 } },
                   { "dezoom", &L::dezoom, { 479, 728, 23, 22 } },
                   { "sPanel2", &L::sPanel2, { 965, 0, 955, 755 } },
                   { "sPanel3", &L::sPanel3, { 0, 760, 1920, 320 } },
                   { "sMemo1", &L::sMemo1, { 30, 50, 895, 645 } },
                   { "logoImage", &L::logoImage, { 342, 695, 270, 60 } },
                   { "spisokeksk", &L::spisokeksk, { 792, 40, 334, 250 } },
                   { "sButton1", &L::sButton1, { 1162, 40, 728, 41 } },
                   { "audioexp", &L::audioexp, { 1162, 91, 728, 41 } },
                   { "about", &L::about, { 1162, 142, 728, 41 } },
                   { "prosmotr", &L::prosmotr, { 30, 40, 728, 41 } },
                   { "stop", &L::stop, { 30, 91, 728, 41 } },
                   { "panelmediacontrol", &L::panelmediacontrol, { 30, 40, 728, 92 } },
                   { "prevtrac", &L::prevtrac, { 270, 6, 41, 41 } },
                   { "play", &L::play, { 319, 6, 41, 41 } },
                   { "stopMC", &L::stopMC, { 368, 6, 41, 41 } },
                   { "nexttrac", &L::nexttrac, { 417, 6, 41, 41 } },
                   { "progress", &L::progress, { 270, 56, 188, 20 } },
                   { "exit", &L::exit, { 30, 142, 728, 41 } },
               });
}

// QRect::right() is left + width - 1, which is why the mirror check subtracts one more: on 1024
// the right edge is 635 + 359 - 1 = 993, and 1024 - 993 - 1 gives the left margin of 30.
TEST(Layout, LogoMediaPanelAndGaugeKeepTheirSizeOnEveryScreen)
{
    // The last screen is taller than it is wide and has odd sides, so halves and fractions are
    // truncated there too.
    const QSize screens[] = { { 640, 480 },   { 800, 600 },   { 1280, 1024 }, { 1366, 768 },
                              { 2560, 1440 }, { 3840, 2160 }, { 1081, 1921 } };
    for (const QSize &screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        const L layout = Layout::compute(screenOf(screen.width(), screen.height()));
        EXPECT_EQ(layout.logoImage.size(), QSize(270, 60));
        EXPECT_EQ(layout.panelmediacontrol.height(), 92);
        for (const QRect &button : { layout.prevtrac, layout.play, layout.stopMC, layout.nexttrac })
            EXPECT_EQ(button.size(), QSize(41, 41));
        EXPECT_EQ(layout.progress.size(), QSize(188, 20));
        EXPECT_EQ(layout.progress.top(), 56);
        // The left column mirrors the right one about the screen's middle.
        EXPECT_EQ(layout.prosmotr.left(), screen.width() - layout.sButton1.right() - 1);
        EXPECT_EQ(layout.exit.top(), layout.about.top());
    }
}

// The zoom button is anchored by its right and bottom edges, so a larger one grows left and up:
// 253 - 2 - 30 = 221 and 537 - 5 - 25 = 507. The other zoom button must not move. The map button's
// top and height set the rows, 20 + 50 + 10 = 80 for the second, and the list starts at the same
// top, leaving 226 - 20 - 30 = 176 for its height.
TEST(Layout, StoredSizesOfTheZoomButtonsAndTheMapButtonAreRead)
{
    Layout::Input input = screenOf(1024, 768);
    input.zoom = QSize(30, 25);
    input.sButton1Top = 20;
    input.sButton1Height = 50;
    const L layout = Layout::compute(input);
    EXPECT_EQ(describe(layout.zoom), describe({ 221, 507, 30, 25 }));
    EXPECT_EQ(describe(layout.dezoom), describe({ 255, 510, 23, 22 }));
    EXPECT_EQ(describe(layout.spisokeksk), describe({ 423, 20, 177, 176 }));
    EXPECT_EQ(describe(layout.audioexp), describe({ 635, 80, 359, 50 }));
    // The media panel spans prosmotr and stop: 20 .. 80 + 50.
    EXPECT_EQ(describe(layout.panelmediacontrol), describe({ 30, 20, 359, 110 }));
}

// Sizes are not clamped at zero. The panel is 50 - 5 = 45 by 69, and the memo takes 60 and 110 off
// that, giving -15 and -41. Code that uses these rectangles has to cope with negative sizes.
TEST(Layout, TooSmallAScreenGivesTheSizesAsComputedUnchecked)
{
    const L layout = Layout::compute(screenOf(100, 100));
    EXPECT_EQ(describe(layout.sPanel1), describe({ 0, 0, 45, 69 }));
    EXPECT_EQ(layout.sMemo1.width(), -15);
    EXPECT_EQ(layout.sMemo1.height(), -41);
    EXPECT_EQ(layout.logoImage.size(), QSize(270, 60));
    EXPECT_EQ(layout.spisokeksk.height(), 26 - 40 - 30);
}

// Panel and text are halved separately. The last row shows the difference: 253 - 300 = -47, where
// halving 507 - 600 in one step would give -46. It also shows that a text wider than its panel
// starts left of it and is not clamped.
TEST(Layout, CaptionsAreCentredAtTheTopByEachHalf)
{
    EXPECT_EQ(Layout::caption(507, 101), QPoint(253 - 50, 15));
    EXPECT_EQ(Layout::caption(955, 200), QPoint(477 - 100, 15));
    EXPECT_EQ(Layout::caption(507, 600), QPoint(253 - 300, 15));
}

// The result depends on the picture's size alone; the screen is not an argument, so a map smaller
// than the screen is neither centred nor enlarged here.
TEST(Layout, MapKeepsItsNaturalSizeAtTheTopLeftCorner)
{
    EXPECT_EQ(Layout::karta(QSize(3000, 2000)), QRect(0, 0, 3000, 2000));
    EXPECT_EQ(Layout::karta(QSize(800, 600)), QRect(0, 0, 800, 600));
}
