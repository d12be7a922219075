/*
 * Checks the rules of the map screen: which stops a point hits, which cursor it shows, and where a
 * dragged map comes to rest. The first two scan the catalogue records up to a given count and pass
 * over those whose section was not read. Dragging is a small state machine, MapDrag, driven by
 * press, move and release in that order. A release that ends a drag takes the map's current
 * rectangle and the screen size and returns the new top-left corner; any other release returns
 * nothing.
 */
#include "ui/rules/MapRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Records are usable by default; passing false makes one that has a position but must be ignored
// by the hotspot and cursor rules.
ekskursija stopAt(qint32 x, qint32 y, bool sectionRead = true)
{
    ekskursija record;
    record.x = x;
    record.y = y;
    record.sectionRead = sectionRead;
    return record;
}

const QSize screen1024(1024, 768);

} // namespace

// Both axes must be less than 20 away. (119, 119) is 19 off on each and hits, while (119, 120)
// misses because one axis alone reaches 20.
TEST(MapRules, HotspotIsTheOpenSquareOfReachNineteen)
{
    struct Case
    {
        const char *name;
        QPoint p;
        bool inside;
    } cases[] = {
        { "20 left", { 80, 100 }, false },     { "20 right", { 120, 100 }, false },
        { "20 above", { 100, 80 }, false },    { "20 below", { 100, 120 }, false },
        { "19 left", { 81, 100 }, true },      { "far corner", { 119, 119 }, true },
        { "near corner", { 81, 81 }, true },   { "centre", { 100, 100 }, true },
        { "corner out", { 120, 120 }, false }, { "one axis out", { 119, 120 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(InHotspot(QPoint(100, 100), c.p), c.inside);
    }
}

// The distance between the ends does not fit in 32 bits: hi - lo would wrap to -1 and look like a
// hit. The last line checks that a real distance of 19 still hits at the very ends.
TEST(MapRules, HotspotAtTheEndsOfTheIntegerRangeDoesNotWrap)
{
    constexpr qint32 lo = std::numeric_limits<qint32>::min();
    constexpr qint32 hi = std::numeric_limits<qint32>::max();
    EXPECT_FALSE(InHotspot(QPoint(lo, lo), QPoint(hi, hi)));
    EXPECT_FALSE(InHotspot(QPoint(hi, 0), QPoint(lo, 0)));
    EXPECT_TRUE(InHotspot(QPoint(hi, lo), QPoint(hi - 19, lo + 19)));
}

// Hotspots may overlap, and the result lists each one hit, not just the nearest. Around (100,
// 100), records 0, 2 and 4 are within reach; record 3 is too, but its section was not read. At
// (123, 123) record 3 is 18 away on each axis and the others are at least 20 away on one, so the
// empty list is due to the flag alone.
TEST(MapRules, PressStartsEveryHotspotHitInCatalogueOrder)
{
    const std::vector<ekskursija> records {
        stopAt(100, 100), stopAt(500, 500), stopAt(110, 90), stopAt(105, 105, false), stopAt(95, 100),
    };
    EXPECT_EQ(HotspotsAt(records, 5, QPoint(100, 100)), (QList<qint32> { 0, 2, 4 }));
    EXPECT_EQ(HotspotsAt(records, 5, QPoint(500, 510)), (QList<qint32> { 1 }));
    EXPECT_EQ(HotspotsAt(records, 5, QPoint(300, 300)), QList<qint32>());
    // A record without a section never has a hotspot, even where it alone would be hit.
    EXPECT_EQ(HotspotsAt(records, 5, QPoint(123, 123)), QList<qint32>());
}

// The count is limited to what the vector holds, so 7 with two records scans two, and a negative
// count scans none. Without that limit the scan would read past the end.
TEST(MapRules, ScanLooksOnlyAtTheUsableRecords)
{
    const std::vector<ekskursija> records { stopAt(100, 100), stopAt(100, 100) };
    EXPECT_EQ(HotspotsAt(records, 1, QPoint(100, 100)), (QList<qint32> { 0 }));
    EXPECT_EQ(HotspotsAt(records, 0, QPoint(100, 100)), QList<qint32>());
    EXPECT_EQ(HotspotsAt(records, 7, QPoint(100, 100)), (QList<qint32> { 0, 1 }));
    EXPECT_EQ(HotspotsAt(records, -3, QPoint(100, 100)), QList<qint32>());
    EXPECT_EQ(HotspotsAt({}, 4, QPoint(100, 100)), QList<qint32>());
}

TEST(MapRules, CursorIsTheArrowOverAHotspotAndTheHandElsewhere)
{
    const std::vector<ekskursija> records { stopAt(100, 100), stopAt(300, 300), stopAt(500, 500, false) };
    struct Case
    {
        const char *name;
        std::vector<ekskursija> records;
        qint32 count;
        QPoint p;
        // An empty value means that the cursor must not be touched, which differs from asking for
        // the hand: it is expected when there is no record to scan.
        std::optional<Qt::CursorShape> shape;
    } cases[] = {
        { "over the first", records, 3, { 100, 100 }, Qt::ArrowCursor },
        { "over a later one", records, 3, { 310, 290 }, Qt::ArrowCursor },
        { "between spots", records, 3, { 200, 200 }, Qt::PointingHandCursor },
        { "over a record without a section", records, 3, { 500, 500 }, Qt::PointingHandCursor },
        { "no stops leaves the cursor alone", records, 0, { 100, 100 }, std::nullopt },
        { "no records leaves the cursor alone", {}, 3, { 100, 100 }, std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CursorAt(c.records, c.count, c.p), c.shape);
    }
}

// The threshold applies to each axis separately and is strict, so 10 on both is still no drag
// although the diagonal is longer than 10. When the drag counts, the full displacement is applied,
// including the first 10 pixels: 11 to the right takes the map from -100 to -89.
TEST(MapRules, DragNeedsMoreThanTenPixelsOnOneAxis)
{
    struct Case
    {
        const char *name;
        QPoint to;
        bool dragging;
    } cases[] = {
        { "10 on both axes", { 210, 190 }, false },
        { "11 right", { 211, 200 }, true },
        { "11 up", { 200, 189 }, true },
        { "10 left, 11 down", { 190, 211 }, true },
        { "no movement", { 200, 200 }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapDrag drag;
        drag.press(200, 200);
        drag.move(c.to.x(), c.to.y());
        EXPECT_EQ(drag.draggingMap(), c.dragging);
        const std::optional<QPoint> moved
            = drag.release(c.to.x(), c.to.y(), QRect(-100, -100, 3000, 2000), screen1024);
        EXPECT_EQ(moved.has_value(), c.dragging);
        if (moved) {
            EXPECT_EQ(*moved, QPoint(-100, -100) + c.to - QPoint(200, 200));
        }
    }
}

// A move counts only after a press, even at a distance that would otherwise pass the threshold.
TEST(MapRules, MovementWithoutAPressIsNoDrag)
{
    MapDrag drag;
    drag.move(500, 500);
    EXPECT_FALSE(drag.draggingMap());
    EXPECT_EQ(drag.release(500, 500, QRect(0, 0, 3000, 2000), screen1024), std::nullopt);
}

// Each row drags a map from `from` by `by` on a 1024 x 768 screen.
TEST(MapRules, ReleaseMovesByTheDisplacementWithinTheClamp)
{
    // On each axis an offset above 0 becomes 0, and otherwise one below screen - map becomes that
    // difference. For 3000 the difference is 1024 - 3000 = -1976, an ordinary range. For 800 it is
    // 224, so the bounds are crossed and the map jumps between them: -20 gives 224, and 224 + 20 =
    // 244 gives 0.
    struct Case
    {
        const char *name;
        QSize map;
        QPoint from;
        QPoint by;
        QPoint to;
    } cases[] = {
        { "large map inward", { 3000, 2000 }, { 0, 0 }, { -500, -300 }, { -500, -300 } },
        { "large map stops at its far edge",
          { 3000, 2000 },
          { -500, -300 },
          { -3000, -3000 },
          { -1976, -1232 } },
        { "large map stops at 0", { 3000, 2000 }, { 0, 0 }, { 50, 50 }, { 0, 0 } },
        { "large map back past 0", { 3000, 2000 }, { -40, -40 }, { 100, 30 }, { 0, -10 } },
        { "small map snaps to the far edge", { 800, 600 }, { 0, 0 }, { -20, -20 }, { 224, 168 } },
        { "small map snaps back to 0", { 800, 600 }, { 224, 168 }, { 20, 20 }, { 0, 0 } },
        { "map exactly the screen", { 1024, 768 }, { 0, 0 }, { -50, 50 }, { 0, 0 } },
        { "one axis large, one small", { 3000, 600 }, { 0, 0 }, { -100, -100 }, { -100, 168 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MapDrag drag;
        drag.press(1000, 1000);
        drag.move(1000 + c.by.x(), 1000 + c.by.y());
        const std::optional<QPoint> moved
            = drag.release(1000 + c.by.x(), 1000 + c.by.y(), QRect(c.from, c.map), screen1024);
        // An assertion that stops the test, because reading an empty optional on the next line
        // would be undefined.
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(*moved, c.to);
        // A completed drag clears both flags, so the next move does not continue it.
        EXPECT_FALSE(drag.draggingMap());
        EXPECT_FALSE(drag.mouseDownOnMap());
    }
}

// The offset is passed as 64 bits because a position plus a displacement can exceed 32. The limit
// 1024 - hi still fits in 32 bits, so the clamped result can be returned as such.
TEST(MapRules, ClampSurvivesExtremeOffsets)
{
    constexpr qint32 hi = std::numeric_limits<qint32>::max();
    EXPECT_EQ(ClampMapOffset(qint64(hi) * 4, 1024, hi), 0);
    EXPECT_EQ(ClampMapOffset(-qint64(hi) * 4, 1024, hi), 1024 - hi);
    EXPECT_EQ(ClampMapOffset(-1, 0, 0), 0);
}

// Only a release that ends a drag forgets the press. The move to (105, 105) stays under the
// threshold, so the press point (100, 100) survives and later moves are measured from it. The last
// release shifts by 50 down from 0, which the clamp brings back to 0.
TEST(MapRules, ReleaseWithoutDragKeepsTheStalePress)
{
    MapDrag drag;
    drag.press(100, 100);
    drag.move(105, 105);
    EXPECT_EQ(drag.release(105, 105, QRect(0, 0, 3000, 2000), screen1024), std::nullopt);
    EXPECT_TRUE(drag.mouseDownOnMap());
    EXPECT_EQ(drag.mouseDownX(), 100);
    EXPECT_EQ(drag.mouseDownY(), 100);

    // Later, with no button held, the pointer wanders more than 10 pixels away
    // from the old press point: that is a drag, and the next release moves the map.
    drag.move(100, 150);
    EXPECT_TRUE(drag.draggingMap());
    EXPECT_EQ(drag.release(100, 150, QRect(0, 0, 3000, 2000), screen1024), QPoint(0, 0));
    EXPECT_FALSE(drag.mouseDownOnMap());
}

// A second press replaces the reference point but leaves the drag flag set, so the release moves
// the map without another move: 300 - 400 = -100 and 350 - 400 = -50, added to -500.
TEST(MapRules, PressWhileDraggingKeepsTheDragFromTheNewPoint)
{
    MapDrag drag;
    drag.press(100, 100);
    drag.move(200, 200);
    ASSERT_TRUE(drag.draggingMap());
    drag.press(400, 400);
    EXPECT_TRUE(drag.draggingMap());
    EXPECT_EQ(drag.mouseDownX(), 400);
    EXPECT_EQ(drag.release(300, 350, QRect(-500, -500, 3000, 2000), screen1024), QPoint(-600, -550));
}
