// What the windows tell assistive tools, read in-process through Qt's own
// accessibility interfaces (the AT-SPI check in tools/atspi reads the same
// from outside): every control's name and role, the gauge's value and the
// captions that follow the stop.
#include "PlayingTour.h"

#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QPushButton>

namespace {

// Everything a text interface holds.
QString allText(QAccessibleInterface *interface)
{
    // A control without a text interface gives an empty string. The character count serves as the
    // end offset, so the whole text is read.
    QAccessibleTextInterface *text = interface->textInterface();
    return text ? text->text(0, text->characterCount()) : QString();
}

// The expectation names the control but does not stop the test, so null can still be returned and
// a caller that must not go on checks it again. The interface stays owned by Qt and is not deleted
// here.
QAccessibleInterface *accessible(QWidget *widget)
{
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    EXPECT_NE(interface, nullptr) << widget->objectName().toStdString();
    return interface;
}

} // namespace

class AccessibleNamesTest : public PlayingTour
{
};

TEST_F(AccessibleNamesTest, EveryControlHasANameAndRoleInTheToursLanguage)
{
    TForm1 &f = start();
    // Opens the instructions first, because the last check reads their text from the window.
    QTest::mouseClick(f.audioexp, Qt::LeftButton);
    // No stop has been started yet, so both captions are expected to hold the tour's name from the
    // catalogue's Name= line, in capitals.
    const struct
    {
        QWidget *control;
        QAccessible::Role role;
        const char16_t *name;
    } cases[] = {
        { &f, QAccessible::Window, u"Sonavia Player" },
        { f.prevtrac, QAccessible::Button, u"Предыдущая остановка" },
        { f.play, QAccessible::Button, u"Воспроизвести" },
        { f.stopMC, QAccessible::Button, u"Пауза" },
        { f.nexttrac, QAccessible::Button, u"Следующая остановка" },
        { f.zoom, QAccessible::Button, u"Увеличить изображение" },
        { f.dezoom, QAccessible::Button, u"Уменьшить изображение" },
        { f.sButton1, QAccessible::Button, u"Показать карту" },
        { f.exit, QAccessible::Button, u"Выход" },
        { f.spisokeksk, QAccessible::List, u"Остановки" },
        { f.progress, QAccessible::ProgressBar, u"Ход воспроизведения" },
        { f.sMemo1, QAccessible::EditableText, u"Текст остановки" },
        { f.soprtext, QAccessible::StaticText, u"СТАРЫЙ ГОРОД" },
        { f.soprpicture, QAccessible::StaticText, u"СТАРЫЙ ГОРОД" },
        { f.ekskyrsii, QAccessible::StaticText, u"ОСТАНОВКИ" },
        { f.picture, QAccessible::Graphic, u"Изображение остановки" },
        { f.karta, QAccessible::Graphic, u"Карта" },
        { f.sPanel1, QAccessible::Pane, u"Изображение" },
        { f.mapBack, QAccessible::Button, u"Вернуться с карты" },
        { m_form4.get(), QAccessible::Window, u"Увеличенное изображение" },
        { m_form4->fullpicture, QAccessible::Graphic, u"Увеличенное изображение" },
        { m_form2->sRichEdit1, QAccessible::EditableText, u"Об аудиоэкскурсиях" },
        { m_form3->sRichEdit1, QAccessible::EditableText, u"О программе" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.control->objectName().toStdString());
        // Some of these controls sit in windows that have not been shown, and Qt would otherwise
        // polish them only at their first showing.
        c.control->ensurePolished();
        QAccessibleInterface *interface = accessible(c.control);
        ASSERT_NE(interface, nullptr);
        EXPECT_EQ(interface->role(), c.role);
        EXPECT_EQ(interface->text(QAccessible::Name), QString::fromUtf16(c.name));
    }
    // The instructions and the stop's text can be read.
    EXPECT_EQ(allText(accessible(m_form2->sRichEdit1)).trimmed(), QStringLiteral("Выберите остановку."));
}

TEST_F(AccessibleNamesTest, TheGaugeGivesItsValueAndTheCaptionsFollowTheStop)
{
    TForm1 &f = start();
    // Fetched once and asked again after playback has moved on, so it must report the gauge's
    // present value and not a copy from the start.
    QAccessibleValueInterface *gauge = accessible(f.progress)->valueInterface();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->currentValue().toInt(), 0);
    EXPECT_EQ(gauge->minimumValue().toInt(), 0);
    EXPECT_EQ(gauge->maximumValue().toInt(), 100);

    // Rows count from 0, so this starts the second stop, whose track lasts 10000 ms.
    doubleClickRow(1);
    // 3000 of 10000 ms puts the gauge at 30. It is also exactly 00:03, the time of this stop's
    // slide, so the slide's caption must already have replaced the tour's name.
    m_clock.advance(3000);
    EXPECT_EQ(gauge->currentValue().toInt(), 30);
    EXPECT_EQ(accessible(f.soprtext)->text(QAccessible::Name), QStringLiteral("Мост"));
    EXPECT_EQ(accessible(f.soprpicture)->text(QAccessible::Name), QStringLiteral("Река"));
    EXPECT_TRUE(allText(accessible(f.sMemo1)).startsWith(QStringLiteral("Мост: строка 1")));

    QTest::mouseClick(f.stopMC, Qt::LeftButton);
    // The state is returned by value, so it is asked for anew after each click.
    EXPECT_TRUE(accessible(f.stopMC)->state().checked);
    // The gauge's description tells a listener that playback is paused, which its value alone
    // would not.
    EXPECT_EQ(accessible(f.progress)->text(QAccessible::Description), QStringLiteral("Пауза"));
    // Pressing play must also release the pause button, so that the two controls never contradict
    // each other here.
    QTest::mouseClick(f.play, Qt::LeftButton);
    EXPECT_FALSE(accessible(f.stopMC)->state().checked);
}
