// A new tour for a running kiosk: what tells one tour version from another,
// the checker's verdict, and the watch that waits a change out, checks it in
// a process of its own and offers it or refuses it once.
#include "kiosk/TourUpdate.h"
#include "platform/time/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The parent folders are made first, because opening a file for writing does not create them. The
// file is closed when `f` goes out of scope, so the bytes are on disk once this returns. A failed
// `ASSERT_TRUE` leaves this helper but not the test that called it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// The picture is the same in each tour, so two tours made with the same catalogue differ by folder
// and not by content.
void makeTour(const QString &folder, const QByteArray &catalogue)
{
    writeFile(folder + QStringLiteral("/config.txt"), catalogue);
    writeFile(folder + QStringLiteral("/Images/01.jpg"), "picture");
}

// The old link has to go first, since `symlink` fails when the name is taken. `QFile::remove`
// takes away the link itself and leaves the tour it points to.
void link(const QString &target, const QString &name)
{
    QFile::remove(name);
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(name).constData()), 0);
}

// A stand-in for the checker: prints `json` and ends with `status`.
QString fakeChecker(const QTemporaryDir &dir, int status, const QByteArray &json)
{
    // The exit status is part of both file names, so the accepting and the refusing checker can
    // lie side by side in one folder.
    const QString path = dir.filePath(QStringLiteral("checker-%1").arg(status));
    writeFile(dir.filePath(QStringLiteral("report-%1.json").arg(status)), json);
    // The script prints the report from a file of its own, so the quotes and backslashes of the
    // JSON need no shell quoting. It ignores its arguments and gives the same answer for whatever
    // tour it is handed.
    writeFile(path,
              "#!/bin/sh\ncat '"
                  + QFile::encodeName(dir.filePath(QStringLiteral("report-%1.json").arg(status))) + "'\nexit "
                  + QByteArray::number(status) + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// In this raw string `\\` is the JSON escape for one backslash, so the message reads `FULL\02.mp3`
// once parsed. The warning stands before the errors, so a verdict that simply took the first
// finding would fail.
const QByteArray kBrokenReport = R"({"findings": [
  {"severity": "warning", "message": "a warning"},
  {"severity": "error", "message": "FULL\\02.mp3 holds no MPEG audio"},
  {"severity": "error", "message": "Images\\03.jpg cannot be opened"}]})";

} // namespace

// The steps build on one another: the changes to tour b stay in place, and each comparison is with
// a fingerprint taken just before the change.
TEST(TourUpdate, AFingerprintFollowsTheLinkTheVersionFileAndEveryFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("tours/a"));
    const QString b = dir.filePath(QStringLiteral("tours/b"));
    makeTour(a, "[ENDCONFIG]");
    makeTour(b, "[ENDCONFIG]");
    const QString tour = dir.filePath(QStringLiteral("tour"));
    link(a, tour);

    const TourUpdate::Fingerprint first = TourUpdate::fingerprint(tour);
    // The expected path is made canonical too, because the temporary folder may itself be reached
    // through a link.
    EXPECT_EQ(first.folder, QFileInfo(a).canonicalFilePath());
    EXPECT_FALSE(first.version.isEmpty());
    EXPECT_EQ(TourUpdate::fingerprint(tour), first) << "the same tour read twice";

    link(b, tour);
    const TourUpdate::Fingerprint switched = TourUpdate::fingerprint(tour);
    // Both tours hold the same bytes at this point, so the folder is what tells them apart.
    EXPECT_EQ(switched.folder, QFileInfo(b).canonicalFilePath());

    // A file copied over in place changes the version, in the catalogue or not.
    writeFile(b + QStringLiteral("/Images/01.jpg"), "another picture");
    // The new picture has 15 bytes where the old one had 7, so the difference does not rest on the
    // file time alone.
    EXPECT_NE(TourUpdate::fingerprint(tour).version, switched.version);
    // Read again after the picture changed, so that the next comparison shows the effect of the
    // catalogue alone.
    const QString before = TourUpdate::fingerprint(tour).version;
    writeFile(b + QStringLiteral("/config.txt"), "[ENDCONFIG]\r\n");
    EXPECT_NE(TourUpdate::fingerprint(tour).version, before);

    // The author's own version wins.
    writeFile(b + QStringLiteral("/version"), "2027-01 spring\n");
    // The line break that ends the version file is not part of the version.
    EXPECT_EQ(TourUpdate::fingerprint(tour).version, QStringLiteral("2027-01 spring"));

    // A tour that does not exist is told by an empty folder.
    EXPECT_TRUE(TourUpdate::fingerprint(dir.filePath(QStringLiteral("nothing"))).folder.isEmpty());
}

TEST(TourUpdate, TheVerdictTakesNoErrorsAndNamesTheFirstErrors)
{
    const struct
    {
        const char *name;
        int status;
        QByteArray json;
        QByteArray errors;
        // An empty verdict accepts the tour. Statuses 0 and 3 accept it, 1 takes the errors from
        // the report and joins them with a bar, 2 quotes the error output without its line break,
        // and -1 stands for a checker that did not run.
        QString verdict;
    } cases[] = {
        { "nothing found", 0, "{}", "", QString() },
        { "warnings only", 3, "{}", "", QString() },
        { "errors", 1, kBrokenReport, "",
          QStringLiteral("FULL\\02.mp3 holds no MPEG audio | Images\\03.jpg cannot be opened") },
        { "unreadable folder", 2, "",
          "sonavia-tourcheck: cannot open the tour folder '/srv/x': Permission denied\n",
          QStringLiteral(
              "the tour checker ended with status 2: sonavia-tourcheck: cannot open the tour folder "
              "'/srv/x': Permission denied") },
        { "no checker", -1, "", "", QStringLiteral("the tour checker did not run") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TourUpdate::verdict(c.status, c.json, c.errors), c.verdict);
    }
}

TEST(TourUpdate, AChangeIsWaitedOutCheckedAndOfferedOrRefusedOnce)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("tours/a"));
    const QString b = dir.filePath(QStringLiteral("tours/b"));
    makeTour(a, "[ENDCONFIG]");
    makeTour(b, "[ENDCONFIG]\r\n");
    const QString tour = dir.filePath(QStringLiteral("tour"));
    link(a, tour);

    // Both passes share the two tours. The good pass leaves them unchanged, while the broken one
    // rewrites a picture in b and so comes last.
    for (const bool good : { true, false }) {
        SCOPED_TRACE(good ? "a good tour" : "a broken tour");
        ManualClock clock;
        TourUpdate update(clock, tour, good ? fakeChecker(dir, 0, "{}") : fakeChecker(dir, 1, kBrokenReport));
        // The pass before left the link on b, so it is set back before the loaded fingerprint is
        // taken.
        link(a, tour);
        update.setLoaded(TourUpdate::fingerprint(tour), QDateTime::currentDateTime());
        int offered = 0;
        int refusedCalls = 0;
        update.onReady = [&](const TourUpdate::Fingerprint &) {
            ++offered;
        };
        update.onRefused = [&](const TourUpdate::Fingerprint &, const QString &) {
            ++refusedCalls;
        };
        // One idle look: the look's result comes back through the event loop.
        const auto look = [&] {
            update.look();
            // This wait is real time for the event loop, while the settling time is counted on the
            // manual clock, which stands still meanwhile.
            QTest::qWait(50);
        };

        look();
        EXPECT_EQ(offered + refusedCalls, 0) << "the tour shown is no update";

        link(b, tour);
        // This look sees the change first and starts the settling time. The next comes one
        // millisecond too early, and the one after it exactly at `kSettleMs`.
        look();
        clock.advance(TourUpdate::kSettleMs - 1);
        look();
        EXPECT_EQ(offered + refusedCalls, 0) << "checked before the change had stood still";
        clock.advance(1);
        look();
        // The checker is a real process, so its end is waited for in real time, up to ten seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return offered + refusedCalls > 0; }, 10000));
        if (good) {
            EXPECT_EQ(offered, 1);
            EXPECT_EQ(update.ready().folder, QFileInfo(b).canonicalFilePath());
        } else {
            EXPECT_EQ(refusedCalls, 1);
            EXPECT_EQ(update.refused(), 1);
            // The text comes from the checker's report, which shows that its output reaches the
            // refusal.
            EXPECT_TRUE(update.lastRefusalReason().contains(QStringLiteral("no MPEG audio")));
            EXPECT_TRUE(update.ready().folder.isEmpty());
            // The same tour is not tried again; a change of it is.
            clock.advance(TourUpdate::kSettleMs * 3);
            for (int i = 0; i < 3; ++i)
                look();
            // Gives a checker started by mistake the time to answer before the count is read.
            QTest::qWait(200);
            EXPECT_EQ(refusedCalls, 1) << "a refused tour was checked again";
            // The checker still reports errors whatever the tour holds, so a second refusal is the
            // sign that the changed tour was checked.
            writeFile(b + QStringLiteral("/Images/01.jpg"), "mended");
            // This look notes the change and starts the settling time anew; the one after the
            // clock has moved starts the check.
            look();
            clock.advance(TourUpdate::kSettleMs);
            look();
            ASSERT_TRUE(QTest::qWaitFor([&] { return refusedCalls > 1; }, 10000))
                << "the changed tour was not checked";
        }
    }
}
