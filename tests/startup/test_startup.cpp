// Start-up of the program on the offscreen 1024 x 768 screen: the main
// window's controls as the layout places them, the opening texts and the stop
// list, what a missing content file skips, and the other windows beside it.
#include "TestHelpers.h"
#include "TourFolder.h"

#include "catalogue/Catalogue.h"
#include "platform/audio/FakeMediaPlayer.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/threads/ThreadShare.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"
#include "startup/StartupWarmUp.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/Panel.h"
#include "ui/controls/RichTextView.h"
#include "ui/controls/SpeedButton.h"
#include "ui/forms/Unit1.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"
#include "ui/forms/Unit4.h"
#include "ui/prepare/ReadAhead.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

// A catalogue of `names.size()` stops under `title`, each with one slide.
QStringList catalogue(const QString &title, const QStringList &names)
{
    QStringList lines { QStringLiteral("Name=") + title, QStringLiteral("Size=0"),
                        QStringLiteral("Number=%1").arg(names.size()) };
    for (int i = 0; i < names.size(); ++i) {
        const QString number = i < 9 ? QStringLiteral("0%1").arg(i + 1) : QString::number(i + 1);
        lines << QStringLiteral("[%1.%2] ").arg(number, names[i]) << QStringLiteral("X=%1").arg(100 + 50 * i)
              << QStringLiteral("Y=200") << QString() << QString() << QString()
              << QStringLiteral("s%1.jpg 00:05 Slide ").arg(number) << QStringLiteral("[END]");
    }
    lines << QStringLiteral("[Instructions]") << QStringLiteral("Choose a stop.") << QStringLiteral("[END]")
          << QStringLiteral("[About]") << QStringLiteral("A demo tour.") << QStringLiteral("[END]")
          << QStringLiteral("[ENDCONFIG]");
    return lines;
}

const QStringList threeStops { QStringLiteral("Ратуша"), QStringLiteral("Мост через реку"),
                               QStringLiteral("Собор") };

class StartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCatalogue();
        ErrorReport::setCurrent(&m_report);
    }

    void TearDown() override
    {
        m_form.reset();
        ErrorReport::setCurrent(nullptr);
        ResetCatalogue();
    }

    // A whole tour: catalogue, a 1600 x 1200 cover, the logo, a 3000 x 2000 map.
    void writeTour(const QString &title = QStringLiteral("Old town"), const QStringList &names = threeStops,
                   QSize cover = QSize(1600, 1200))
    {
        m_tour.writeCatalogue(catalogue(title, names));
        m_tour.write(QStringLiteral("Images/oblozhka.jpg"), encodedPicture(cover, "JPEG"));
        m_tour.write(QStringLiteral("logoImage.bmp"), encodedPicture(QSize(540, 120), "BMP", Qt::white));
        m_tour.write(QStringLiteral("karta.jpg"), encodedPicture(QSize(3000, 2000), "JPEG"));
    }

    void remove(const QString &relative)
    {
        ASSERT_TRUE(QFile::remove(m_tour.path() + QLatin1Char('/') + relative));
    }

    TForm1 &start()
    {
        m_form.reset();
        auto player = std::make_unique<FakeMediaPlayer>([this] { return m_clock.nowMs(); });
        m_player = player.get();
        m_form = std::make_unique<TForm1>(&m_clock, std::move(player));
        return *m_form;
    }

    static QStringList items(const ListBox *list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }

    TourFolder m_tour;
    RecordingReport m_report;
    ManualClock m_clock;
    FakeMediaPlayer *m_player = nullptr;
    std::unique_ptr<TForm1> m_form;
};

// The next widget after `from` that Tab can reach, hidden or not (the
// views' own scroll bars and viewports take no tab focus).
const QWidget *nextTabStop(const QWidget *from)
{
    const QWidget *next = from->nextInFocusChain();
    while (next != from && !(next->focusPolicy() & Qt::TabFocus))
        next = next->nextInFocusChain();
    return next;
}

} // namespace

TEST_F(StartUp, PlacesEveryControlForTheScreen)
{
    writeTour();
    TForm1 &f = start();
    ASSERT_TRUE(m_report.messages().isEmpty()) << m_report.messages().join(QLatin1Char('|')).toStdString();

    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    const struct
    {
        const char *control;
        const QWidget *widget;
        QRect expected;
    } rows[] = {
        { "Form1", &f, { 0, 0, 1024, 768 } },
        { "sPanel1", f.sPanel1, { 0, 0, 507, 537 } },
        { "zoom", f.zoom, { 228, 510, 23, 22 } },
        { "dezoom", f.dezoom, { 255, 510, 23, 22 } },
        { "sPanel2", f.sPanel2, { 517, 0, 507, 537 } },
        { "sPanel3", f.sPanel3, { 0, 542, 1024, 226 } },
        // The cover, 1600 x 1200, is width-bound: 405 x 304.
        { "picture", f.picture, { 51, 116, 405, 304 } },
        { "sMemo1", f.sMemo1, { 30, 50, 447, 427 } },
        { "logoImage", f.logoImage, { 118, 477, 270, 60 } },
        { "spisokeksk", f.spisokeksk, { 423, 40, 177, 156 } },
        { "sButton1", f.sButton1, { 635, 40, 359, 41 } },
        { "audioexp", f.audioexp, { 635, 91, 359, 41 } },
        { "about", f.about, { 635, 142, 359, 41 } },
        { "karta", f.karta, { 0, 0, 3000, 2000 } },
        { "prosmotr", f.prosmotr, { 30, 40, 359, 41 } },
        { "stop", f.stop, { 30, 91, 359, 41 } },
        { "panelmediacontrol", f.panelmediacontrol, { 30, 40, 359, 92 } },
        { "play", f.play, { 134, 6, 41, 41 } },
        { "stopMC", f.stopMC, { 183, 6, 41, 41 } },
        { "nexttrac", f.nexttrac, { 232, 6, 41, 41 } },
        { "prevtrac", f.prevtrac, { 85, 6, 41, 41 } },
        { "progress", f.progress, { 85, 56, 188, 20 } },
        { "exit", f.exit, { 30, 142, 359, 41 } },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.control);
        EXPECT_EQ(describe(row.widget->geometry()), describe(row.expected));
    }

    // The labels centred by each half: the heading over the list, the maker's
    // name under it, the captions at the top of their panels.
    const struct
    {
        const char *label;
        const EffectLabel *widget;
        int centre;
        int top;
    } labels[] = {
        { "ekskyrsii", f.ekskyrsii, 423 + 88, 40 - f.ekskyrsii->height() - 3 },
        { "logoname", f.logoname, 423 + 88, 40 + 156 + 3 },
        { "soprtext", f.soprtext, 253, 15 },
        { "soprpicture", f.soprpicture, 253, 15 },
    };
    for (const auto &label : labels) {
        SCOPED_TRACE(label.label);
        EXPECT_EQ(label.widget->pos(), QPoint(label.centre - label.widget->width() / 2, label.top));
        EXPECT_EQ(label.widget->size(), label.widget->sizeHint());
    }

    EXPECT_TRUE(f.picture->stretch());
    EXPECT_EQ(f.karta->naturalSize(), QSize(3000, 2000));
    EXPECT_TRUE(f.logoImage->stretch());
    EXPECT_EQ(f.logoImage->transparentColor(), QColor(255, 255, 255));
}

TEST_F(StartUp, StartsIdleWithTheStopsListedAndRowZeroSelected)
{
    writeTour();
    TForm1 &f = start();
    ASSERT_TRUE(m_report.messages().isEmpty());

    EXPECT_EQ(items(f.spisokeksk),
              (QStringList { QStringLiteral("1.Ратуша"), QStringLiteral("2.Мост через реку"),
                             QStringLiteral("3.Собор") }));
    EXPECT_EQ(f.spisokeksk->itemIndex(), 0);

    // Nothing plays although row 0 is selected.
    EXPECT_TRUE(m_player->calls().isEmpty());
    for (const Timer *timer : { f.timerforpicture, f.timerforlines, f.timerForEnd, f.timerforprogress })
        EXPECT_FALSE(timer->Enabled());
    EXPECT_EQ(f.timerForEnd->Interval(), 0u);
    EXPECT_EQ(f.timerforpicture->Interval(), 1000u);

    const struct
    {
        const char *control;
        const QWidget *widget;
        bool visible;
        bool enabled;
    } states[] = {
        { "zoom", f.zoom, true, false },
        { "dezoom", f.dezoom, true, false },
        { "stop", f.stop, false, false },
        { "prosmotr", f.prosmotr, false, false },
        { "forvard", f.forvard, false, true },
        { "back", f.back, false, true },
        { "karta", f.karta, false, true },
        { "picture", f.picture, true, true },
        { "panelmediacontrol", f.panelmediacontrol, true, true },
        { "play", f.play, true, true },
        { "stopMC", f.stopMC, true, true },
        { "nexttrac", f.nexttrac, true, true },
        { "prevtrac", f.prevtrac, true, true },
        { "exit", f.exit, true, true },
    };
    for (const auto &state : states) {
        SCOPED_TRACE(state.control);
        EXPECT_EQ(state.widget->isVisibleTo(&f), state.visible);
        EXPECT_EQ(state.widget->isEnabled(), state.enabled);
    }
    EXPECT_TRUE(f.sMemo1->toPlainText().isEmpty());
    EXPECT_TRUE(f.sMemo1->isReadOnly());
    EXPECT_EQ(f.progress->progress(), 0);
    EXPECT_EQ(f.progress->text(), QStringLiteral("0%"));
}

TEST_F(StartUp, TitleIsShownInCapitalsOverBothPanels)
{
    writeTour(QStringLiteral("Старый город, 1908 г. (ёлки)"));
    TForm1 &f = start();
    ASSERT_TRUE(m_report.messages().isEmpty());
    const QString expected = QStringLiteral("СТАРЫЙ ГОРОД, 1908 Г. (ЁЛКИ)");
    EXPECT_EQ(f.soprpicture->caption(), expected);
    EXPECT_EQ(f.soprtext->caption(), expected);
    // Each caption is centred by the width its new text gives it.
    EXPECT_EQ(f.soprtext->x(), 507 / 2 - f.soprtext->width() / 2);
    EXPECT_GT(f.soprtext->width(), f.ekskyrsii->width());
}

TEST_F(StartUp, ItemsCarryTheirNumberAndAFullStopWithoutABlank)
{
    QStringList names;
    for (int i = 1; i <= 11; ++i)
        names << QStringLiteral("Stop %1").arg(i);
    writeTour(QStringLiteral("Long tour"), names);
    TForm1 &f = start();
    ASSERT_TRUE(m_report.messages().isEmpty());
    ASSERT_EQ(f.spisokeksk->count(), 11);
    EXPECT_EQ(f.spisokeksk->item(0)->text(), QStringLiteral("1.Stop 1"));
    EXPECT_EQ(f.spisokeksk->item(9)->text(), QStringLiteral("10.Stop 10"));
    EXPECT_EQ(f.spisokeksk->item(10)->text(), QStringLiteral("11.Stop 11"));
}

TEST_F(StartUp, CatalogueWithoutStopsLeavesTheListEmptyWithoutAnError)
{
    writeTour(QStringLiteral("Empty"), {});
    TForm1 &f = start();
    EXPECT_TRUE(m_report.messages().isEmpty()) << m_report.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(f.spisokeksk->count(), 0);
    EXPECT_EQ(f.spisokeksk->itemIndex(), -1);
    EXPECT_EQ(f.soprtext->caption(), QStringLiteral("EMPTY"));
}

TEST_F(StartUp, CoverIsFittedByTheCoverRule)
{
    // The cover rule differs from the stop pictures' where only the height
    // is too large: height-bound even when wider than high.
    const struct
    {
        const char *name;
        QSize natural;
        QRect expected;
        bool stretch;
    } cases[] = {
        { "small: natural size", { 300, 200 }, { 103, 168, 300, 200 }, false },
        { "width fits, height does not", { 400, 500 }, { 82, 54, 343, 429 }, true },
        { "portrait, too wide", { 600, 900 }, { 110, 54, 286, 429 }, true },
        { "square, too wide", { 1000, 1000 }, { 51, 66, 405, 405 }, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ResetCatalogue();
        writeTour(QStringLiteral("Cover"), threeStops, c.natural);
        TForm1 &f = start();
        ASSERT_TRUE(m_report.messages().isEmpty());
        EXPECT_EQ(describe(f.picture->geometry()), describe(c.expected));
        EXPECT_EQ(f.picture->stretch(), c.stretch);
        EXPECT_EQ(f.picture->naturalSize(), c.natural);
        EXPECT_TRUE(f.picture->isVisibleTo(&f));
        // The cover is never offered in the enlarged view.
        EXPECT_FALSE(f.zoom->isEnabled());
    }
}

TEST_F(StartUp, MissingContentFileIsReportedAndSkipsTheStepsAfterIt)
{
    // Each file is loaded where the layout needs it; whatever comes after it
    // keeps the window's stored settings. In every case the map, the media
    // controls and exit are not placed, and the captions and the stop list
    // are not set.
    const struct
    {
        const char *file;
        const char *message;
        bool laidOut; // the window covers the screen
        bool memoPlaced; // placed after the cover
        bool listPlaced; // placed after the logo
    } cases[] = {
        { "config.txt", "Cannot open file config.txt.", false, false, false },
        { "Images/oblozhka.jpg", "Cannot open file Images\\oblozhka.jpg.", true, false, false },
        { "logoImage.bmp", "Cannot open file logoImage.bmp.", true, true, false },
        { "karta.jpg", "Cannot open file karta.jpg.", true, true, true },
    };
    // Alike whether each file is read at its step or ahead, while the
    // controls are made: the error is raised at the same step.
    for (const bool ahead : { false, true })
        for (const auto &c : cases) {
            SCOPED_TRACE(c.file);
            SCOPED_TRACE(ahead ? "read ahead" : "read at its step");
            ReadAhead::setInBackgroundForNew(ahead);
            const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
            ResetCatalogue();
            m_report.clear();
            writeTour();
            remove(QString::fromLatin1(c.file));
            TForm1 &f = start();
            EXPECT_EQ(m_report.messages(), QStringList { QString::fromLatin1(c.message) });

            EXPECT_EQ(f.geometry() == QRect(0, 0, 1024, 768), c.laidOut);
            EXPECT_EQ(bool(f.windowFlags() & Qt::FramelessWindowHint), c.laidOut);
            EXPECT_EQ(f.sMemo1->geometry() == QRect(30, 50, 447, 427), c.memoPlaced);
            EXPECT_EQ(f.spisokeksk->geometry() == QRect(423, 40, 177, 156), c.listPlaced);
            EXPECT_EQ(f.sButton1->geometry() == QRect(635, 40, 359, 41), c.listPlaced);
            const struct
            {
                const QWidget *widget;
                QRect laidOut;
            } afterTheMap[] = {
                { f.prosmotr, { 30, 40, 359, 41 } },
                { f.stop, { 30, 91, 359, 41 } },
                { f.panelmediacontrol, { 30, 40, 359, 92 } },
                { f.play, { 134, 6, 41, 41 } },
                { f.prevtrac, { 85, 6, 41, 41 } },
                { f.progress, { 85, 56, 188, 20 } },
                { f.exit, { 30, 142, 359, 41 } },
                { f.karta, { 0, 0, 3000, 2000 } },
            };
            for (const auto &control : afterTheMap) {
                SCOPED_TRACE(control.widget->objectName().toStdString());
                EXPECT_NE(describe(control.widget->geometry()), describe(control.laidOut));
            }
            // stop is disabled only once the map has been loaded.
            EXPECT_TRUE(f.stop->isEnabled());
            EXPECT_TRUE(f.soprtext->caption().isEmpty());
            EXPECT_TRUE(f.soprpicture->caption().isEmpty());
            EXPECT_EQ(f.spisokeksk->count(), 0);
            // The window still works: its buttons and list are there to use.
            EXPECT_TRUE(f.exit->isEnabled());
        }
}

TEST_F(StartUp, FilesReadAheadStartTheWindowAsReadingEachAtItsStep)
{
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("Остановка %1").arg(i);
    struct Start
    {
        QStringList items;
        QString title;
        qint32 instructions = 0;
        qint32 about = 0;
        QImage cover;
        QRect coverRect;
        QImage logo;
    };
    const auto startWith = [&](bool ahead) {
        ReadAhead::setInBackgroundForNew(ahead);
        const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
        ResetCatalogue();
        m_report.clear();
        writeTour(QStringLiteral("Old town"), names, QSize(1400, 1300));
        TForm1 &f = start();
        EXPECT_TRUE(m_report.messages().isEmpty());
        return Start { items(f.spisokeksk), tourTitle,          instructionsLine,
                       aboutLine,           f.picture->image(), f.picture->geometry(),
                       f.logoImage->image() };
    };
    const Start atItsStep = startWith(false);
    const Start ahead = startWith(true);
    EXPECT_EQ(ahead.items, atItsStep.items);
    EXPECT_EQ(ahead.items.size(), 12);
    EXPECT_EQ(ahead.title, QStringLiteral("Old town"));
    EXPECT_EQ(ahead.instructions, atItsStep.instructions);
    EXPECT_EQ(ahead.about, atItsStep.about);
    EXPECT_GT(ahead.about, 0);
    EXPECT_EQ(describe(ahead.coverRect), describe(atItsStep.coverRect));
    EXPECT_FALSE(ahead.cover.isNull());
    EXPECT_TRUE(ahead.cover == atItsStep.cover);
    EXPECT_FALSE(ahead.logo.isNull());
    EXPECT_TRUE(ahead.logo == atItsStep.logo);
}

// Ahead of the controls the window is made at its full-screen size and the
// memory of its first frame is touched on a thread; its first frame is then
// drawn exactly as without. A window destroyed before it is ever shown hands
// the memory back without a paint.
TEST_F(StartUp, FirstFrameDrawnIntoMemoryMadeReadyAheadIsTheFrameDrawnWithout)
{
    const auto firstFrame = [&](bool ahead) {
        ReadAhead::setInBackgroundForNew(ahead);
        const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
        ResetCatalogue();
        writeTour();
        TForm1 &f = start();
        EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(f.geometry(), f.QWidget::screen()->geometry());
        f.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&f));
        QTest::qWait(50);
        EXPECT_TRUE(m_report.messages().isEmpty());
        return f.QWidget::screen()->grabWindow(f.winId()).toImage();
    };
    const QImage atItsStep = firstFrame(false);
    const QImage ahead = firstFrame(true);
    ASSERT_FALSE(ahead.isNull());
    EXPECT_EQ(ahead.size(), atItsStep.size());
    EXPECT_TRUE(ahead == atItsStep);

    ReadAhead::setInBackgroundForNew(true);
    const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
    ResetCatalogue();
    start();
    m_form.reset();
    EXPECT_TRUE(m_report.messages().isEmpty());
}

// Work for after the first frame waits for the window's first paint and
// runs in order once it is flushed, an error reported and the rest run
// still; work added afterwards runs queued. A window never shown runs it
// after its wait.
TEST_F(StartUp, WorkAfterTheFirstFrameWaitsForItsPaint)
{
    writeTour();
    {
        SCOPED_TRACE("shown");
        TForm1 &f = start();
        QStringList ran;
        f.afterFirstFrame([&] { ran << QStringLiteral("first"); });
        f.afterFirstFrame([&] {
            ran << QStringLiteral("failing");
            throw Error(QStringLiteral("cannot"));
        });
        f.afterFirstFrame([&] { ran << QStringLiteral("second"); });
        QCoreApplication::processEvents();
        EXPECT_TRUE(ran.isEmpty());
        f.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 3; }, 1000));
        EXPECT_EQ(
            ran,
            (QStringList { QStringLiteral("first"), QStringLiteral("failing"), QStringLiteral("second") }));
        ASSERT_EQ(m_report.messages().size(), 1);
        EXPECT_TRUE(m_report.messages().first().startsWith(QStringLiteral("cannot")));
        f.afterFirstFrame([&] { ran << QStringLiteral("later"); });
        EXPECT_EQ(ran.size(), 3);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ran.size() == 4; }, 1000));
        EXPECT_EQ(ran.last(), QStringLiteral("later"));
    }
    {
        SCOPED_TRACE("never shown");
        TForm1 &f = start();
        bool ran = false;
        f.afterFirstFrame([&] { ran = true; });
        QTest::qWait(500);
        EXPECT_FALSE(ran);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 3000));
    }
}

namespace {

// The ids of this process's threads.
QStringList threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

// A smooth enlargement, on a thread at the lowest share: Qt hands parts of
// it to its global pool, making the pool's threads if it has none yet.
// Returns the thread's id, which may still be listed for a moment after it
// has ended.
QString enlargeAtTheLowestShare()
{
    QString id;
    std::thread worker([&id] {
        id = QString::number(gettid());
        ThreadShare::runAtNice(ThreadShare::lowestNice);
        QImage small(800, 600, QImage::Format_RGB32);
        small.fill(Qt::darkCyan);
        const QImage large = small.scaled(1920, 1080, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_EQ(large.size(), QSize(1920, 1080));
    });
    worker.join();
    return id;
}

// The nice value of a thread of Qt's global pool, asked by `jobs` jobs held
// until all have started, so that each runs on a thread of its own.
std::vector<int> niceOfQtPoolThreads(int jobs)
{
    std::mutex mutex;
    std::condition_variable arrival;
    std::vector<int> nices;
    for (int i = 0; i < jobs; ++i) {
        QThreadPool::globalInstance()->start([&] {
            std::unique_lock lock(mutex);
            nices.push_back(ThreadShare::niceValue());
            arrival.notify_all();
            arrival.wait_for(lock, std::chrono::seconds(5), [&] { return int(nices.size()) >= jobs; });
        });
    }
    QThreadPool::globalInstance()->waitForDone();
    return nices;
}

} // namespace

// Made by the GUI thread before any decode runs, the pool's threads are all
// there and of its share: a decode at the lowest share that enlarges a
// picture makes none of its own, and the GUI thread's fills never wait for a
// pool thread at that share.
TEST(QtPoolThreads, MadeAheadTheyKeepTheMakersShareWhenALowShareThreadUsesThem)
{
    const int ownNice = ThreadShare::niceValue();
    ASSERT_LT(ownNice, ThreadShare::lowestNice);
    const int poolThreads = QThreadPool::globalInstance()->maxThreadCount();
    ThreadShare::makeQtPoolThreadsHere();
    const QStringList threads = threadsOfThisProcess();
    const QString worker = enlargeAtTheLowestShare();
    QStringList after = threadsOfThisProcess();
    after.removeOne(worker);
    EXPECT_EQ(after, threads);
    EXPECT_EQ(niceOfQtPoolThreads(poolThreads), std::vector<int>(poolThreads, ownNice));
}

// A read that gives way or runs behind the others does so on its own thread
// only: the thread that takes it keeps its own share, and the read's error
// still comes at take().
TEST(ReadAheadPriority, OnlyTheReadsThreadGivesWayOrRunsBehindAndErrorsComeAtTake)
{
    ReadAhead::setInBackgroundForNew(true);
    const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
    ASSERT_FALSE(ThreadShare::runsBehindOthers());
    const int ownNice = ThreadShare::niceValue();
    ASSERT_LT(ownNice, ThreadShare::givingWayNice);
    const struct
    {
        const char *name;
        ReadAhead::Priority priority;
        bool fails;
        bool expectedBehind;
        bool expectedGivingWay;
    } cases[] = {
        { "normal", ReadAhead::Priority::Normal, false, false, false },
        { "giving way", ReadAhead::Priority::GivingWay, false, false, true },
        { "giving way, failing", ReadAhead::Priority::GivingWay, true, false, true },
        { "behind", ReadAhead::Priority::Behind, false, true, false },
        { "behind, failing", ReadAhead::Priority::Behind, true, true, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<bool> readBehind;
        std::optional<int> readNice;
        ReadAhead read(
            [&] {
                readBehind = ThreadShare::runsBehindOthers();
                readNice = ThreadShare::niceValue();
                if (c.fails)
                    throw std::runtime_error("unreadable");
            },
            c.priority);
        if (c.fails)
            EXPECT_THROW(read.take(), std::runtime_error);
        else
            EXPECT_NO_THROW(read.take());
        EXPECT_EQ(readBehind, std::optional<bool>(c.expectedBehind));
        if (c.expectedGivingWay) {
            EXPECT_EQ(readNice, std::optional<int>(ThreadShare::givingWayNice));
        } else if (!c.expectedBehind) {
            EXPECT_EQ(readNice, std::optional<int>(ownNice));
        }
        EXPECT_FALSE(ThreadShare::runsBehindOthers());
        EXPECT_EQ(ThreadShare::niceValue(), ownNice);
    }
}

namespace {

// The threads of this process that run behind the others.
int threadsRunningBehind()
{
    int behind = 0;
    for (const QString &task : threadsOfThisProcess()) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The fields after the name in parentheses start with the third;
        // the scheduling policy is the 41st.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 38 && fields[38].toInt() == SCHED_IDLE)
            ++behind;
    }
    return behind;
}

} // namespace

// The warm-up's thread runs behind the others from its start (it waits for
// the application object after fontconfig), the program's threads keep
// their share, and nothing is left behind once it has ended.
TEST(StartupWarmUpShare, OnlyItsOwnThreadRunsBehind)
{
    ASSERT_EQ(threadsRunningBehind(), 0);
    {
        StartupWarmUp warmUp;
        EXPECT_TRUE(QTest::qWaitFor([] { return threadsRunningBehind() == 1; }, 5000));
        EXPECT_FALSE(ThreadShare::runsBehindOthers());
        warmUp.applicationReady();
        warmUp.wait();
    }
    // A joined thread leaves the process's task list a moment after it
    // ended; one still running behind would stay.
    EXPECT_TRUE(QTest::qWaitFor([] { return threadsRunningBehind() == 0; }, 5000));
}

// The program reads the catalogue before the application object when it
// knows the tour's folder: the window made in that folder takes the read,
// with its error at the same step; a window made elsewhere reads its own.
TEST_F(StartUp, CatalogueReadBeforeTheWindowIsTakenInItsFolderAndDroppedElsewhere)
{
    ReadAhead::setInBackgroundForNew(true);
    const auto restore = qScopeGuard([] { ReadAhead::setInBackgroundForNew(false); });
    const QStringList twelve = [] {
        QStringList names;
        for (int i = 1; i <= 12; ++i)
            names << QStringLiteral("Остановка %1").arg(i);
        return names;
    }();
    QStringList expected;
    for (int i = 0; i < twelve.size(); ++i)
        expected << QStringLiteral("%1.%2").arg(i + 1).arg(twelve[i]);

    {
        SCOPED_TRACE("read ahead in the window's folder");
        writeTour(QStringLiteral("Old town"), twelve);
        TForm1::readCatalogueAhead();
        TForm1 &f = start();
        EXPECT_TRUE(m_report.messages().isEmpty()) << m_report.messages().join(u'\n').toStdString();
        EXPECT_EQ(items(f.spisokeksk), expected);
        EXPECT_EQ(tourTitle, QStringLiteral("Old town"));
        EXPECT_GT(aboutLine, 0);
    }
    {
        SCOPED_TRACE("read ahead in another folder");
        m_form.reset();
        ResetCatalogue();
        {
            // Another tour, current while the read runs.
            const TourFolder other;
            other.writeCatalogue(catalogue(QStringLiteral("Elsewhere"), threeStops));
            TForm1::readCatalogueAhead();
        }
        TForm1 &f = start();
        EXPECT_TRUE(m_report.messages().isEmpty()) << m_report.messages().join(u'\n').toStdString();
        EXPECT_EQ(items(f.spisokeksk), expected);
        EXPECT_EQ(tourTitle, QStringLiteral("Old town"));
    }
    {
        SCOPED_TRACE("read ahead of a missing catalogue");
        m_form.reset();
        ResetCatalogue();
        remove(QStringLiteral("config.txt"));
        TForm1::readCatalogueAhead();
        TForm1 &f = start();
        EXPECT_EQ(m_report.messages(), QStringList { QStringLiteral("Cannot open file config.txt.") });
        EXPECT_EQ(f.spisokeksk->count(), 0);
        EXPECT_NE(f.geometry(), QRect(0, 0, 1024, 768));
    }
}

TEST_F(StartUp, KeepsTheStackingAndTabOrderOfTheWindow)
{
    writeTour();
    TForm1 &f = start();
    // Later siblings lie above earlier ones: the map beneath the three
    // panels, the media panel above the hidden play and stop buttons.
    const QObjectList top = f.children();
    EXPECT_LT(top.indexOf(f.karta), top.indexOf(f.sPanel1));
    EXPECT_LT(top.indexOf(f.sPanel1), top.indexOf(f.sPanel2));
    EXPECT_LT(top.indexOf(f.sPanel2), top.indexOf(f.sPanel3));
    const QObjectList bottom = f.sPanel3->children();
    EXPECT_GT(bottom.indexOf(f.panelmediacontrol), bottom.indexOf(f.prosmotr));
    EXPECT_GT(bottom.indexOf(f.panelmediacontrol), bottom.indexOf(f.stop));
    EXPECT_LT(bottom.indexOf(f.ekskyrsii), bottom.indexOf(f.sButton1));
    const QObjectList text = f.sPanel2->children();
    EXPECT_GT(text.indexOf(f.sMemo1), text.indexOf(f.logoImage));

    const QWidget *chain[]
        = { f.sMemo1, f.sButton1, f.audioexp, f.about, f.spisokeksk, f.prosmotr, f.stop, f.exit };
    for (size_t i = 0; i + 1 < std::size(chain); ++i) {
        SCOPED_TRACE(chain[i]->objectName().toStdString());
        EXPECT_EQ(nextTabStop(chain[i]), chain[i + 1]);
    }
    for (const QWidget *unfocused :
         { static_cast<const QWidget *>(f.play), static_cast<const QWidget *>(f.zoom),
           static_cast<const QWidget *>(f.sPanel1), static_cast<const QWidget *>(f.progress) })
        EXPECT_EQ(unfocused->focusPolicy(), Qt::NoFocus);
}

TEST_F(StartUp, ButtonsReachTheirHandlers)
{
    writeTour();
    TForm1 &f = start();
    TForm2 form2;
    TForm3 form3;
    TForm4 form4;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));

    QTest::mouseClick(f.audioexp, Qt::LeftButton);
    EXPECT_TRUE(form2.isVisible());
    EXPECT_EQ(form2.sRichEdit1->toPlainText(), QStringLiteral("Choose a stop."));
    QTest::mouseClick(f.about, Qt::LeftButton);
    EXPECT_TRUE(form3.isVisible());
    EXPECT_EQ(form3.sRichEdit1->toPlainText(), QStringLiteral("A demo tour."));

    QTest::mouseClick(f.exit, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(m_report.messages().isEmpty());
}

TEST(Windows, CanBeCreatedAndDestroyedAgainInOneProcess)
{
    TourFolder tour;
    RecordingReport report;
    ErrorReport::setCurrent(&report);
    tour.writeCatalogue(catalogue(QStringLiteral("Again"), threeStops));
    tour.write(QStringLiteral("Images/oblozhka.jpg"), encodedPicture(QSize(200, 100), "JPEG"));
    tour.write(QStringLiteral("logoImage.bmp"), encodedPicture(QSize(90, 20), "BMP"));
    tour.write(QStringLiteral("karta.jpg"), encodedPicture(QSize(640, 480), "JPEG"));
    ManualClock clock;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        ResetCatalogue();
        {
            auto form1 = std::make_unique<TForm1>(
                &clock, std::make_unique<FakeMediaPlayer>([&] { return clock.nowMs(); }));
            auto form2 = std::make_unique<TForm2>();
            auto form3 = std::make_unique<TForm3>();
            auto form4 = std::make_unique<TForm4>();
            EXPECT_EQ(Form1, form1.get());
            EXPECT_EQ(Form2, form2.get());
            EXPECT_EQ(Form3, form3.get());
            EXPECT_EQ(Form4, form4.get());
            EXPECT_EQ(form1->spisokeksk->count(), 3);
            EXPECT_FALSE(form2->isVisible());
            EXPECT_FALSE(form3->isVisible());
            EXPECT_FALSE(form4->isVisible());
            EXPECT_EQ(form4->fullpicture->pos(), QPoint(0, 0));
            EXPECT_EQ(form4->windowTitle(), QStringLiteral("Form4"));
            EXPECT_TRUE(form4->windowFlags() & Qt::FramelessWindowHint);
        }
        EXPECT_EQ(Form1, nullptr);
        EXPECT_EQ(Form2, nullptr);
        EXPECT_EQ(Form3, nullptr);
        EXPECT_EQ(Form4, nullptr);
    }
    EXPECT_TRUE(report.messages().isEmpty()) << report.messages().join(QLatin1Char('|')).toStdString();
    ErrorReport::setCurrent(nullptr);
    ResetCatalogue();
}
