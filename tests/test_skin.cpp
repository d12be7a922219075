// The skin: the BluePlastic sheet applied to the application, each section
// selecting its own style, and the plain look when the skin is missing.
#include "platform/Skin.h"
#include "ui/Gauge.h"
#include "ui/ListBox.h"
#include "ui/Panel.h"
#include "ui/SpeedButton.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function and cannot carry a list of its own.
QStringList g_warnings;

// Keeps warnings and anything graver; debug and information messages are dropped.
void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

// The macro has to be a string literal, as it is joined to "/Skins/" at compile time. The path
// does not depend on the current folder.
QString skinsFolder()
{
    return QStringLiteral(SONAVIA_SOURCE_DIR "/Skins/");
}

class SkinTest : public ::testing::Test
{
protected:
    // The style sheet belongs to the one application object, so a sheet left behind would colour
    // the tests that follow.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// Draws the widget under the current sheet. One fixed size lets two pictures be compared pixel by
// pixel, and polishing first makes sure the sheet's rules are applied.
QImage drawn(QWidget &widget)
{
    widget.resize(120, 40);
    widget.ensurePolished();
    return widget.grab().toImage();
}

} // namespace

TEST_F(SkinTest, BluePlasticIsReadFromTheSkinFolderAndParses)
{
    Skin skin;
    skin.setSkinDirectory(skinsFolder());
    skin.setSkinName(QStringLiteral("BluePlastic"));
    g_warnings.clear();
    // Installed before activation and kept until the controls are drawn, since a faulty sheet may
    // be reported as late as the first polish.
    const QtMessageHandler previous = qInstallMessageHandler(recordWarning);
    skin.setActive(true);
    // The sheet is parsed when the first controls are polished.
    Panel panel;
    QPushButton button(QStringLiteral("Выход"));
    Skin::setSection(&button, QStringLiteral("BUTTON"));
    SpeedButton speed(SpeedButton::Glyph::Play);
    Gauge gauge;
    ListBox list;
    for (QWidget *widget :
         { static_cast<QWidget *>(&panel), static_cast<QWidget *>(&button), static_cast<QWidget *>(&speed),
           static_cast<QWidget *>(&gauge), static_cast<QWidget *>(&list) })
        drawn(*widget);
    // The handler is put back before the checks, so their own messages are not collected.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(skin.active());
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    const QString sheet = qApp->styleSheet();
    for (const char *section : { "PANEL", "BUTTON", "SPEEDBUTTON", "GAUGE", "EDIT", "FORM" }) {
        SCOPED_TRACE(section);
        EXPECT_TRUE(sheet.contains(QStringLiteral("[skinSection=\"%1\"]").arg(QLatin1String(section))));
    }
    // The skin's images are named by its own folder, not the tour's.
    EXPECT_FALSE(sheet.contains(QStringLiteral("$SKIN")));
    EXPECT_TRUE(
        sheet.contains(QDir(skinsFolder()).absoluteFilePath(QStringLiteral("BluePlastic/arrow-up.png"))));
}

TEST_F(SkinTest, EachControlIsDrawnWithItsOwnSection)
{
    QPushButton plain(QStringLiteral("Выход"));
    QPushButton skinned(QStringLiteral("Выход"));
    Skin::setSection(&skinned, QStringLiteral("BUTTON"));
    EXPECT_EQ(Skin::section(&skinned), QStringLiteral("BUTTON"));

    Skin skin;
    skin.setSkinDirectory(skinsFolder());
    skin.setSkinName(QStringLiteral("BluePlastic"));
    skin.setActive(true);
    ASSERT_TRUE(skin.active());
    // Both buttons have the same caption and size, so a difference can come only from the section.
    EXPECT_NE(drawn(plain), drawn(skinned));

    // A section given after activation takes effect at once.
    Skin::setSection(&plain, QStringLiteral("BUTTON"));
    EXPECT_EQ(drawn(plain), drawn(skinned));
}

TEST_F(SkinTest, MissingSkinLeavesThePlainLookWithoutAnError)
{
    const struct
    {
        const char *name;
        QString folder;
        QString skinName;
    } cases[] = {
        { "no such folder", QStringLiteral("/nonexistent/Skins/"), QStringLiteral("BluePlastic") },
        { "no such skin", skinsFolder(), QStringLiteral("GreenRubber") },
        { "no skin name", skinsFolder(), QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a foreign sheet, so the empty sheet checked below shows that the failed
        // activation cleared it and did not merely add nothing.
        qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
        Skin skin;
        skin.setSkinDirectory(c.folder);
        skin.setSkinName(c.skinName);
        EXPECT_NO_THROW(skin.setActive(true));
        // A skin that cannot be loaded stays inactive although activation was asked for, so
        // callers can tell from active().
        EXPECT_FALSE(skin.active());
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }
}

TEST_F(SkinTest, DestroyingTheActiveSkinRestoresThePlainLook)
{
    {
        // The inner block ends the skin's life while the application goes on.
        Skin skin;
        skin.setSkinDirectory(skinsFolder());
        skin.setSkinName(QStringLiteral("BluePlastic"));
        skin.setActive(true);
        // Without a sheet here the final check would pass even if the destructor did nothing.
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
    }
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}
