// Pictures decoded ahead of their cue: what the main window asks for while a
// stop plays, what it does at a cue whose picture is ready and at one whose
// decode has not ended, that errors keep their message and their step, the
// map decoded after the first frame, and the worker pool itself. The decodes
// are held by the test (HeldRunner) and let go in the order it chooses, on
// virtual time.
#include "PlayingTour.h"
#include "PreparerRunners.h"

#include "platform/pictures/PictureLoader.h"
#include "platform/time/Timer.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/SpeedButton.h"
#include "ui/prepare/PicturePreparer.h"

#include <QPushButton>
#include <QThread>

#include <atomic>
#include <functional>

namespace {

std::string sizeOf(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The message the error box shows for what `load` raises (empty: nothing).
QString reported(const std::function<void()> &load)
{
    try {
        load();
    } catch (const Error &error) {
        return ErrorReport::completed(error.message());
    }
    return QString();
}

class PrepareAhead : public PlayingTour
{
protected:
    // Started with every decode asked for at start-up let go.
    TForm1 &startReady()
    {
        TForm1 &f = start();
        m_decodes.releaseAll();
        return f;
    }

    std::string shownPicture() const { return sizeOf(m_form1->picture->naturalSize()); }
    std::string pictureOf(qint32 stop) const { return sizeOf(m_stops[size_t(stop)].picture); }
    std::string slideOf(qint32 stop, qint32 slide) const
    {
        return sizeOf(m_stops[size_t(stop)].slides[size_t(slide)].size);
    }

    HeldRunner m_decodes;
};

} // namespace

TEST_F(PrepareAhead, WhatComesNextIsDecodedWhileTheStopPlays)
{
    TForm1 &f = start();
    // Start-up asks for the map and the selected stop, and shows the first
    // frame without waiting for them.
    EXPECT_FALSE(f.isMapReady());
    EXPECT_EQ(m_decodes.held(), 3); // karta.jpg, Images\01.jpg, Images\s1a.jpg
    EXPECT_EQ(m_player->prepared(), QStringList { audioName(0) });
    m_decodes.releaseAll();
    EXPECT_TRUE(f.isMapReady());

    // The stop's picture was ready: the double click hands it over at once.
    doubleClickRow(0);
    EXPECT_EQ(shownPicture(), pictureOf(0));
    // Its first slide was prepared with it; now the next stop's picture and
    // first slide and its track's length are asked for.
    EXPECT_EQ(m_decodes.held(), 2);
    EXPECT_EQ(m_player->prepared().last(), audioName(1));
    m_decodes.releaseAll();

    m_clock.advance(5000);
    EXPECT_EQ(shownPicture(), slideOf(0, 0));
    // The slide after it is asked for at once, seven seconds before its time.
    EXPECT_EQ(m_decodes.held(), 1);
    m_decodes.releaseAll();
    m_clock.advance(7000);
    EXPECT_EQ(shownPicture(), slideOf(0, 1));

    // The end of the track starts stop 2, prepared all along.
    m_clock.advance(8000);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_EQ(shownPicture(), pictureOf(1));
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();

    // A row the visitor selects is prepared too.
    clickRow(2);
    EXPECT_TRUE(m_player->prepared().contains(audioName(2)));
}

TEST_F(PrepareAhead, APictureNotReadyAtItsCueComesWhenReadyAndTheRestKeepsItsTime)
{
    // The map and stop 1's picture are let go; its first slide is held.
    TForm1 &f = start();
    m_decodes.release(2);
    doubleClickRow(0);
    EXPECT_EQ(shownPicture(), pictureOf(0));
    ASSERT_EQ(m_decodes.held(), 3); // s1a, 02.jpg, s2a
    m_clock.advance(5000);
    // The cue passes: the caption and the schedule go on, the picture waits.
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Площадь"));
    EXPECT_EQ(f.controller().slideIndex(), 1);
    EXPECT_EQ(shownPicture(), pictureOf(0));
    m_clock.advance(1000);
    m_decodes.release();
    EXPECT_EQ(shownPicture(), slideOf(0, 0));

    // The next slide is still due at 12 s, not 12 s plus the wait.
    m_decodes.releaseAll();
    m_clock.advance(5999);
    EXPECT_EQ(shownPicture(), slideOf(0, 0));
    m_clock.advance(1);
    EXPECT_EQ(shownPicture(), slideOf(0, 1));

    // A picture whose decode ends after a later one was shown never
    // replaces it: stop 3's picture is still held when stop 1 restarts.
    doubleClickRow(1);
    ASSERT_EQ(m_decodes.held(), 2); // 03.jpg, s3a
    doubleClickRow(2);
    EXPECT_EQ(shownPicture(), pictureOf(1));
    doubleClickRow(0);
    EXPECT_EQ(shownPicture(), pictureOf(0));
    m_decodes.releaseAll();
    EXPECT_EQ(shownPicture(), pictureOf(0));
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(PrepareAhead, ErrorsKeepTheirMessageAndTheirStep)
{
    // Stop 2's picture cut off inside its scan data.
    const QByteArray whole = encodedPicture(QSize(640, 480), "JPEG", QColor(200, 30, 30));
    m_tour.write(QStringLiteral("Images/02.jpg"), whole.left(whole.size() / 2));
    const QString expected = reported([] { PictureLoader::load(QStringLiteral("Images\\02.jpg")); });
    ASSERT_TRUE(expected.startsWith(QStringLiteral("JPEG error #")));

    // Prepared while stop 1 plays: the failure is raised at the start's
    // picture step, so stop 1's track goes on and stop 2's never opens.
    TForm1 &f = startReady();
    doubleClickRow(0);
    m_decodes.releaseAll();
    QTest::mouseClick(f.nexttrac, Qt::LeftButton);
    EXPECT_EQ(m_report.messages(), QStringList { expected });
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_EQ(f.soprtext->caption(), QStringLiteral("Мост"));
    EXPECT_EQ(m_player->openFile(), audioName(0));
    EXPECT_EQ(shownPicture(), pictureOf(0));
    m_report.clear();

    // Not yet decoded at its cue: the start goes on, and the same message
    // comes when the decode ends, with the picture left as it was.
    startReady();
    doubleClickRow(2);
    m_decodes.releaseAll();
    EXPECT_EQ(shownPicture(), pictureOf(2));
    QTest::mouseClick(m_form1->prevtrac, Qt::LeftButton);
    EXPECT_EQ(m_player->openFile(), audioName(1));
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
    m_decodes.releaseAll();
    EXPECT_EQ(m_report.messages(), QStringList { expected });
    EXPECT_EQ(shownPicture(), pictureOf(2));
    m_report.clear();

    // What fails before any decoding fails at its step even unprepared.
    remove(QStringLiteral("Images/s3a.jpg"));
    startReady();
    doubleClickRow(2);
    m_clock.advance(4000);
    EXPECT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file Images\\s3a.jpg.") });
    EXPECT_EQ(m_form1->controller().slideIndex(), 0);
}

TEST_F(PrepareAhead, TheMapIsDecodedAfterTheFirstFrameAndShownWhenReady)
{
    TForm1 &f = start();
    EXPECT_TRUE(f.isVisible());
    EXPECT_FALSE(f.isMapReady());
    // Pressed before the map is ready: the map comes up, empty, and fills in.
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    EXPECT_TRUE(f.karta->isVisible());
    EXPECT_FALSE(f.karta->hasPicture());
    m_decodes.releaseAll();
    EXPECT_TRUE(f.isMapReady());
    EXPECT_EQ(sizeOf(f.karta->size()), sizeOf(kMapSize));
    EXPECT_EQ(sizeOf(f.karta->naturalSize()), sizeOf(kMapSize));
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

// The map is there, so start-up goes past its step and lays out the whole
// window; that the file is damaged only its decode after the first frame can
// find. Its error box comes then, and the tour stays usable without the map.
TEST_F(PrepareAhead, ADamagedMapIsReportedWhenItsDecodeEndsAndTheStopsStillPlay)
{
    const QByteArray whole = encodedPicture(kMapSize, "JPEG", QColor(0, 120, 0));
    m_tour.write(QStringLiteral("karta.jpg"), whole.left(whole.size() / 2));
    const QString expected = reported([] { PictureLoader::loadMap(QStringLiteral("karta.jpg")); });
    ASSERT_TRUE(expected.startsWith(QStringLiteral("JPEG error #")));

    TForm1 &f = start();
    const qint32 rows = f.spisokeksk->count();
    EXPECT_EQ(rows, qint32(m_stops.size()));
    m_decodes.releaseAll();
    EXPECT_EQ(m_report.messages(), QStringList { expected });
    EXPECT_FALSE(f.isMapReady());
    EXPECT_EQ(f.spisokeksk->count(), rows);

    doubleClickRow(1);
    m_decodes.releaseAll();
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_EQ(m_player->openFile(), audioName(1));
    EXPECT_EQ(shownPicture(), pictureOf(1));
    // "Показать карту" shows the map's place, empty, as before the decode.
    QTest::mouseClick(f.sButton1, Qt::LeftButton);
    EXPECT_TRUE(f.karta->isVisible());
    EXPECT_FALSE(f.karta->hasPicture());
    EXPECT_EQ(m_report.messages(), QStringList { expected });
}

// The real pool: decodes run off the GUI thread, their results come back
// through its event loop, and what is kept stays within the budget.
TEST(PicturePreparerPool, DecodesOnWorkersAndKeepsWithinItsBudget)
{
    PicturePreparer::setRunnerForNew(nullptr);
    std::atomic<int> onGuiThread { 0 };
    QThread *const gui = QThread::currentThread();
    // Each "picture" is 1000 x 1000 in both views: 8 MB.
    PicturePreparer preparer([&](const QString &name, QSize, QSize) {
        if (QThread::currentThread() == gui)
            ++onGuiThread;
        PictureViews views;
        views.panelImage = QImage(1000, 1000, QImage::Format_RGB32);
        views.screenImage = QImage(1000, 1000, QImage::Format_RGB32);
        views.panelImage.fill(name.size());
        return views;
    });
    PicturePreparer::setRunnerForNew(&HeldRunner::defaultRunner());
    preparer.setSizes(QSize(500, 500), QSize(1000, 1000));
    for (int i = 0; i < 12; ++i)
        preparer.prepare(QStringLiteral("p%1.jpg").arg(i));
    EXPECT_FALSE(preparer.idle());
    ASSERT_TRUE(preparer.waitUntilIdle(10000));
    EXPECT_EQ(onGuiThread.load(), 0);
    EXPECT_LE(preparer.keptBytes(), PicturePreparer::budgetBytes);
    // The ones asked for last are the ones kept.
    EXPECT_NE(preparer.ready(QStringLiteral("p11.jpg")), nullptr);
    EXPECT_NE(preparer.ready(QStringLiteral("p10.jpg")), nullptr);
    EXPECT_EQ(preparer.ready(QStringLiteral("p0.jpg")), nullptr);
}

TEST_F(PrepareAhead, ATrackMeasuredWhileItPlaysIsTimedFromWhereItStands)
{
    TForm1 &f = startReady();
    // Stop 1's track has no header that gives its length and was not
    // prepared: the player scans it while it plays.
    m_player->setMeasuredLater(audioName(0), 20000);
    doubleClickRow(0);
    EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Playing);
    EXPECT_FALSE(f.timerForEnd->Enabled());
    EXPECT_FALSE(f.timerforprogress->Enabled());
    EXPECT_TRUE(f.timerforpicture->Enabled());

    m_clock.advance(3000);
    m_player->finishMeasuring();
    // Armed for the whole track, less the three seconds already played.
    EXPECT_TRUE(f.timerForEnd->Enabled());
    EXPECT_EQ(f.timerForEnd->remainingMs(), 17000);
    EXPECT_EQ(f.progress->progress(), 15);
    // The slides kept their own time all along.
    m_clock.advance(1999);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Ратуша"));
    m_clock.advance(1);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Площадь"));
    m_clock.advance(14999);
    EXPECT_EQ(f.controller().currentStop(), 0);
    m_clock.advance(1);
    EXPECT_EQ(f.controller().currentStop(), 1);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}
