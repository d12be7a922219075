// The map on the offscreen 1024 x 768 screen, driven by mouse, touch and keys
// through the main window: opening it over the panels, presses on hotspots,
// the ways back with and without the enlarged view, dragging within the
// clamp, the position kept between visits, the cursor, and playback going on
// behind the map. The hotspot and clamp arithmetic itself is tested with the
// map's rules.
#include "LargeJpeg.h"
#include "PlayingTour.h"

#include "ui/controls/EffectLabel.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QPointingDevice>
#include <QPushButton>

#include <string>

namespace {

std::string pointText(QPoint p)
{
    return "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
}

// A point of the map away from every hotspot of the tour.
constexpr QPoint kOpenGround { 400, 300 };

} // namespace

class MapView : public PlayingTour
{
protected:
    void openMap() { QTest::mouseClick(m_form1->sButton1, Qt::LeftButton); }

    bool mapShown() const
    {
        const TForm1 &f = *m_form1;
        const bool panels = f.sPanel1->isVisible() || f.sPanel2->isVisible() || f.sPanel3->isVisible();
        EXPECT_NE(f.karta->isVisible(), panels) << "the map and the panels are shown together or not at all";
        return f.karta->isVisible();
    }

    // The mouse on the map at map pixel `at`, as the window system delivers
    // it: to the window, which finds the control under the point, or to the
    // control that holds the mouse while a button is down. A press must be on
    // screen at the map's current position.
    QPoint inWindow(QPoint at) const { return m_form1->karta->mapTo(m_form1.get(), at); }
    void pressMap(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_TRUE(m_form1->rect().contains(inWindow(at))) << pointText(at);
        QTest::mousePress(m_form1->windowHandle(), button, {}, inWindow(at));
    }
    void moveOnMap(QPoint at) { QTest::mouseMove(m_form1->windowHandle(), inWindow(at)); }
    void releaseMap(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseRelease(m_form1->windowHandle(), button, {}, inWindow(at));
    }
    void clickMap(QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        pressMap(at, button);
        releaseMap(at, button);
    }

    void drag(QPoint from, QPoint by)
    {
        pressMap(from);
        moveOnMap(from + by);
        releaseMap(from + by);
    }

    // The map pixel at the middle of the window, open ground at every pan
    // the tests use.
    QPoint windowCentre() const { return m_form1->karta->mapFromParent(m_form1->rect().center()); }

    // Esc typed into the main window as the window system delivers it: to
    // the control with the focus, or the window when none has it.
    void typeEscape() { QTest::keyClick(m_form1->windowHandle(), Qt::Key_Escape); }

    qint32 opens() const
    {
        qint32 count = 0;
        for (const QString &call : m_player->calls())
            count += call.startsWith(QStringLiteral("Open")) ? 1 : 0;
        return count;
    }
};

TEST_F(MapView, OpeningTheMapCoversTheWindowAndPutsTheOtherWindowsAway)
{
    TForm1 &f = start();
    QTest::mouseClick(f.audioexp, Qt::LeftButton);
    QTest::mouseClick(f.about, Qt::LeftButton);
    doubleClickRow(0); // a picture too large for the panel
    QTest::mouseClick(f.zoom, Qt::LeftButton);
    ASSERT_TRUE(m_form2->isVisible() && m_form3->isVisible() && m_form4->isVisible());

    openMap();
    EXPECT_TRUE(mapShown());
    EXPECT_TRUE(f.karta->geometry().contains(f.rect())) << "the map covers the whole window";
    EXPECT_FALSE(m_form2->isVisible());
    EXPECT_FALSE(m_form3->isVisible());
    EXPECT_FALSE(m_form4->isVisible());
    EXPECT_TRUE(f.isFullPictureShown());
    // Nothing of the panels lies over the map.
    EXPECT_EQ(f.childAt(QPoint(500, 600)), f.karta);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, APressOnAHotspotPlaysItsStopAndReturnsToThePanels)
{
    const struct
    {
        const char *name;
        QPoint at;
        Qt::MouseButton button;
        bool touch;
        bool hits;
    } cases[] = {
        { "left button inside the square's edge", { 81, 119 }, Qt::LeftButton, false, true },
        { "middle button", { 100, 100 }, Qt::MiddleButton, false, true },
        { "a touch", { 110, 95 }, Qt::LeftButton, true, true },
        { "20 pixels off the centre", { 100, 120 }, Qt::LeftButton, false, false },
        { "a touch beside the spot", { 100, 80 }, Qt::LeftButton, true, false },
    };
    std::unique_ptr<QPointingDevice> touchScreen(QTest::createTouchDevice());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 &f = start();
        openMap();
        if (c.touch) {
            QTest::touchEvent(f.karta, touchScreen.get()).press(0, c.at, f.karta);
            QTest::touchEvent(f.karta, touchScreen.get()).release(0, c.at, f.karta);
        } else {
            clickMap(c.at, c.button);
        }
        EXPECT_EQ(mapShown(), !c.hits);
        EXPECT_EQ(f.controller().currentStop(), c.hits ? 0 : -10);
        EXPECT_EQ(m_player->openFile(), c.hits ? audioName(0) : QString());
        EXPECT_EQ(f.soprtext->caption(), c.hits ? QStringLiteral("Ратуша") : QStringLiteral("СТАРЫЙ ГОРОД"));
        // Every press but the right button's is recorded.
        EXPECT_TRUE(f.mapDrag().mouseDownOnMap());
        EXPECT_EQ(f.mapDrag().mouseDownX(), c.at.x());
        EXPECT_EQ(f.mapDrag().mouseDownY(), c.at.y());
        EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
    }
}

TEST_F(MapView, APressOnOverlappingHotspotsPlaysEachInTurnAndLeavesTheLast)
{
    TForm1 &f = start();
    openMap();
    pressMap(QPoint(705, 505));
    EXPECT_EQ(m_player->calls(),
              (QStringList { QStringLiteral("Open FULL\\02.mp3"), QStringLiteral("Play"),
                             QStringLiteral("Open FULL\\03.mp3"), QStringLiteral("Play") }));
    EXPECT_EQ(f.controller().currentStop(), 2);
    EXPECT_EQ(f.spisokeksk->itemIndex(), 2);
    EXPECT_EQ(f.soprtext->caption(), QStringLiteral("Собор"));
    EXPECT_FALSE(mapShown());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, AStartThatFailsKeepsTheMapAndRecordsNoPress)
{
    remove(QStringLiteral("Images/02.jpg"));
    TForm1 &f = start();
    openMap();
    pressMap(QPoint(705, 505));
    EXPECT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file Images\\02.jpg.") });
    // Stop 3's spot is not tested any more.
    EXPECT_EQ(opens(), 0);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_EQ(f.spisokeksk->itemIndex(), 1);
    EXPECT_TRUE(mapShown());
    EXPECT_FALSE(f.mapDrag().mouseDownOnMap());
}

TEST_F(MapView, RightButtonAndEscReturnWithTheEnlargedViewItHad)
{
    const struct
    {
        const char *name;
        bool escape;
        bool enlarged;
    } cases[] = {
        { "right button", false, false },
        { "right button, enlarged view open before", false, true },
        { "Esc", true, false },
        { "Esc, enlarged view open before", true, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 &f = start();
        // The list, then the map button, have had the focus.
        doubleClickRow(0);
        if (c.enlarged)
            QTest::mouseClick(f.zoom, Qt::LeftButton);
        openMap();
        ASSERT_FALSE(m_form4->isVisible());
        const QStringList calls = m_player->calls();

        if (c.escape)
            typeEscape();
        else
            clickMap(QPoint(100, 100), Qt::RightButton); // over a hotspot even

        EXPECT_FALSE(mapShown());
        EXPECT_EQ(m_form4->isVisible(), c.enlarged);
        EXPECT_EQ(f.isFullPictureShown(), c.enlarged);
        EXPECT_EQ(m_player->calls(), calls) << "nothing started";
        EXPECT_FALSE(f.mapDrag().mouseDownOnMap());
        EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
    }
}

TEST_F(MapView, AHotspotPressReturnsWithoutTheEnlargedView)
{
    TForm1 &f = start();
    doubleClickRow(0); // a picture too large for the panel
    QTest::mouseClick(f.zoom, Qt::LeftButton);
    openMap();
    pressMap(m_stops[0].spot);
    EXPECT_FALSE(mapShown());
    EXPECT_EQ(f.controller().currentStop(), 0);
    EXPECT_TRUE(f.isFullPictureShown());
    EXPECT_FALSE(m_form4->isVisible());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, ADragMovesTheMapOnReleaseWithinTheClamp)
{
    // A 3000 x 2000 map on the 1024 x 768 screen.
    const struct
    {
        const char *name;
        QPoint by;
        QPoint expected; // the map's top left corner after the release
    } drags[] = {
        { "10 pixels on both axes is no drag", { -10, 10 }, { 0, 0 } },
        { "towards the top left", { -500, -300 }, { -500, -300 } },
        { "11 pixels on one axis moves both", { -11, 4 }, { -511, -296 } },
        { "far beyond the far edges", { -3000, -3000 }, { -1976, -1232 } },
        { "back beyond the near edges", { 2500, 1500 }, { 0, 0 } },
        { "outwards from the near edges", { 50, 50 }, { 0, 0 } },
    };
    TForm1 &f = start();
    openMap();
    for (const auto &d : drags) {
        SCOPED_TRACE(d.name);
        const QPoint from = windowCentre();
        drag(from, d.by);
        EXPECT_EQ(pointText(f.karta->pos()), pointText(d.expected));
        EXPECT_EQ(f.karta->size(), kMapSize);
        EXPECT_TRUE(mapShown());
    }
    EXPECT_EQ(m_player->calls(), QStringList());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, AMapOfManyScreensLoadsCompactlyAndDragsWithinTheClamp)
{
    // A floor plan scanned at print resolution, through the real loader.
    ASSERT_TRUE(writeLargeJpeg(m_tour.path() + QStringLiteral("/karta.jpg"), 12000, 8000));
    TForm1 &f = start();
    EXPECT_EQ(f.karta->size(), QSize(12000, 8000));
    EXPECT_EQ(f.karta->image().format(), QImage::Format_RGB888);
    openMap();
    const struct
    {
        QPoint by;
        QPoint expected;
    } drags[] = {
        { { -500, -300 }, { -500, -300 } },
        { { -20000, -20000 }, { 1024 - 12000, 768 - 8000 } },
        { { 20000, 20000 }, { 0, 0 } },
    };
    for (const auto &d : drags) {
        const QPoint from = windowCentre();
        drag(from, d.by);
        EXPECT_EQ(pointText(f.karta->pos()), pointText(d.expected));
    }
    // What the window shows is the map's own pixels at the window's centre.
    const QImage shown = f.grab(QRect(f.rect().center(), QSize(1, 1))).toImage();
    const QColor expected = largeJpegColour(f.rect().center().x(), f.rect().center().y(), 12000, 8000);
    EXPECT_LE(qAbs(QColor(shown.pixel(0, 0)).red() - expected.red()), 12);
    EXPECT_LE(qAbs(QColor(shown.pixel(0, 0)).green() - expected.green()), 12);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, ADragReleasedOverAHotspotStartsNothing)
{
    TForm1 &f = start();
    openMap();
    const QPoint from(900, 700);
    drag(from, m_stops[1].spot - from);
    EXPECT_EQ(pointText(f.karta->pos()), pointText(QPoint(-200, -200)));
    EXPECT_TRUE(m_player->calls().isEmpty());
    EXPECT_TRUE(mapShown());
}

TEST_F(MapView, TheMapOpensAgainWhereItWasLeft)
{
    TForm1 &f = start();
    openMap();
    drag(kOpenGround, QPoint(-500, -300));
    clickMap(windowCentre(), Qt::RightButton);
    ASSERT_FALSE(mapShown());
    QTest::mouseClick(f.audioexp, Qt::LeftButton);
    openMap();
    EXPECT_TRUE(mapShown());
    EXPECT_EQ(pointText(f.karta->pos()), pointText(QPoint(-500, -300)));
    // Stop 2's spot, now on screen about (200, 200), plays it; (690, 490)
    // is outside stop 3's overlapping spot.
    ASSERT_EQ(pointText(inWindow(QPoint(690, 490))), pointText(QPoint(190, 190)));
    clickMap(QPoint(690, 490));
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_FALSE(mapShown());
    // The instructions, put away by the map, stay away.
    EXPECT_FALSE(m_form2->isVisible());
}

TEST_F(MapView, PlaybackGoesOnBehindTheMap)
{
    TForm1 &f = start();
    doubleClickRow(0);
    openMap();
    m_clock.advance(5000);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Площадь"));
    m_clock.advance(15000);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_EQ(m_player->openFile(), audioName(1));
    EXPECT_EQ(f.spisokeksk->itemIndex(), 1);
    EXPECT_TRUE(mapShown());
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MapView, TheCursorIsTheArrowOverASpotAndTheHandElsewhere)
{
    TForm1 &f = start();
    EXPECT_EQ(f.karta->cursor().shape(), Qt::PointingHandCursor);
    openMap();
    const struct
    {
        QPoint at;
        Qt::CursorShape shape;
    } moves[] = {
        { { 100, 100 }, Qt::ArrowCursor },        { { 120, 100 }, Qt::PointingHandCursor },
        { { 705, 505 }, Qt::ArrowCursor },        { { 719, 519 }, Qt::ArrowCursor },
        { { 730, 530 }, Qt::PointingHandCursor },
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(pointText(m.at));
        moveOnMap(m.at);
        EXPECT_EQ(f.karta->cursor().shape(), m.shape);
    }
}

// The rest of a click whose press on a spot started a stop lands on the
// panels; with the map panned so that a spot lies over "Выход", a double click
// there must neither end the program nor press anything else.
TEST_F(MapView, TheRestOfAClickOnASpotDoesNotReachThePanels)
{
    m_stops[0].spot = QPoint(1500, 1200);
    writeTour();
    TForm1 &f = start();
    const QPoint exitCentre = f.exit->mapTo(&f, f.exit->rect().center());
    // Pan the map so that stop 1's spot lies under the middle of "Выход".
    openMap();
    const QPoint pan = exitCentre - m_stops[0].spot; // the map's wanted top left
    for (int i = 0; i < 3; ++i) {
        const QPoint step = (pan - f.karta->pos()) / (3 - i);
        drag(windowCentre(), step);
    }
    ASSERT_EQ(pointText(f.karta->pos()), pointText(pan));
    ASSERT_EQ(inWindow(m_stops[0].spot), exitCentre);

    int exitClicks = 0;
    QObject::connect(f.exit, &QPushButton::clicked, [&] { ++exitClicks; });
    struct Case
    {
        const char *name;
        void (*input)(QWindow *window, QPoint at);
    } cases[] = {
        { "a click",
          [](QWindow *w, QPoint at) {
              QTest::mouseClick(w, Qt::LeftButton, {}, at);
          } },
        { "a double click",
          [](QWindow *w, QPoint at) {
              QTest::mouseDClick(w, Qt::LeftButton, {}, at);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        openMap();
        ASSERT_TRUE(mapShown());
        c.input(f.windowHandle(), exitCentre);
        EXPECT_FALSE(mapShown());
        EXPECT_EQ(f.controller().currentStop(), 0);
        EXPECT_TRUE(f.isVisible()) << "the program ended";
        EXPECT_EQ(exitClicks, 0);
        EXPECT_FALSE(f.exit->isDown());
    }

    // A later click on "Выход", after the double-click time, is the visitor's own.
    QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, exitCentre, 1000);
    EXPECT_EQ(exitClicks, 1);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}
