// The forwarding player that the benchmarks' probes are built on: each call
// reaches the player inside with its arguments and each answer comes back
// unchanged, and no virtual of MediaPlayer is left to its default, so a probe
// cannot quietly drop what the player does (the length it is still
// measuring, a lost sound device).
#include "platform/audio/ForwardingMediaPlayer.h"
#include "platform/errors/Error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Answers as the test sets it, each answer unlike MediaPlayer's default, and
// logs every call that does something.
class ScriptedPlayer : public MediaPlayer
{
public:
    QStringList calls;
    qint32 lengthMs = 0;
    bool known = true;
    Mode playerMode = Mode::NotOpen;
    qint64 atMs = 0;
    bool lost = false;
    QString openFailure;

    void Open() override
    {
        calls << QStringLiteral("Open ") + FileName;
        if (!openFailure.isEmpty())
            throw Error(openFailure);
    }
    void Play() override { calls << QStringLiteral("Play"); }
    void Pause() override { calls << QStringLiteral("Pause"); }
    qint32 Length() const override { return lengthMs; }
    void prepare(const QString &builtName) override { calls << QStringLiteral("prepare ") + builtName; }
    bool lengthKnown() const override { return known; }
    Mode mode() const override { return playerMode; }
    qint64 positionMs() const override { return atMs; }
    bool checkOutput() override
    {
        calls << QStringLiteral("checkOutput");
        return lost;
    }
};

struct ForwardCase
{
    const char *name;
    // Sets what the inner player answers.
    std::function<void(ScriptedPlayer &)> script;
    // Calls the forwarding player; what it answered, as text.
    std::function<QString(MediaPlayer &)> call;
    QStringList innerCalls;
    QString answer;
};

void PrintTo(const ForwardCase &c, std::ostream *out)
{
    *out << c.name;
}

const auto noScript = [](ScriptedPlayer &) {
};

const ForwardCase kForwardCases[] = {
    { "OpenHandsOverTheFileName",
      noScript,
      [](MediaPlayer &p) {
          p.FileName = QStringLiteral("FULL\\02.mp3");
          p.Open();
          return QString();
      },
      { QStringLiteral("Open FULL\\02.mp3") },
      QString() },
    { "AFailedOpenRaisesTheInnerPlayersError",
      [](ScriptedPlayer &inner) { inner.openFailure = QStringLiteral("Cannot open file FULL\\09.mp3"); },
      [](MediaPlayer &p) {
          p.FileName = QStringLiteral("FULL\\09.mp3");
          try {
              p.Open();
          } catch (const Error &e) {
              return e.message();
          }
          return QStringLiteral("no error");
      },
      { QStringLiteral("Open FULL\\09.mp3") },
      QStringLiteral("Cannot open file FULL\\09.mp3") },
    { "PrepareNamesItsFile",
      noScript,
      [](MediaPlayer &p) {
          p.prepare(QStringLiteral("FULL\\03.mp3"));
          return QString();
      },
      { QStringLiteral("prepare FULL\\03.mp3") },
      QString() },
    { "Play",
      noScript,
      [](MediaPlayer &p) {
          p.Play();
          return QString();
      },
      { QStringLiteral("Play") },
      QString() },
    { "Pause",
      noScript,
      [](MediaPlayer &p) {
          p.Pause();
          return QString();
      },
      { QStringLiteral("Pause") },
      QString() },
    { "LengthIsTheInnerPlayers",
      [](ScriptedPlayer &inner) { inner.lengthMs = 61234; },
      [](MediaPlayer &p) { return QString::number(p.Length()); },
      {},
      QStringLiteral("61234") },
    { "ALengthStillMeasuredIsNotKnown",
      [](ScriptedPlayer &inner) { inner.known = false; },
      [](MediaPlayer &p) { return p.lengthKnown() ? QStringLiteral("known") : QStringLiteral("measuring"); },
      {},
      QStringLiteral("measuring") },
    { "ModeIsTheInnerPlayers",
      [](ScriptedPlayer &inner) { inner.playerMode = MediaPlayer::Mode::Paused; },
      [](MediaPlayer &p) { return QString::number(int(p.mode())); },
      {},
      QString::number(int(MediaPlayer::Mode::Paused)) },
    { "PositionIsTheInnerPlayers",
      [](ScriptedPlayer &inner) { inner.atMs = 4321; },
      [](MediaPlayer &p) { return QString::number(p.positionMs()); },
      {},
      QStringLiteral("4321") },
    { "ALostDeviceIsTold",
      [](ScriptedPlayer &inner) { inner.lost = true; },
      [](MediaPlayer &p) { return p.checkOutput() ? QStringLiteral("lost") : QStringLiteral("playing"); },
      { QStringLiteral("checkOutput") },
      QStringLiteral("lost") },
};

class ForwardingMediaPlayerCall : public ::testing::TestWithParam<ForwardCase>
{
};

// The file's text without its line comments, so that prose does not count.
QString codeOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).remove(QRegularExpression(QStringLiteral("//[^\n]*")));
}

// The code of the header `name`, wherever it lies in platform/.
QString platformHeader(const QString &name)
{
    QDirIterator it(QStringLiteral(SONAVIA_SOURCE_DIR "/platform"), { name }, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? codeOf(it.next()) : QString();
}

} // namespace

TEST_P(ForwardingMediaPlayerCall, ReachesTheInnerPlayerAndBringsItsAnswerBack)
{
    const ForwardCase &c = GetParam();
    ScriptedPlayer inner;
    c.script(inner);
    ForwardingMediaPlayer forwarding(inner);
    EXPECT_EQ(c.call(forwarding), c.answer);
    EXPECT_EQ(inner.calls, c.innerCalls);
}

INSTANTIATE_TEST_SUITE_P(EveryCall, ForwardingMediaPlayerCall, ::testing::ValuesIn(kForwardCases),
                         [](const ::testing::TestParamInfo<ForwardCase> &row) { return row.param.name; });

TEST(ForwardingMediaPlayer, TheInnerPlayersLengthReachesTheCallbackSetAfterIt)
{
    ScriptedPlayer inner;
    ForwardingMediaPlayer forwarding(inner);
    // As the stop controller does, once the player is made.
    int calls = 0;
    forwarding.OnLengthKnown = [&calls] {
        ++calls;
    };
    ASSERT_TRUE(inner.OnLengthKnown);
    inner.OnLengthKnown();
    EXPECT_EQ(calls, 1);
}

TEST(ForwardingMediaPlayer, LeavesNoCallbackBehindInThePlayerThatOutlivesIt)
{
    ScriptedPlayer inner;
    {
        ForwardingMediaPlayer forwarding(inner);
        forwarding.OnLengthKnown = [] {
        };
    }
    // A scan finishing now would otherwise call into the player that is gone.
    EXPECT_FALSE(inner.OnLengthKnown);
}

TEST(ForwardingMediaPlayer, OverridesEveryVirtualOfMediaPlayer)
{
    const QString player = platformHeader(QStringLiteral("MediaPlayer.h"));
    const QString forwarding = platformHeader(QStringLiteral("ForwardingMediaPlayer.h"));
    ASSERT_FALSE(player.isEmpty());
    ASSERT_FALSE(forwarding.isEmpty());
    // The destructor aside: "virtual <type> <name>(".
    const QRegularExpression declared(QStringLiteral(R"(\bvirtual\s+[^;{}()~]*?\b(\w+)\s*\()"));
    QStringList virtuals;
    for (const QRegularExpressionMatch &m : declared.globalMatch(player))
        virtuals << m.captured(1);
    // Those known when this was written, so that a change in how the header
    // is written cannot make the check find none.
    for (const char *known :
         { "Open", "Play", "Pause", "Length", "prepare", "lengthKnown", "mode", "positionMs", "checkOutput" })
        EXPECT_TRUE(virtuals.contains(QLatin1String(known))) << known;
    for (const QString &name : std::as_const(virtuals)) {
        const QRegularExpression overridden(
            QStringLiteral(R"(\b%1\s*\([^;{}]*\)\s*(const\s*)?override\b)").arg(name));
        EXPECT_TRUE(overridden.match(forwarding).hasMatch())
            << "MediaPlayer::" << name.toStdString()
            << " is not forwarded by ForwardingMediaPlayer: a probe built on it would answer with the "
               "default";
    }
}

TEST(ForwardingMediaPlayer, EveryPlayerInTheBenchmarksAndFuzzersIsBuiltOnIt)
{
    // A wrapper made straight on MediaPlayer answers with the defaults for
    // what it does not override, and its benchmark times something else.
    const QRegularExpression direct(QStringLiteral(R"(:\s*public\s+MediaPlayer\b)"));
    int files = 0;
    for (const char *folder : { "bench", "fuzz" }) {
        const QDir dir(QStringLiteral(SONAVIA_SOURCE_DIR "/") + QLatin1String(folder));
        for (const QString &name :
             dir.entryList({ QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files)) {
            ++files;
            EXPECT_FALSE(direct.match(codeOf(dir.filePath(name))).hasMatch())
                << folder << "/" << name.toStdString()
                << " derives a player from MediaPlayer; derive it from "
                << "ForwardingMediaPlayer";
        }
    }
    EXPECT_GT(files, 0);
}
