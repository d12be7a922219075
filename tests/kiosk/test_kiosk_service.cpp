// The kiosk's monitoring as the service manager and the museum's tools see
// it: a status file that is always whole and says why a write failed, the
// readiness and watchdog notifications, and a program file replaced by an
// upgrade.
#include "kiosk/ProgramUpdate.h"
#include "kiosk/ServiceNotifier.h"
#include "kiosk/StatusFile.h"
#include "platform/time/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(StatusFile, AFailedWriteKeepsTheLastGoodFileAndTellsWhyOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("status.json"));
    ManualClock clock(50000);
    StatusFile file(clock, path);
    KioskStatus status;
    status.state = QStringLiteral("waiting");
    file.publish(status);
    ASSERT_EQ(file.writes(), 1);
    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray before = good.readAll();
    good.close();

    // The temporary file's place is taken, as a full or read-only folder
    // would refuse it (root passes over file modes, so they cannot show it).
    const QString blocker
        = path + QStringLiteral(".new-") + QString::number(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkdir(blocker));
    clock.advance(1000);
    status.state = QStringLiteral("playing");
    file.publish(status);
    EXPECT_EQ(file.writes(), 1);
    EXPECT_TRUE(file.failure().contains(QStringLiteral("Is a directory"))) << file.failure().toStdString();
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    EXPECT_EQ(good.readAll(), before) << "the last good status must stay whole";
    good.close();

    // Freed, the same status goes out at the next publish.
    ASSERT_TRUE(QDir().rmdir(blocker));
    clock.advance(1000);
    file.publish(status);
    EXPECT_EQ(file.writes(), 2);
    EXPECT_TRUE(file.failure().isEmpty());
    EXPECT_EQ(readJson(path).value(QStringLiteral("state")).toString(), QStringLiteral("playing"));
}

TEST(StatusFile, WriteWholeNamesTheSystemsReason)
{
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString reason
        = StatusFile::writeWhole(plain.fileName() + QStringLiteral("/run/status.json"), "{}");
    EXPECT_TRUE(reason.contains(QStringLiteral("Not a directory"))
                || reason.contains(QStringLiteral("File exists")))
        << reason.toStdString();
    EXPECT_TRUE(StatusFile::writeWhole(dir.filePath(QStringLiteral("a/b/status.json")), "{}").isEmpty());
}

TEST(ServiceNotifier, IsReadyOnceTheLoopTurnsAndFeedsTheWatchdogFourTimesAPeriod)
{
    ManualClock clock;
    QList<QByteArray> sent;
    const auto environment = [](const char *name) {
        if (qstrcmp(name, "NOTIFY_SOCKET") == 0)
            return QStringLiteral("/run/systemd/notify");
        if (qstrcmp(name, "WATCHDOG_USEC") == 0)
            return QStringLiteral("20000000");
        return QString();
    };
    ServiceNotifier notifier(
        clock, [&sent](const QByteArray &m) { sent.append(m); }, environment);
    EXPECT_TRUE(notifier.active());
    EXPECT_EQ(notifier.watchdogMs(), 20000);
    notifier.readyWhenTheLoopTurns();
    notifier.readyWhenTheLoopTurns();
    EXPECT_TRUE(sent.isEmpty()) << "nothing before the event loop turns";
    clock.advance(1);
    EXPECT_EQ(sent, (QList<QByteArray> { "READY=1", "WATCHDOG=1" }));
    clock.advance(5000 * 4);
    EXPECT_EQ(sent.count("WATCHDOG=1"), 5);
    EXPECT_EQ(sent.count("READY=1"), 1);
    notifier.setStatus(QStringLiteral("waiting"));
    notifier.setStatus(QStringLiteral("waiting"));
    EXPECT_EQ(sent.count("STATUS=waiting"), 1);

    // Outside a notify unit nothing is sent, and there is no watchdog.
    QList<QByteArray> none;
    ServiceNotifier outside(
        clock, [&none](const QByteArray &m) { none.append(m); }, [](const char *) { return QString(); });
    outside.readyWhenTheLoopTurns();
    clock.advance(60000);
    EXPECT_FALSE(outside.active());
    EXPECT_EQ(outside.watchdogMs(), 0);
    EXPECT_TRUE(none.isEmpty());
}

TEST(ProgramUpdate, SeesAFileReplacedUnderTheSameNameButNotOneRemoved)
{
    QTemporaryDir dir;
    const QString installed = dir.filePath(QStringLiteral("sonavia-player"));
    const auto make = [](const QString &name, const QByteArray &data) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    make(installed, "old");
    // The running program as the system keeps it: a second name for the
    // same file, as /proc/self/exe is.
    const QString running = dir.filePath(QStringLiteral("running"));
    ASSERT_EQ(::link(QFile::encodeName(installed).constData(), QFile::encodeName(running).constData()), 0);
    const ProgramUpdate update(running, installed);
    EXPECT_FALSE(update.replaced());
    // An upgrade writes the new file beside the old one and renames it over.
    make(installed + QStringLiteral(".new"), "new");
    ASSERT_EQ(::rename(QFile::encodeName(installed + QStringLiteral(".new")).constData(),
                       QFile::encodeName(installed).constData()),
              0);
    EXPECT_TRUE(update.replaced());
    ASSERT_TRUE(QFile::remove(installed));
    EXPECT_FALSE(update.replaced()) << "a removal is no new version to start";
}
