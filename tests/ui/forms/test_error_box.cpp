// The error box inside the main window: where it is and what it says, that it
// takes the window's input until it is closed, that the same message again
// opens no second box, and that it can close itself on the window's clock.
#include "PlayingTour.h"

#include "platform/errors/Error.h"
#include "ui/controls/SpeedButton.h"
#include "ui/forms/ErrorBox.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace {

class ErrorBoxTest : public PlayingTour
{
protected:
    void SetUp() override
    {
        PlayingTour::SetUp();
        start();
        ErrorReport::setCurrent(&m_box);
    }

    // Reports `message` as a handler does, running `whileOpen` inside the
    // box's wait; returns once the box is gone.
    void report(const QString &message, std::function<void()> whileOpen)
    {
        QTimer::singleShot(0, m_form1.get(), [whileOpen] { whileOpen(); });
        EXPECT_FALSE(ErrorReport::guard([&] { throw Error(message); }));
    }

    static void closeInnermost()
    {
        ASSERT_FALSE(ErrorBoxReport::openBoxes().isEmpty());
        QTest::mouseClick(ErrorBoxReport::openBoxes().back()->okButton(), Qt::LeftButton);
    }

    ErrorBoxReport m_box;
};

} // namespace

TEST_F(ErrorBoxTest, IsDrawnInsideTheMainWindowAndTakesItsInput)
{
    TForm1 &f = *m_form1;
    bool checked = false;
    report(QStringLiteral("Cannot open file Images\\04.jpg"), [&] {
        const QList<ErrorBox *> open = ErrorBoxReport::openBoxes();
        ASSERT_EQ(open.size(), 1);
        ErrorBox *box = open.front();
        EXPECT_FALSE(box->isWindow());
        EXPECT_EQ(box->window(), &f);
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->message(), QStringLiteral("Cannot open file Images\\04.jpg."));
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("errorText"))->text(), box->message());
        EXPECT_EQ(box->findChild<QLabel *>(QStringLiteral("captionText"))->text(),
                  ErrorReport::applicationTitle());
        const QRect onWindow(box->mapTo(&f, QPoint(0, 0)), box->size());
        EXPECT_LE(std::abs(onWindow.center().x() - f.width() / 2), 1) << describe(onWindow);
        EXPECT_LE(std::abs(onWindow.center().y() - f.height() / 2), 1) << describe(onWindow);
        EXPECT_TRUE(box->okButton()->hasFocus());

        // Clicks and keys meant for the window go nowhere while it is open.
        const QPoint play = f.play->mapTo(&f, f.play->rect().center());
        QTest::mouseClick(f.windowHandle(), Qt::LeftButton, {}, play);
        QTest::mouseClick(f.play, Qt::LeftButton);
        QTest::keyClick(f.spisokeksk, Qt::Key_Down);
        QTest::keyClick(f.windowHandle(), Qt::Key_Tab);
        EXPECT_EQ(f.controller().currentStop(), -10);
        EXPECT_EQ(f.spisokeksk->currentRow(), 0);
        EXPECT_TRUE(box->okButton()->hasFocus());

        // Return presses OK.
        QTest::keyClick(f.windowHandle(), Qt::Key_Return);
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_TRUE(ErrorBoxReport::openBoxes().isEmpty());
    EXPECT_EQ(f.findChild<QWidget *>(QStringLiteral("errorShield")), nullptr);

    // The window takes its input again.
    QTest::mouseClick(f.play, Qt::LeftButton);
    EXPECT_EQ(f.controller().currentStop(), 0);
}

TEST_F(ErrorBoxTest, TheSameMessageWhileItIsOpenOpensNoSecondBox)
{
    QStringList seen;
    report(QStringLiteral("JPEG error #42"), [&] {
        // The broken slide again, several times: no new box, the handler goes on.
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(ErrorReport::guard([] { throw Error(QStringLiteral("JPEG error #42")); }));
        EXPECT_EQ(ErrorBoxReport::openBoxes().size(), 1);
        // Another message does open its own box, above the first.
        report(QStringLiteral("Cannot open file TEXT\\02.txt"), [&] {
            for (const ErrorBox *box : ErrorBoxReport::openBoxes())
                seen.append(box->message());
            // ... and while both are open, neither message opens a third.
            ErrorReport::guard([] { throw Error(QStringLiteral("JPEG error #42.")); });
            ErrorReport::guard([] { throw Error(QStringLiteral("Cannot open file TEXT\\02.txt")); });
            EXPECT_EQ(ErrorBoxReport::openBoxes().size(), 2);
            closeInnermost();
        });
        EXPECT_EQ(ErrorBoxReport::openBoxes().size(), 1);
        closeInnermost();
    });
    EXPECT_EQ(seen,
              (QStringList { QStringLiteral("JPEG error #42."),
                             QStringLiteral("Cannot open file TEXT\\02.txt.") }));
    // Once closed, the message opens a box again.
    bool again = false;
    report(QStringLiteral("JPEG error #42"), [&] {
        again = ErrorBoxReport::openBoxes().size() == 1;
        closeInnermost();
    });
    EXPECT_TRUE(again);
}

TEST_F(ErrorBoxTest, ABoxClosesItselfAfterTheSetTimeOnTheWindowsClock)
{
    m_box.setSelfCloseMs(15000);
    bool stillOpen = false;
    const qint64 startMs = m_clock.nowMs();
    report(QStringLiteral("Cannot open file FULL\\01.mp3"), [&] {
        m_clock.advance(14999);
        stillOpen = ErrorBoxReport::openBoxes().size() == 1;
        m_clock.advance(1);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(m_clock.nowMs() - startMs, 15000);
    EXPECT_TRUE(ErrorBoxReport::openBoxes().isEmpty());

    // Without the setting a box waits for OK however long it stays.
    m_box.setSelfCloseMs(0);
    report(QStringLiteral("Cannot open file FULL\\01.mp3"), [&] {
        m_clock.advance(600000);
        stillOpen = ErrorBoxReport::openBoxes().size() == 1;
        closeInnermost();
    });
    EXPECT_TRUE(stillOpen);
}
