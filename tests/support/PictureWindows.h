// The main window and the enlarged window on a minimal tour in a temporary
// folder, for the tests of the picture display: pictures of any size are
// written on demand, and ShowPicture is called as a handler calls it, with its
// errors going to a recording report.
#pragma once

#include "TestHelpers.h"
#include "TourFolder.h"

#include "catalogue/Catalogue.h"
#include "platform/audio/FakeMediaPlayer.h"
#include "platform/errors/ErrorReport.h"
#include "platform/time/Clock.h"
#include "ui/forms/Unit1.h"
#include "ui/forms/Unit4.h"

#include <QColor>

#include <gtest/gtest.h>

#include <memory>
#include <string>

class PictureWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetCatalogue();
        ErrorReport::setCurrent(&m_report);
        m_tour.writeCatalogue({ QStringLiteral("Name=Pictures"), QStringLiteral("Size=0"),
                                QStringLiteral("Number=0"), QStringLiteral("[Instructions]"),
                                QStringLiteral("Choose a stop."), QStringLiteral("[END]"),
                                QStringLiteral("[About]"), QStringLiteral("Pictures."),
                                QStringLiteral("[END]"), QStringLiteral("[ENDCONFIG]") });
        m_tour.write(QStringLiteral("Images/oblozhka.jpg"),
                     encodedPicture(QSize(1600, 1200), "JPEG", QColor(90, 90, 90)));
        m_tour.write(QStringLiteral("logoImage.bmp"), encodedPicture(QSize(540, 120), "BMP", Qt::white));
        m_tour.write(QStringLiteral("karta.jpg"), encodedPicture(QSize(640, 480), "JPEG", QColor(0, 120, 0)));
        // In the program's order: the main window first, the enlarged one last.
        m_form = std::make_unique<TForm1>(
            &m_clock, std::make_unique<FakeMediaPlayer>([this] { return m_clock.nowMs(); }));
        m_form4 = std::make_unique<TForm4>();
        ASSERT_TRUE(m_report.messages().isEmpty())
            << m_report.messages().join(QLatin1Char('|')).toStdString();
    }

    void TearDown() override
    {
        m_form4.reset();
        m_form.reset();
        ErrorReport::setCurrent(nullptr);
        ResetCatalogue();
    }

    // Writes Images/<name> as a JPEG of `size` in one colour; returns the
    // name as the program builds it.
    QString writePicture(const QString &name, QSize size, QColor color = QColor(40, 90, 160))
    {
        m_tour.write(QStringLiteral("Images/") + name, encodedPicture(size, "JPEG", color));
        return QStringLiteral("Images\\") + name;
    }

    // ShowPicture inside the error report, as the handlers call it; false
    // when it raised.
    bool show(const QString &builtName)
    {
        return ErrorReport::guard([&] { m_form->ShowPicture(builtName); });
    }

    TForm1 &form() { return *m_form; }
    TForm4 &form4() { return *m_form4; }

    TourFolder m_tour;
    RecordingReport m_report;
    ManualClock m_clock;

private:
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<TForm4> m_form4;
};
