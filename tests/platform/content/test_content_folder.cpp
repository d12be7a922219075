// Built content names ("Images\03.jpg") mapped to the files of a tour folder on
// a file system with "/" and letter case: what is found, and what is refused.
#include "TourFolder.h"

#include "platform/content/ContentFolder.h"
#include "platform/errors/Error.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh tour folder, hands ContentFolder a name with backslashes and checks which
// file on disk answers to it. SetUp writes a few files whose letter case is mixed on purpose, and
// resolved() folds both outcomes, path or error message, into one string that the tables can
// compare. Where the content itself matters, the tests call readAll and compare bytes, or catch
// the Error and compare its message.
QString u8(const char *text)
{
    return QString::fromUtf8(text);
}

class ContentFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_tour.write(u8("config.txt"), "catalogue");
        m_tour.write(u8("Images/01.jpg"), "picture");
        m_tour.write(u8("Images/sub/Deep.JPG"), "deep");
        m_tour.write(u8("TEXT/01.txt"), "text");
        m_tour.write(u8("Картинки/Собор.jpg"), "cathedral");
        // A directory with a picture's name: the refusal table asks for it, so a match by name
        // alone is not enough, the entry must also be a file.
        m_tour.mkdir(u8("Images/folder.jpg"));
    }

    // The resolved path relative to the tour folder, or the error's message.
    QString resolved(const QString &builtName) const
    {
        try {
            const QString path = ContentFolder::resolve(builtName);
            // The relative path keeps the spelling found on disk, so "IMAGES\01.JPG" has to come
            // back as "Images/01.jpg" and not as it was asked for.
            return QDir(m_tour.path()).relativeFilePath(path);
        } catch (const Error &e) {
            return e.message();
        }
    }

    TourFolder m_tour;
};

TEST_F(ContentFolderTest, ComponentsMatchExactlyOrIgnoringLetterCase)
{
    struct Case
    {
        const char *name;
        const char *path;
    } cases[] = {
        { "config.txt", "config.txt" },
        { "Images\\01.jpg", "Images/01.jpg" },
        { "IMAGES\\01.JPG", "Images/01.jpg" },
        { "images/01.jpg", "Images/01.jpg" },
        { "Images\\sub\\deep.jpg", "Images/sub/Deep.JPG" },
        { "Text\\01.TXT", "TEXT/01.txt" },
        { "КАРТИНКИ\\собор.JPG", "Картинки/Собор.jpg" },
        { ".\\Images\\.\\01.jpg", "Images/01.jpg" },
        { "Images\\\\01.jpg", "Images/01.jpg" },
        { "Images\\sub\\..\\01.jpg", "Images/01.jpg" },
        { "Images\\..\\config.txt", "config.txt" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(resolved(u8(c.name)), u8(c.path));
    }
}

TEST_F(ContentFolderTest, NamesThatLeaveTheFolderOrNameNoFileAreRefused)
{
    const char *cases[] = {
        "missing.jpg",
        "Images\\02.jpg",
        "Nowhere\\01.jpg",
        "..\\config.txt",
        "Images\\..\\..\\config.txt",
        "Images\\sub\\..\\..\\..\\x.jpg",
        "/etc/passwd",
        "\\etc\\passwd",
        "\\\\server\\share\\a.jpg",
        "C:\\config.txt",
        "c:config.txt",
        "Images\\",
        "Images",
        "Images\\.",
        "Images\\sub\\..",
        "Images\\folder.jpg",
        "",
        "config.txt\\",
    };
    for (const char *name : cases) {
        SCOPED_TRACE(name);
        // The message must repeat the name as it was asked for, backslashes and dots included, not
        // a cleaned or absolute path.
        EXPECT_EQ(resolved(u8(name)), u8("Cannot open file %1").arg(u8(name)));
    }
}

TEST_F(ContentFolderTest, ExactNameWinsOverOneInOtherLetterCase)
{
    // The two names differ only in letter case, so this needs a file system that keeps them apart;
    // otherwise the second write would replace the first.
    m_tour.write(u8("Images/A.jpg"), "upper");
    m_tour.write(u8("Images/a.jpg"), "lower");
    EXPECT_EQ(ContentFolder::readAll(u8("Images\\a.jpg")), QByteArray("lower"));
    EXPECT_EQ(ContentFolder::readAll(u8("Images\\A.jpg")), QByteArray("upper"));
    // Neither matches exactly: the first in name order is taken, every time.
    EXPECT_EQ(resolved(u8("IMAGES\\a.JPG")), resolved(u8("images\\A.jpg")));
}

TEST_F(ContentFolderTest, ReadAllGivesTheBytesOrTheBuiltNameInItsError)
{
    EXPECT_EQ(ContentFolder::readAll(u8("images\\SUB\\deep.jpg")), QByteArray("deep"));
    EXPECT_EQ(ContentFolder::readAll(u8("Config.TXT")), QByteArray("catalogue"));
    try {
        ContentFolder::readAll(u8("FULL\\01.mp3"));
        // Reached only when readAll returns instead of throwing.
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u8("Cannot open file FULL\\01.mp3"));
    }
}

TEST_F(ContentFolderTest, UnreadableFileIsRefusedLikeAMissingOne)
{
    m_tour.write(u8("locked.txt"), "secret");
    // An empty permission set takes away every read right, the owner's too.
    QFile::setPermissions(m_tour.path() + u8("/locked.txt"), QFileDevice::Permissions());
    QFile probe(m_tour.path() + u8("/locked.txt"));
    // Some accounts, such as root, read files whatever their permissions; the probe finds that out
    // by trying, and the test is then skipped.
    if (probe.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "running with rights that read any file";
    try {
        ContentFolder::readAll(u8("locked.txt"));
        ADD_FAILURE() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), u8("Cannot open file locked.txt"));
    }
}

} // namespace
