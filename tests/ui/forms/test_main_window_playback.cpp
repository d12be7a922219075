// The main window playing a tour, driven through its own controls in virtual
// time: each way of choosing a stop, the slides, captions, gauge and text
// scrolling on the screen, the advance from stop to stop, pause and resume
// from the media buttons, and the errors of missing content. The rules behind
// them are the stop controller's and tested there; these tests check that the
// window's controls and the controller are wired to each other.
#include "PlayingTour.h"

#include "platform/time/Timer.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/RichTextView.h"
#include "ui/controls/SpeedButton.h"

#include <QPushButton>

#include <string>

namespace {

std::string sizeText(QSize s)
{
    return std::to_string(s.width()) + "x" + std::to_string(s.height());
}

// A caption centred in its panel by the width of its current text.
void expectCentred(const EffectLabel *label, const QWidget *panel)
{
    EXPECT_EQ(label->x(), panel->width() / 2 - label->width() / 2) << label->caption().toStdString();
}

} // namespace

class MainWindowPlayback : public PlayingTour
{
protected:
    enum class Choice {
        doubleClickSecondRow,
        playThirdRow,
        playAfterStartUp,
        nextFromFirstRow,
        previousFromThirdRow
    };

    void choose(Choice choice)
    {
        TForm1 &f = *m_form1;
        switch (choice) {
        case Choice::doubleClickSecondRow:
            doubleClickRow(1);
            break;
        case Choice::playThirdRow:
            clickRow(2);
            QTest::mouseClick(f.play, Qt::LeftButton);
            break;
        case Choice::playAfterStartUp:
            QTest::mouseClick(f.play, Qt::LeftButton);
            break;
        case Choice::nextFromFirstRow:
            QTest::mouseClick(f.nexttrac, Qt::LeftButton);
            break;
        case Choice::previousFromThirdRow:
            clickRow(2);
            QTest::mouseClick(f.prevtrac, Qt::LeftButton);
            break;
        }
    }

    // What the screen and the speakers show of the stop playing.
    void expectPlaying(qint32 index)
    {
        const TForm1 &f = *m_form1;
        const TourStop &stop = m_stops[size_t(index)];
        EXPECT_EQ(f.controller().currentStop(), index);
        EXPECT_EQ(f.spisokeksk->itemIndex(), index);
        EXPECT_EQ(f.soprtext->caption(), stop.name);
        EXPECT_EQ(f.soprpicture->caption(), stop.name);
        expectCentred(f.soprtext, f.sPanel2);
        expectCentred(f.soprpicture, f.sPanel1);
        EXPECT_EQ(sizeText(f.picture->naturalSize()), sizeText(stop.picture));
        EXPECT_EQ(f.sMemo1->document()->firstBlock().text(), stop.name + QStringLiteral(": строка 1"));
        EXPECT_EQ(topTextLine(), 0);
        EXPECT_EQ(f.progress->progress(), 0);
        EXPECT_EQ(m_player->openFile(), audioName(index));
        EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Playing);
        EXPECT_TRUE(f.timerForEnd->Enabled());
        EXPECT_EQ(f.timerForEnd->Interval(), quint32(stop.lengthMs));
        EXPECT_FALSE(f.prosmotr->isEnabled());
        EXPECT_TRUE(f.stop->isEnabled());
    }
};

TEST_F(MainWindowPlayback, EveryWayOfChoosingAStopPlaysIt)
{
    const struct
    {
        const char *name;
        Choice choice;
        qint32 expected;
    } cases[] = {
        { "double click on the second row", Choice::doubleClickSecondRow, 1 },
        { "click on the third row, then play", Choice::playThirdRow, 2 },
        { "play after start-up", Choice::playAfterStartUp, 0 },
        { "next from the first row", Choice::nextFromFirstRow, 1 },
        { "previous from the third row", Choice::previousFromThirdRow, 1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start();
        choose(c.choice);
        expectPlaying(c.expected);
        EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
    }
}

TEST_F(MainWindowPlayback, SlidesCaptionsGaugeAndTextFollowTheTrack)
{
    // Stop 1: 20 s, 100 text lines and so one line and one per cent every
    // 200 ms; slides at 5 s and 12 s.
    TForm1 &f = start();
    doubleClickRow(0);
    const struct
    {
        qint64 atMs;
        QSize picture;
        QString caption;
        qint32 percent;
    } checkpoints[] = {
        { 4999, { 1600, 1200 }, QStringLiteral("Ратуша"), 24 },
        { 5000, { 360, 270 }, QStringLiteral("Площадь"), 25 },
        { 11999, { 360, 270 }, QStringLiteral("Площадь"), 59 },
        { 12000, { 200, 150 }, QStringLiteral("Часовая башня"), 60 },
        { 15000, { 200, 150 }, QStringLiteral("Часовая башня"), 75 },
    };
    for (const auto &c : checkpoints) {
        SCOPED_TRACE("at " + std::to_string(c.atMs) + " ms");
        m_clock.advance(c.atMs - m_clock.nowMs());
        EXPECT_EQ(sizeText(f.picture->naturalSize()), sizeText(c.picture));
        EXPECT_EQ(f.soprpicture->caption(), c.caption);
        expectCentred(f.soprpicture, f.sPanel1);
        // The text panel keeps the stop's name.
        EXPECT_EQ(f.soprtext->caption(), QStringLiteral("Ратуша"));
        EXPECT_EQ(f.progress->progress(), c.percent);
        EXPECT_EQ(f.progress->text(), QString::number(c.percent) + QLatin1Char('%'));
        EXPECT_EQ(topTextLine(), c.percent);
    }
    // The slides are gone; the picture timer has switched itself off.
    m_clock.advance(19999 - m_clock.nowMs());
    EXPECT_FALSE(f.timerforpicture->Enabled());
    EXPECT_EQ(f.controller().currentStop(), 0);
    EXPECT_EQ(f.progress->progress(), 99);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MainWindowPlayback, AStopTextLaidOutInItsOwnStepScrollsFromTheStopsStart)
{
    // As the player runs: the stop text is laid out after the rest of the
    // start. Stop 1: 20 s and 100 lines, one line every 200 ms.
    TForm1::setStopTextInStepsForNew(true);
    TForm1 &f = start();
    TForm1::setStopTextInStepsForNew(false);
    doubleClickRow(0);
    // The picture, the track and its end are there; the text comes next.
    EXPECT_EQ(sizeText(f.picture->naturalSize()), sizeText(QSize(1600, 1200)));
    EXPECT_EQ(m_player->openFile(), audioName(0));
    EXPECT_TRUE(f.timerForEnd->Enabled());
    EXPECT_TRUE(f.sMemo1->isLoading());
    EXPECT_FALSE(f.timerforlines->Enabled());

    m_clock.advance(150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.sMemo1->isLoading(); }, 5000));
    EXPECT_EQ(f.sMemo1->document()->firstBlock().text(), QStringLiteral("Ратуша: строка 1"));
    EXPECT_EQ(f.sMemo1->displayLineCount(), 100);
    EXPECT_TRUE(f.timerforlines->Enabled());
    EXPECT_EQ(f.timerforlines->Interval(), 200u);
    // Counted from the stop's start, not from the layout.
    m_clock.advance(49);
    EXPECT_EQ(topTextLine(), 0);
    m_clock.advance(1);
    EXPECT_EQ(topTextLine(), 1);
    m_clock.advance(4800);
    EXPECT_EQ(topTextLine(), 25);
    EXPECT_EQ(f.progress->progress(), 25);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MainWindowPlayback, TheTourPlaysOnToItsLastStopAndStops)
{
    TForm1 &f = start();
    doubleClickRow(0);
    // A row the visitor selects meanwhile does not change what comes next.
    clickRow(2);
    m_clock.advance(20000);
    expectPlaying(1);
    m_clock.advance(10000);
    expectPlaying(2);
    m_player->clearCalls();

    m_clock.advance(15000);
    EXPECT_EQ(f.controller().currentStop(), 2);
    EXPECT_EQ(f.progress->progress(), 100);
    for (const Timer *timer : { f.timerforpicture, f.timerforlines, f.timerForEnd, f.timerforprogress })
        EXPECT_FALSE(timer->Enabled());
    m_clock.advance(600000);
    EXPECT_TRUE(m_player->calls().isEmpty()) << m_player->calls().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(f.soprtext->caption(), QStringLiteral("Собор"));
    EXPECT_EQ(sizeText(f.picture->naturalSize()), sizeText({ 250, 250 }));
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MainWindowPlayback, MediaButtonsPauseAndResumeTheWholePresentation)
{
    TForm1 &f = start();
    doubleClickRow(0);
    m_clock.advance(7000);
    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Paused);
    EXPECT_TRUE(f.controller().paused());
    EXPECT_TRUE(f.prosmotr->isEnabled());
    EXPECT_FALSE(f.stop->isEnabled());

    // Nothing moves while paused, however long.
    m_clock.advance(60000);
    EXPECT_EQ(f.controller().currentStop(), 0);
    EXPECT_EQ(f.progress->progress(), 35);
    EXPECT_EQ(topTextLine(), 35);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Площадь"));

    QTest::mouseClick(f.play, Qt::LeftButton);
    EXPECT_EQ(m_player->mode(), MediaPlayer::Mode::Playing);
    EXPECT_FALSE(f.controller().paused());
    EXPECT_EQ(m_player->calls().last(), QStringLiteral("Play"));
    // The rest of the track's schedule follows where the audio left off: the
    // slide due at 12 s comes 5 s after the resume, the end 13 s after it.
    m_clock.advance(4999);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Площадь"));
    m_clock.advance(1);
    EXPECT_EQ(f.soprpicture->caption(), QStringLiteral("Часовая башня"));
    EXPECT_EQ(f.progress->progress(), 60);
    m_clock.advance(7999);
    EXPECT_EQ(f.controller().currentStop(), 0);
    m_clock.advance(1);
    expectPlaying(1);
    EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
}

TEST_F(MainWindowPlayback, MissingContentIsReportedAndTheStepsBeforeItStay)
{
    const struct
    {
        const char *name;
        const char *missing; // a file of the tour removed, or none
        bool audioOpens;
        qint64 waitMs; // virtual time after the double click
        const char16_t *message;
        bool trackOfStop2Plays;
    } cases[] = {
        { "the stop's picture", "Images/02.jpg", true, 0, u"Cannot open file Images\\02.jpg.", false },
        { "the stop's audio", nullptr, false, 0, u"Cannot open file FULL\\02.mp3.", false },
        { "the stop's text", "TEXT/02.txt", true, 0, u"Cannot open file TEXT\\02.txt.", true },
        { "a slide", "Images/s2a.jpg", true, 3000, u"Cannot open file Images\\s2a.jpg.", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        writeTour();
        if (c.missing)
            remove(QString::fromLatin1(c.missing));
        TForm1 &f = start(c.audioOpens ? -1 : 1);
        doubleClickRow(1);
        m_clock.advance(c.waitMs);
        EXPECT_EQ(m_report.messages(), QStringList { QString::fromUtf16(c.message) });
        m_report.clear();
        // The start got as far as the captions in every case.
        EXPECT_EQ(f.controller().currentStop(), 1);
        EXPECT_EQ(f.soprtext->caption(), QStringLiteral("Мост"));
        EXPECT_EQ(m_player->openFile() == audioName(1), c.trackOfStop2Plays);
    }
}

TEST_F(MainWindowPlayback, AHugeStopTextLeavesTheWindowResponsiveAndScrollsInStep)
{
    // 3 MB of plain text for stop 1 (20 s): more than the limit, so it is cut.
    const QByteArray line = "\xd1\xf2\xf0\xee\xea\xe0 \xf2\xe5\xea\xf1\xf2\xe0.\r\n";
    m_tour.write(QStringLiteral("TEXT/01.txt"), line.repeated(3000000 / line.size()));
    TForm1 &f = start();
    doubleClickRow(0);
    EXPECT_TRUE(f.sMemo1->isLoading());
    EXPECT_FALSE(f.timerforlines->Enabled());
    EXPECT_TRUE(f.timerForEnd->Enabled());
    QTest::qWait(20);

    // The controls answer while the text is laid out.
    ASSERT_TRUE(f.sMemo1->isLoading()) << "the text was laid out too soon to tell";
    QTest::mouseClick(f.about, Qt::LeftButton);
    EXPECT_TRUE(m_form3->isVisible());
    m_form3->hide();

    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.sMemo1->isLoading(); }, 60000));
    const qint32 lines = f.sMemo1->displayLineCount();
    EXPECT_GT(lines, 100000);
    EXPECT_TRUE(f.timerforlines->Enabled());
    EXPECT_EQ(f.timerforlines->Interval(), quint32(20000 / lines));
    EXPECT_EQ(
        m_report.messages(),
        QStringList { QStringLiteral("Stop text TEXT\\01.txt is too long (%1 bytes): only its first 2 MiB "
                                     "are shown.")
                          .arg(line.repeated(3000000 / line.size()).size()) });

    // And "Выход" ends the program as ever.
    QTest::mouseClick(f.exit, Qt::LeftButton);
    EXPECT_FALSE(f.isVisible());
}
