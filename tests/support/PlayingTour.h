// The whole program on a small three-stop tour in a temporary folder, for the
// tests that drive the main window as a visitor does: the four windows in
// their order, the main window shown full-screen on the offscreen screen,
// virtual time, a scripted media player and a recording error report.
#pragma once

#include "TestHelpers.h"
#include "TourFolder.h"

#include "catalogue/Catalogue.h"
#include "platform/audio/FakeMediaPlayer.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "playback/StopController.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/RichTextView.h"
#include "ui/forms/Unit1.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"
#include "ui/forms/Unit4.h"

#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// Readable failures.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct TourStop
{
    QString name;
    QPoint spot; // hotspot centre in map pixels
    qint32 lengthMs;
    QSize picture; // Images\0N.jpg
    qint32 textLines; // TEXT\0N.txt: "<name>: line 1" ...
    struct Slide
    {
        QString file;
        QString time;
        QString caption;
        QSize size;
    };
    std::vector<Slide> slides;
};

// Stop 1 has a picture too large for the panel; the hotspots of stops 2 and 3
// overlap. Every picture has its own size, so the size tells which one is shown.
inline std::vector<TourStop> threeStopTour()
{
    return {
        { QStringLiteral("Ратуша"),
          { 100, 100 },
          20000,
          { 1600, 1200 },
          100,
          { { QStringLiteral("s1a.jpg"), QStringLiteral("00:05"), QStringLiteral("Площадь"), { 360, 270 } },
            { QStringLiteral("s1b.jpg"),
              QStringLiteral("00:12"),
              QStringLiteral("Часовая башня"),
              { 200, 150 } } } },
        { QStringLiteral("Мост"),
          { 700, 500 },
          10000,
          { 400, 300 },
          5,
          { { QStringLiteral("s2a.jpg"), QStringLiteral("00:03"), QStringLiteral("Река"), { 300, 200 } } } },
        { QStringLiteral("Собор"),
          { 710, 510 },
          15000,
          { 300, 400 },
          3,
          { { QStringLiteral("s3a.jpg"), QStringLiteral("00:04"), QStringLiteral("Купол"), { 250, 250 } } } },
    };
}

class PlayingTour : public ::testing::Test
{
protected:
    static constexpr QSize kMapSize { 3000, 2000 };

    void SetUp() override
    {
        ResetCatalogue();
        ErrorReport::setCurrent(&m_report);
        writeTour();
    }

    void TearDown() override
    {
        closeWindows();
        ErrorReport::setCurrent(nullptr);
        ResetCatalogue();
    }

    void writeTour()
    {
        QStringList lines { QStringLiteral("Name=Старый город"), QStringLiteral("Size=0"),
                            QStringLiteral("Number=%1").arg(m_stops.size()) };
        for (size_t i = 0; i < m_stops.size(); ++i) {
            const TourStop &stop = m_stops[i];
            const QString number = QStringLiteral("0%1").arg(i + 1);
            lines << QStringLiteral("[%1.%2] ").arg(number, stop.name)
                  << QStringLiteral("X=%1").arg(stop.spot.x()) << QStringLiteral("Y=%1").arg(stop.spot.y())
                  << QString() << QString() << QString();
            for (const TourStop::Slide &slide : stop.slides) {
                lines << QStringLiteral("%1 %2 %3.").arg(slide.file, slide.time, slide.caption);
                m_tour.write(QStringLiteral("Images/") + slide.file, encodedPicture(slide.size, "JPEG"));
            }
            lines << QStringLiteral("[END]");
            m_tour.write(QStringLiteral("Images/%1.jpg").arg(number), encodedPicture(stop.picture, "JPEG"));
            QStringList text;
            for (qint32 k = 1; k <= stop.textLines; ++k)
                text << QStringLiteral("%1: строка %2").arg(stop.name).arg(k);
            m_tour.write(QStringLiteral("TEXT/%1.txt").arg(number), TourFolder::crlf(text).toUtf8());
        }
        lines << QStringLiteral("[Instructions]") << QStringLiteral("Выберите остановку.")
              << QStringLiteral("[END]") << QStringLiteral("[About]") << QStringLiteral("Прогулка.")
              << QStringLiteral("[END]") << QStringLiteral("[ENDCONFIG]");
        m_tour.writeCatalogue(lines);
        m_tour.write(QStringLiteral("Images/oblozhka.jpg"),
                     encodedPicture(QSize(640, 480), "JPEG", QColor(90, 90, 90)));
        m_tour.write(QStringLiteral("logoImage.bmp"), encodedPicture(QSize(540, 120), "BMP", Qt::white));
        m_tour.write(QStringLiteral("karta.jpg"), encodedPicture(kMapSize, "JPEG", QColor(0, 120, 0)));
    }

    void remove(const QString &relative)
    {
        ASSERT_TRUE(QFile::remove(m_tour.path() + QLatin1Char('/') + relative)) << relative.toStdString();
    }

    // The program's four windows, the main window shown and active. The
    // player opens every stop's track but that of `unopenableAudio`
    // (0-based), which fails as a missing file does.
    TForm1 &start(qint32 unopenableAudio = -1)
    {
        closeWindows();
        // The catalogue is read once per program.
        ResetCatalogue();
        auto player = std::make_unique<FakeMediaPlayer>([this] { return m_clock.nowMs(); });
        for (size_t i = 0; i < m_stops.size(); ++i) {
            if (qint32(i) != unopenableAudio)
                player->setLength(audioName(qint32(i)), m_stops[i].lengthMs);
        }
        m_player = player.get();
        m_form1 = std::make_unique<TForm1>(&m_clock, std::move(player));
        m_form2 = std::make_unique<TForm2>();
        m_form3 = std::make_unique<TForm3>();
        m_form4 = std::make_unique<TForm4>();
        m_form1->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_form1.get()));
        m_form1->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(m_form1.get()));
        EXPECT_TRUE(m_report.messages().isEmpty()) << errors();
        return *m_form1;
    }

    void closeWindows()
    {
        m_form4.reset();
        m_form3.reset();
        m_form2.reset();
        m_form1.reset();
        m_player = nullptr;
    }

    static QString audioName(qint32 index) { return QStringLiteral("FULL\\0%1.mp3").arg(index + 1); }

    // The visitor's mouse on the stop list.
    void clickRow(qint32 row)
    {
        ListBox *list = m_form1->spisokeksk;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    void doubleClickRow(qint32 row)
    {
        ListBox *list = m_form1->spisokeksk;
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                           list->visualItemRect(list->item(row)).center());
    }

    // The index of the display line at the top of the text view.
    qint32 topTextLine() const { return m_form1->sMemo1->cursorForPosition(QPoint(1, 1)).blockNumber(); }

    std::string errors() const { return m_report.messages().join(QLatin1Char('|')).toStdString(); }

    std::vector<TourStop> m_stops = threeStopTour();
    TourFolder m_tour;
    RecordingReport m_report;
    ManualClock m_clock;
    FakeMediaPlayer *m_player = nullptr;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TForm4> m_form4;
};
