// The skin: the BluePlastic sheet applied to the application, each section
// selecting its own style, and the plain look when the skin is missing.
#include "platform/skin/Skin.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/Panel.h"
#include "ui/controls/SpeedButton.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Global because a Qt message handler is a plain function and cannot capture. The test that uses
// it clears it first.
QStringList g_warnings;

void recordWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Keeps warnings and anything graver. Qt reports a style sheet it cannot parse as a warning,
    // not as an error to the caller.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

QString skinsFolder()
{
    return QStringLiteral(SONAVIA_SOURCE_DIR "/Skins/");
}

class SkinTest : public ::testing::Test
{
protected:
    // The style sheet belongs to the application, which outlives each test, so a sheet left behind
    // would colour the next one.
    void TearDown() override { qApp->setStyleSheet(QString()); }
};

// Renders a widget without showing it. The fixed size lets two pictures be compared pixel by
// pixel, and polishing first makes sure the style sheet has been applied.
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
    // Installed before activation, so that it hears complaints from setActive as well as those
    // that come when the controls are polished.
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
    // Put back before the checks, or later warnings would vanish into the list instead of being
    // printed.
    qInstallMessageHandler(previous);

    EXPECT_TRUE(skin.active());
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    const QString sheet = qApp->styleSheet();
    // Looks for the selectors in the text of the sheet, which also covers sections that no control
    // above need carry.
    for (const char *section : { "PANEL", "BUTTON", "SPEEDBUTTON", "GAUGE", "EDIT", "FORM" }) {
        SCOPED_TRACE(section);
        EXPECT_TRUE(sheet.contains(QStringLiteral("[skinSection=\"%1\"]").arg(QLatin1String(section))));
    }
    // The skin's images are named by its own folder, not the tour's.
    EXPECT_FALSE(sheet.contains(QStringLiteral("$SKIN")));
    // The path has to be absolute, since a relative one would depend on the current folder, which
    // is the tour's while the program runs.
    EXPECT_TRUE(
        sheet.contains(QDir(skinsFolder()).absoluteFilePath(QStringLiteral("BluePlastic/arrow-up.png"))));
}

TEST_F(SkinTest, EachControlIsDrawnWithItsOwnSection)
{
    // Both buttons have the same text and are drawn at the same size, so only the section can make
    // their pictures differ.
    QPushButton plain(QStringLiteral("Выход"));
    QPushButton skinned(QStringLiteral("Выход"));
    Skin::setSection(&skinned, QStringLiteral("BUTTON"));
    EXPECT_EQ(Skin::section(&skinned), QStringLiteral("BUTTON"));

    Skin skin;
    skin.setSkinDirectory(skinsFolder());
    skin.setSkinName(QStringLiteral("BluePlastic"));
    skin.setActive(true);
    ASSERT_TRUE(skin.active());
    EXPECT_NE(drawn(plain), drawn(skinned));

    // A section given after activation takes effect at once.
    Skin::setSection(&plain, QStringLiteral("BUTTON"));
    // `plain` was already polished without a section. Qt does not evaluate property selectors
    // again by itself when a property changes, so equal pictures show that setSection renews the
    // style.
    EXPECT_EQ(drawn(plain), drawn(skinned));
}

TEST_F(SkinTest, MissingSkinLeavesThePlainLookWithoutAnError)
{
    // Three ways to miss: the folder does not exist, the folder exists but lacks the skin, and the
    // name is empty.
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
        // A sheet is set beforehand so that the last check proves setActive clears it, not merely
        // that none was ever set.
        qApp->setStyleSheet(QStringLiteral("QWidget { color: red; }"));
        Skin skin;
        skin.setSkinDirectory(c.folder);
        skin.setSkinName(c.skinName);
        EXPECT_NO_THROW(skin.setActive(true));
        // active() is how a caller learns that the skin was not found, as nothing is thrown.
        EXPECT_FALSE(skin.active());
        EXPECT_TRUE(qApp->styleSheet().isEmpty());
    }
}

TEST_F(SkinTest, DestroyingTheActiveSkinRestoresThePlainLook)
{
    {
        // The inner block ends the skin's life while the application goes on, which leaves its
        // destructor to remove the sheet.
        Skin skin;
        skin.setSkinDirectory(skinsFolder());
        skin.setSkinName(QStringLiteral("BluePlastic"));
        skin.setActive(true);
        // Without a sheet in place here, the empty one below would prove nothing.
        ASSERT_FALSE(qApp->styleSheet().isEmpty());
    }
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

namespace {

// A file tree for the skin lookup: each entry a folder below the root that
// gets a BluePlastic sheet, or another skin's when `otherSkin` is set.
struct SkinTree
{
    // Deletes the whole tree when the case ends, so no case sees the folders of another.
    QTemporaryDir root;
    QString path(const QString &relative) const { return QDir(root.path()).filePath(relative); }
    void addSheet(const QString &skinsFolder, const QString &skinName = QStringLiteral("BluePlastic")) const
    {
        // Builds <skinsFolder>/<skinName>/skin.qss below the root. The skin's own folder matters:
        // a Skins folder holding only another skin must not count as a find.
        const QString folder = path(skinsFolder + QLatin1Char('/') + skinName);
        // Creates missing parents too, and does not mind a folder that is already there.
        QDir().mkpath(folder);
        QFile sheet(QDir(folder).filePath(QStringLiteral("skin.qss")));
        sheet.open(QIODevice::WriteOnly);
        sheet.write("QWidget { color: navy; }");
    }
};

} // namespace

TEST(SkinLookup, CandidatesAreBesideTheProgramThenBelowItsPrefixThenTheConfiguredFolder)
{
    // The second argument is taken relative to the program's folder: /opt/sonavia/bin with
    // ../share/sonavia/Skins becomes /opt/sonavia/share/sonavia/Skins/. Results have the ".."
    // resolved and end in a slash. That is also what lets /usr/bin/../share/sonavia/Skins be
    // recognised as the configured folder and listed once.
    EXPECT_EQ(Skin::skinDirectoryCandidates(QStringLiteral("/opt/sonavia/bin"),
                                            QStringLiteral("../share/sonavia/Skins"),
                                            QStringLiteral("/usr/share/sonavia/Skins")),
              (QStringList { QStringLiteral("/opt/sonavia/bin/Skins/"),
                             QStringLiteral("/opt/sonavia/share/sonavia/Skins/"),
                             QStringLiteral("/usr/share/sonavia/Skins/") }));
    // Installed where it was configured to be, the two data folders are one.
    EXPECT_EQ(
        Skin::skinDirectoryCandidates(QStringLiteral("/usr/bin"), QStringLiteral("../share/sonavia/Skins"),
                                      QStringLiteral("/usr/share/sonavia/Skins")),
        (QStringList { QStringLiteral("/usr/bin/Skins/"), QStringLiteral("/usr/share/sonavia/Skins/") }));
    // A build that installs nothing looks beside the program only.
    EXPECT_EQ(Skin::skinDirectoryCandidates(QStringLiteral("/home/a/build"), QString(), QString()),
              QStringList { QStringLiteral("/home/a/build/Skins/") });
}

TEST(SkinLookup, TheFirstFolderHoldingTheSkinWins)
{
    // From the first case to the third the best place is taken away each time, so the next
    // candidate has to win.
    const struct
    {
        const char *name;
        std::vector<const char *> sheetsIn; // folders below the tree that hold BluePlastic
        std::vector<const char *> otherSkinIn; // folders that hold only another skin
        const char *expected; // below the tree
    } cases[] = {
        { "build tree: beside the program, also installed",
          { "prefix/bin/Skins", "prefix/share/sonavia/Skins", "usr/share/sonavia/Skins" },
          {},
          "prefix/bin/Skins/" },
        { "installed below the program's prefix",
          { "prefix/share/sonavia/Skins", "usr/share/sonavia/Skins" },
          {},
          "prefix/share/sonavia/Skins/" },
        { "program moved away from its prefix",
          { "usr/share/sonavia/Skins" },
          {},
          "usr/share/sonavia/Skins/" },
        { "a Skins folder beside without this skin",
          { "prefix/share/sonavia/Skins" },
          { "prefix/bin/Skins" },
          "prefix/share/sonavia/Skins/" },
        { "nowhere: beside the program, for the plain look",
          {},
          { "prefix/share/sonavia/Skins" },
          "prefix/bin/Skins/" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SkinTree tree;
        ASSERT_TRUE(tree.root.isValid());
        // The program's folder exists in every case, even where no Skins folder lies in it.
        QDir().mkpath(tree.path(QStringLiteral("prefix/bin")));
        for (const char *folder : c.sheetsIn)
            tree.addSheet(QLatin1String(folder));
        for (const char *folder : c.otherSkinIn)
            tree.addSheet(QLatin1String(folder), QStringLiteral("GreenRubber"));
        // Gives, in this order, prefix/bin/Skins/, prefix/share/sonavia/Skins/ and
        // usr/share/sonavia/Skins/, each below the tree.
        const QStringList candidates = Skin::skinDirectoryCandidates(
            tree.path(QStringLiteral("prefix/bin")), QStringLiteral("../share/sonavia/Skins"),
            tree.path(QStringLiteral("usr/share/sonavia/Skins")));
        // With only GreenRubber in prefix/bin/Skins, the search passes on to
        // prefix/share/sonavia/Skins/. When no candidate holds BluePlastic the first one is
        // returned, not an empty string, and activating the skin from there gives the plain look.
        EXPECT_EQ(Skin::findSkinDirectory(candidates, QStringLiteral("BluePlastic")),
                  tree.path(QLatin1String(c.expected)));
    }
}

TEST_F(SkinTest, TheBuiltProgramFindsTheSkinBesideIt)
{
    // The build copies the skins beside the program; that copy comes first
    // even when an installed one exists.
    const QString folder
        = Skin::skinDirectoryFor(QStringLiteral(SONAVIA_BINARY_DIR), QStringLiteral("BluePlastic"));
    // absolutePath drops the slash at the end, so the two spellings of the folder compare equal.
    EXPECT_EQ(QDir(folder).absolutePath(), QDir(QStringLiteral(SONAVIA_BINARY_DIR "/Skins")).absolutePath());
    Skin skin;
    skin.setSkinDirectory(folder);
    skin.setSkinName(QStringLiteral("BluePlastic"));
    // Finding the folder is not enough; the copied sheet must also load from it.
    skin.setActive(true);
    EXPECT_TRUE(skin.active());
}
