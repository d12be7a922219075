// The media players: the SDL2_mixer player on SDL's dummy and disk drivers and
// in its silent mode, and the test double, held to the same contract.
#include "platform/audio/FakeMediaPlayer.h"
#include "platform/audio/Mp3Length.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <SDL_mixer.h>
#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

const QString audioFixtures = QStringLiteral(SONAVIA_FIXTURES "/audio");

// Content names are relative to the current folder, so the tests move into
// the fixtures' folder for as long as they need it.
class CurrentFolder
{
public:
    explicit CurrentFolder(const QString &path) : m_previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

class ScopedEnvironment
{
public:
    ScopedEnvironment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_previous;
};

// Installs a recorder as the error report; a message box would block the test.
class RecordedReports
{
public:
    RecordedReports() { ErrorReport::setCurrent(&m_report); }
    ~RecordedReports() { ErrorReport::setCurrent(nullptr); }
    const QStringList &messages() const { return m_report.messages(); }

private:
    RecordingReport m_report;
};

QString errorOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const Error &error) {
        return error.message();
    }
    return QString();
}

// The samples mpg123 puts out when it decodes the whole file, the same way
// SDL_mixer's decoder does (gapless: a LAME tag's delay and padding dropped).
qint32 decodedMs(const QString &path)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    EXPECT_EQ(mpg123_open(handle, QFile::encodeName(path).constData()), MPG123_OK);
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    qint64 bytes = 0;
    std::vector<unsigned char> buffer(1 << 16);
    for (;;) {
        size_t done = 0;
        const int code = mpg123_read(handle, buffer.data(), buffer.size(), &done);
        bytes += qint64(done);
        if (code == MPG123_NEW_FORMAT)
            mpg123_getformat(handle, &rate, &channels, &encoding);
        else if (code != MPG123_OK)
            break;
    }
    const qint64 frameBytes = qint64(mpg123_encsize(encoding)) * channels;
    mpg123_close(handle);
    mpg123_delete(handle);
    if (rate <= 0 || frameBytes <= 0)
        return -1;
    return qint32(bytes / frameBytes * 1000 / rate);
}

// The length once the player knows it: an MP3 whose header does not give it
// is scanned on a worker after Open, while it may already play.
qint32 measuredLength(const SdlMediaPlayer &player)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.lengthKnown(); }, 20000));
    return player.Length();
}

// Where each frame of the file starts, from mpg123's own index.
std::vector<qint64> frameOffsets(const QString &path)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_param(handle, MPG123_INDEX_SIZE, -1, 0.0); // grow as needed, one entry a frame
    std::vector<qint64> offsets;
    if (mpg123_open(handle, QFile::encodeName(path).constData()) == MPG123_OK
        && mpg123_scan(handle) == MPG123_OK) {
        off_t *index = nullptr;
        off_t step = 0;
        size_t fill = 0;
        if (mpg123_index(handle, &index, &step, &fill) == MPG123_OK && step == 1)
            offsets.assign(index, index + fill);
    }
    mpg123_close(handle);
    mpg123_delete(handle);
    return offsets;
}

// Waits for the player to leave Playing, at most `limitMs`.
bool playsToTheEnd(const MediaPlayer &player, int limitMs)
{
    return QTest::qWaitFor([&] { return player.mode() != MediaPlayer::Mode::Playing; }, limitMs);
}

using Mode = MediaPlayer::Mode;

} // namespace

// ---- Length ----------------------------------------------------------------

struct LengthCase
{
    const char *file;
    // The length of the sound the file was encoded from.
    qint32 sourceMs;
    // The file tells the decoder how much encoder delay and padding to drop
    // (a LAME tag, or a format that stores its sample count): the length is
    // then the source's. Without that tag an MP3 plays its whole frames.
    bool playsTheSourceLength;
};

TEST(SdlMediaPlayerLength, IsTheExactLengthOfWhatTheDecoderPlays)
{
    const LengthCase cases[] = {
        { "cbr-with-info-header.mp3", 2000, true },
        { "cbr-without-info-header.mp3", 2000, false },
        { "vbr-with-xing-header.mp3", 2500, true },
        // Starts with a second of silence: a length taken from the first
        // frame's bit rate would be half as long again.
        { "vbr-without-xing-header.mp3", 2500, false },
        { "half-second.mp3", 500, true },
        { "tone-8khz.wav", 1000, true },
        { "tone-8khz.flac", 1000, true },
        // The system's FLAC decoder crashed on an empty comment.
        { "flac-with-empty-comment.flac", 1000, true },
        { "tone-8khz.ogg", 1000, true },
    };
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    // Three ways to the length: at Open (the header gives it, or another
    // format), scanned while the track plays, and scanned ahead of Open.
    for (const bool preparedAhead : { false, true }) {
        // A player of its own, which has measured nothing before.
        SdlMediaPlayer player;
        int lengthsFound = 0;
        player.OnLengthKnown = [&] {
            ++lengthsFound;
        };
        for (const LengthCase &c : cases) {
            SCOPED_TRACE(std::string(c.file) + (preparedAhead ? ", prepared ahead" : ""));
            player.FileName = QString::fromUtf8(c.file);
            // Mix_Init loads a decoder's library (the decoder list holds it
            // only once a file of its kind has been loaded).
            if (player.FileName.endsWith(u".ogg") && !(Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG))
                continue;
            if (player.FileName.endsWith(u".flac") && !(Mix_Init(MIX_INIT_FLAC) & MIX_INIT_FLAC))
                continue;
            if (preparedAhead) {
                player.prepare(player.FileName);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !player.measuringLength(); }, 20000));
            }
            lengthsFound = 0;
            ASSERT_NO_THROW(player.Open());
            // The MP3 files tagged with their length (the LAME tag of the
            // source-length rows) need no scan.
            const bool scanned = player.FileName.endsWith(u".mp3") && !c.playsTheSourceLength;
            EXPECT_EQ(player.lengthKnown(), preparedAhead || !scanned);
            if (!player.lengthKnown()) {
                EXPECT_EQ(player.Length(), 0);
                player.Play();
                EXPECT_EQ(player.mode(), Mode::Playing);
            }
            const qint32 lengthMs = measuredLength(player);
            EXPECT_EQ(lengthsFound, preparedAhead || !scanned ? 0 : 1);
            if (player.FileName.endsWith(u".mp3")) {
                EXPECT_EQ(lengthMs, decodedMs(player.FileName));
            }
            if (c.playsTheSourceLength) {
                EXPECT_EQ(lengthMs, c.sourceMs);
            } else {
                // The encoder's delay and padding play too, less than two frames.
                EXPECT_GT(lengthMs, c.sourceMs);
                EXPECT_LT(lengthMs, c.sourceMs + 2 * 1152 * 1000 / 44100);
            }
        }
    }
    EXPECT_TRUE(reports.messages().isEmpty()) << reports.messages().join(u'\n').toStdString();
}

// Every way of finding an MP3's length gives what the decoder plays; the
// header alone is trusted only when it speaks for the file as it is.
TEST(Mp3Length, HeaderGivesTheDecodedLengthAndIsTrustedOnlyWhenTheFileAgrees)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto fixtureBytes = [](const char *name) {
        QFile file(audioFixtures + QLatin1Char('/') + QString::fromUtf8(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    };
    const QByteArray vbr = fixtureBytes("vbr-with-xing-header.mp3");
    QByteArray renamedEncoder = vbr;
    const qsizetype lameAt = renamedEncoder.indexOf("LAME");
    ASSERT_GT(lameAt, 0);
    renamedEncoder.replace(lameAt, 4, "ABCD");
    const std::vector<qint64> frames
        = frameOffsets(audioFixtures + QStringLiteral("/vbr-with-xing-header.mp3"));
    ASSERT_GT(frames.size(), 10u);
    // Whole frames only, so that the decoder and the scan see the same stream.
    const QByteArray cutShort = vbr.left(frames[frames.size() - 6]);
    QByteArray withoutFrameCount = vbr;
    const qsizetype xingAt = withoutFrameCount.indexOf("Xing");
    ASSERT_GT(xingAt, 0);
    withoutFrameCount[xingAt + 7] = char(quint8(withoutFrameCount[xingAt + 7]) & ~1);

    QByteArray longerThanReadBlocks;
    const QByteArray noXing = fixtureBytes("vbr-without-xing-header.mp3");
    while (longerThanReadBlocks.size() < 3 * 256 * 1024)
        longerThanReadBlocks += noXing;
    longerThanReadBlocks += fixtureBytes("id3v2-and-id3v1-tags.mp3").right(128);

    const struct
    {
        const char *name;
        QByteArray bytes;
        bool fromHeader;
        // mpg123's scan of a file cut short still takes the LAME tag's
        // padding off its end, which the decoder never reaches: about 25 ms
        // more than what plays. A fault of the scan, not of the header path.
        bool scanOfCutFile = false;
    } cases[] = {
        { "VBR with Xing and LAME tag", vbr, true },
        { "CBR with Info and LAME tag", fixtureBytes("cbr-with-info-header.mp3"), true },
        { "MPEG 2, 22 kHz mono", fixtureBytes("mpeg2-22khz-mono-vbr.mp3"), true },
        { "MPEG 2.5, 8 kHz mono", fixtureBytes("mpeg25-8khz-mono-cbr.mp3"), true },
        { "ID3v2 before and ID3v1 after", fixtureBytes("id3v2-and-id3v1-tags.mp3"), true },
        { "no Xing header", fixtureBytes("vbr-without-xing-header.mp3"), false },
        { "CBR without Info header", fixtureBytes("cbr-without-info-header.mp3"), false },
        { "Xing header without LAME tag", renamedEncoder, false },
        { "Xing header without frame count", withoutFrameCount, false },
        { "cut short by five frames", cutShort, false, true },
        { "another track appended", vbr + vbr, false },
        // The scan reads the file in blocks; a frame and the ID3v1 tag at
        // the end fall across and after block boundaries.
        { "tracks back to back over several read blocks", longerThanReadBlocks, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("track.mp3"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        const Mp3Length length = Mp3Length::measure(path, QStringLiteral("FULL\\track.mp3"));
        EXPECT_EQ(length.fromHeaderOnly(), c.fromHeader);
        EXPECT_EQ(Mp3Length::fromHeader(path).has_value(), c.fromHeader);
        if (!c.scanOfCutFile) {
            EXPECT_EQ(length.milliseconds(), decodedMs(path));
        }
        // Where the header is trusted it agrees with the scan to the sample.
        if (c.fromHeader) {
            EXPECT_EQ(length.samples(), Mp3Length::scan(path, QStringLiteral("track.mp3")).samples());
        }
    }
    EXPECT_FALSE(Mp3Length::fromHeader(dir.filePath(QStringLiteral("missing.mp3"))).has_value());
}

// ---- Open errors -----------------------------------------------------------

TEST(SdlMediaPlayerOpen, RaisesAnErrorNamingTheFileAndTheReason)
{
    struct Case
    {
        const char *file;
        const char *message;
    };
    const Case cases[] = {
        { "FULL\\missing.mp3", "Cannot open file FULL\\missing.mp3" },
        { "empty.mp3", "Cannot play file empty.mp3: it holds no MPEG audio" },
        { "text-named.mp3", "Cannot play file text-named.mp3: it holds no MPEG audio" },
        // Sound samples without a header, in which the MP3 decoder alone
        // would find a few false frames and make a short track of them.
        { "speech-pcm-named.mp3", "Cannot play file speech-pcm-named.mp3: it holds no MPEG audio" },
        { "tone-8khz.wma",
          "Cannot play file tone-8khz.wma: no audio decoder plays files with the extension .wma" },
        { "tone-8khz",
          "Cannot play file tone-8khz: its name has no extension, so no audio decoder is chosen" },
        // SDL_mixer's FLAC decoder failed to open it and lost the memory it
        // had taken (the sanitizer build's leak check ends this test on it).
        { "flac-streaminfo-then-other-data.mp3",
          "Cannot play file flac-streaminfo-then-other-data.mp3: its FLAC metadata block at byte 42 runs "
          "past the end of the file" },
    };
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    SdlMediaPlayer player;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        player.FileName = QString::fromUtf8(c.file);
        EXPECT_EQ(errorOf([&] { player.Open(); }), QString::fromUtf8(c.message));
        EXPECT_EQ(player.mode(), Mode::NotOpen);
        EXPECT_EQ(player.Length(), 0);
    }

    // Damage in the parts of a file that hold no sound, on which the system's
    // decoders read past their buffers or crashed, never reaches them: the
    // sound plays.
    for (const char *file : { "damaged-id3-frame-size.mp3", "flac-with-empty-comment.flac" }) {
        SCOPED_TRACE(file);
        player.FileName = QString::fromUtf8(file);
        EXPECT_NO_THROW(player.Open());
        EXPECT_GT(measuredLength(player), 0);
    }

    // A damaged file of another format carries SDL_mixer's own reason.
    player.FileName = QStringLiteral("text-named.wav");
    const QString message = errorOf([&] { player.Open(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot play file text-named.wav: ")))
        << message.toStdString();
    EXPECT_GT(message.size(), QStringLiteral("Cannot play file text-named.wav: ").size());
}

TEST(SdlMediaPlayerOpen, FindsTheFileAndItsDecoderWhateverTheLetterCase)
{
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    SdlMediaPlayer player;
    player.FileName = QStringLiteral("HALF-SECOND.MP3");
    ASSERT_NO_THROW(player.Open());
    EXPECT_EQ(player.Length(), 500);
}

TEST(SdlMediaPlayerOpen, ClosesThePreviousTrackEvenWhenItFails)
{
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    SdlMediaPlayer player;
    player.FileName = QStringLiteral("cbr-with-info-header.mp3");
    player.Open();
    player.Play();
    ASSERT_EQ(Mix_PlayingMusic(), 1);

    player.FileName = QStringLiteral("half-second.mp3");
    player.Open();
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(player.mode(), Mode::Stopped);
    EXPECT_EQ(player.Length(), 500);

    player.Play();
    ASSERT_EQ(Mix_PlayingMusic(), 1);
    player.FileName = QStringLiteral("FULL\\missing.mp3");
    EXPECT_THROW(player.Open(), Error);
    EXPECT_EQ(Mix_PlayingMusic(), 0);
    EXPECT_EQ(player.mode(), Mode::NotOpen);
    EXPECT_EQ(errorOf([&] { player.Pause(); }), MediaPlayer::notOpenMessage());
}

// ---- The contract, on every implementation ---------------------------------

namespace {

// A player with two tracks and a way to let time pass for it.
struct PlayerUnderTest
{
    virtual ~PlayerUnderTest() = default;
    virtual MediaPlayer &player() = 0;
    // Lets about `ms` pass; returns the time that really passed.
    virtual qint64 wait(qint64 ms) = 0;
    // How far the position may be from the time played.
    virtual qint64 toleranceMs() const = 0;
    QString shortTrack;
    qint32 shortLengthMs = 0;
    QString longTrack;
    qint32 longLengthMs = 0;
};

struct FakeUnderTest : PlayerUnderTest
{
    FakeUnderTest()
    {
        shortTrack = QStringLiteral("FULL\\01.mp3");
        shortLengthMs = 500;
        longTrack = QStringLiteral("FULL\\02.mp3");
        longLengthMs = 2000;
        m_fake.setLength(shortTrack, shortLengthMs);
        m_fake.setLength(longTrack, longLengthMs);
    }
    MediaPlayer &player() override { return m_fake; }
    qint64 wait(qint64 ms) override
    {
        m_nowMs += ms;
        return ms;
    }
    qint64 toleranceMs() const override { return 0; }

    qint64 m_nowMs = 1000;
    FakeMediaPlayer m_fake { [this] {
        return m_nowMs;
    } };
};

struct SdlUnderTest : PlayerUnderTest
{
    // `driver` empty: the test run's driver (dummy), which opens as a device.
    explicit SdlUnderTest(QByteArray driver) : m_silent(!driver.isEmpty()), m_sdl(std::move(driver))
    {
        shortTrack = QStringLiteral("half-second.mp3");
        shortLengthMs = 500;
        longTrack = QStringLiteral("cbr-with-info-header.mp3");
        longLengthMs = 2000;
    }
    ~SdlUnderTest() override
    {
        // Every case opens a file, so the device has been tried.
        EXPECT_EQ(m_sdl.hasAudioDevice(), !m_silent);
        EXPECT_EQ(m_reports.messages().size(), m_silent ? 1 : 0)
            << m_reports.messages().join(u'\n').toStdString();
    }
    MediaPlayer &player() override { return m_sdl; }
    qint64 wait(qint64 ms) override
    {
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(int(ms));
        return timer.elapsed();
    }
    // The device takes the sound in buffers of about 23 ms, and the test's own
    // waits are only as punctual as the machine.
    qint64 toleranceMs() const override { return 80; }

    bool m_silent;
    CurrentFolder m_folder { audioFixtures };
    RecordedReports m_reports;
    SdlMediaPlayer m_sdl;
};

struct ContractCase
{
    const char *name;
    std::function<std::unique_ptr<PlayerUnderTest>()> make;
};

void PrintTo(const ContractCase &c, std::ostream *out)
{
    *out << c.name;
}

class MediaPlayerContract : public ::testing::TestWithParam<ContractCase>
{
};

} // namespace

TEST_P(MediaPlayerContract, NothingOpenPlayDoesNothingAndPauseRaises)
{
    const auto under = GetParam().make();
    MediaPlayer &player = under->player();
    EXPECT_EQ(player.mode(), Mode::NotOpen);
    EXPECT_EQ(player.Length(), 0);
    player.Play();
    EXPECT_EQ(player.mode(), Mode::NotOpen);
    EXPECT_EQ(errorOf([&] { player.Pause(); }), MediaPlayer::notOpenMessage());
    EXPECT_EQ(player.positionMs(), 0);

    // The refused Pause leaves the player as usable as before.
    player.FileName = under->shortTrack;
    player.Open();
    EXPECT_EQ(player.mode(), Mode::Stopped);
}

TEST_P(MediaPlayerContract, PauseFreezesThePositionAndASecondPauseResumes)
{
    const auto under = GetParam().make();
    MediaPlayer &player = under->player();
    const qint64 tolerance = under->toleranceMs();
    player.FileName = under->longTrack;
    player.Open();
    EXPECT_EQ(player.mode(), Mode::Stopped);
    EXPECT_EQ(player.positionMs(), 0);
    EXPECT_EQ(player.Length(), under->longLengthMs);

    // Pause before Play does nothing.
    player.Pause();
    EXPECT_EQ(player.mode(), Mode::Stopped);

    player.Play();
    EXPECT_EQ(player.mode(), Mode::Playing);
    qint64 played = under->wait(300);
    EXPECT_NEAR(player.positionMs(), played, tolerance);

    player.Pause();
    EXPECT_EQ(player.mode(), Mode::Paused);
    under->wait(60); // the buffer in the device plays out
    const qint64 pausedAt = player.positionMs();
    EXPECT_NEAR(pausedAt, played, tolerance);
    under->wait(300);
    EXPECT_EQ(player.positionMs(), pausedAt);

    player.Pause();
    EXPECT_EQ(player.mode(), Mode::Playing);
    played = pausedAt + under->wait(200);
    EXPECT_NEAR(player.positionMs(), played, tolerance);

    // Play while playing changes nothing; Play after Pause resumes.
    player.Play();
    EXPECT_EQ(player.mode(), Mode::Playing);
    player.Pause();
    under->wait(60);
    const qint64 secondPause = player.positionMs();
    player.Play();
    EXPECT_EQ(player.mode(), Mode::Playing);
    played = secondPause + under->wait(100);
    EXPECT_NEAR(player.positionMs(), played, tolerance);
}

TEST_P(MediaPlayerContract, ATrackAtItsEndIsStoppedAndPlayStartsItAgain)
{
    const auto under = GetParam().make();
    MediaPlayer &player = under->player();
    player.FileName = under->shortTrack;
    player.Open();
    player.Play();
    const qint64 played = under->wait(under->shortLengthMs - 150);
    EXPECT_EQ(player.mode(), Mode::Playing) << "after " << played << " ms";
    under->wait(150 + under->toleranceMs() * 3);
    ASSERT_EQ(player.mode(), Mode::Stopped);
    EXPECT_EQ(player.positionMs(), under->shortLengthMs);

    // At the end Pause does nothing, and Play rewinds.
    player.Pause();
    EXPECT_EQ(player.mode(), Mode::Stopped);
    player.Play();
    EXPECT_EQ(player.mode(), Mode::Playing);
    const qint64 again = under->wait(100);
    EXPECT_NEAR(player.positionMs(), again, under->toleranceMs());
    under->wait(under->shortLengthMs + under->toleranceMs() * 3);
    EXPECT_EQ(player.mode(), Mode::Stopped);
}

TEST_P(MediaPlayerContract, OpenStopsTheTrackBeforeAndAFailedOpenLeavesNoneOpen)
{
    const auto under = GetParam().make();
    MediaPlayer &player = under->player();
    player.FileName = under->longTrack;
    player.Open();
    player.Play();
    under->wait(100);

    player.FileName = under->shortTrack;
    player.Open();
    EXPECT_EQ(player.mode(), Mode::Stopped);
    EXPECT_EQ(player.positionMs(), 0);
    EXPECT_EQ(player.Length(), under->shortLengthMs);

    player.Play();
    player.FileName = QStringLiteral("FULL\\99.mp3");
    EXPECT_EQ(errorOf([&] { player.Open(); }), QStringLiteral("Cannot open file FULL\\99.mp3"));
    EXPECT_EQ(player.mode(), Mode::NotOpen);
    EXPECT_EQ(player.Length(), 0);
    EXPECT_EQ(errorOf([&] { player.Pause(); }), MediaPlayer::notOpenMessage());
}

INSTANTIATE_TEST_SUITE_P(
    Players, MediaPlayerContract,
    ::testing::Values(ContractCase { "Fake",
                                     [] {
                                         return std::unique_ptr<PlayerUnderTest>(new FakeUnderTest);
                                     } },
                      ContractCase { "SdlOnDevice",
                                     [] {
                                         return std::unique_ptr<PlayerUnderTest>(new SdlUnderTest({}));
                                     } },
                      ContractCase { "SdlInSilence",
                                     [] {
                                         return std::unique_ptr<PlayerUnderTest>(
                                             new SdlUnderTest(QByteArrayLiteral("no-such-driver")));
                                     } }),
    [](const ::testing::TestParamInfo<ContractCase> &row) { return std::string(row.param.name); });

// ---- No audio device ---------------------------------------------------------

TEST(SdlMediaPlayerWithoutDevice, SaysSoOnceAndPlaysInSilenceWithTheSameChecks)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    struct Case
    {
        const char *name;
        QByteArray driver;
        // Words of SDL's reason that the report must carry.
        QString reason;
    };
    const Case cases[] = {
        { "an audio driver that does not exist", QByteArrayLiteral("no-such-driver"),
          QStringLiteral("no-such-driver") },
        // The disk driver writes the sound to a file, and opening fails
        // when that file cannot be created.
        { "a device that cannot be opened", QByteArrayLiteral("disk"), QString() },
    };
    const ScopedEnvironment diskFile(
        "SDL_DISKAUDIOFILE", QFile::encodeName(temp.filePath(QStringLiteral("no/such/folder/out.raw"))));
    const CurrentFolder folder(audioFixtures);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const RecordedReports reports;
        // The report goes to the log (and so to the kiosk's status) as well
        // as to the box.
        QStringList logged;
        ErrorReport::setLog([&logged](const QString &line) { logged.append(line); });
        const auto restoreLog = qScopeGuard([] { ErrorReport::setLog(nullptr); });
        SdlMediaPlayer player(c.driver);
        EXPECT_TRUE(reports.messages().isEmpty()) << "nothing is opened before the first Open";

        player.FileName = QStringLiteral("vbr-without-xing-header.mp3");
        ASSERT_NO_THROW(player.Open());
        EXPECT_FALSE(player.hasAudioDevice());
        ASSERT_EQ(reports.messages().size(), 1);
        const QString report = reports.messages().constFirst();
        EXPECT_TRUE(report.startsWith(QStringLiteral("No audio device could be opened (")))
            << report.toStdString();
        EXPECT_TRUE(report.endsWith(QStringLiteral("). The tour plays in silence."))) << report.toStdString();
        EXPECT_TRUE(report.contains(c.reason)) << report.toStdString();
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.constFirst().endsWith(report)) << logged.constFirst().toStdString();
        EXPECT_EQ(measuredLength(player), decodedMs(player.FileName));

        // Files are still checked by their decoders, and no second report comes.
        player.FileName = QStringLiteral("speech-pcm-named.mp3");
        EXPECT_EQ(errorOf([&] { player.Open(); }),
                  QStringLiteral("Cannot play file speech-pcm-named.mp3: it holds no MPEG audio"));
        player.FileName = QStringLiteral("wav-data-named.mp3");
        ASSERT_NO_THROW(player.Open());
        EXPECT_EQ(player.Length(), 1000);
        player.FileName = QStringLiteral("text-named.wav");
        EXPECT_TRUE(
            errorOf([&] { player.Open(); }).startsWith(QStringLiteral("Cannot play file text-named.wav: ")));
        player.FileName = QStringLiteral("tone-8khz.wav");
        ASSERT_NO_THROW(player.Open());
        EXPECT_EQ(player.Length(), 1000);
        EXPECT_EQ(reports.messages().size(), 1);

        // Nothing reaches SDL_mixer's music channel.
        player.Play();
        EXPECT_EQ(Mix_PlayingMusic(), 0);
        EXPECT_EQ(player.mode(), Mode::Playing);
    }
}

// ---- Sound on a device -------------------------------------------------------

TEST(SdlMediaPlayerOnDevice, HandsTheWholeTrackToTheDeviceOnce)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString output = temp.filePath(QStringLiteral("out.raw"));
    const ScopedEnvironment diskFile("SDL_DISKAUDIOFILE", QFile::encodeName(output));
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    {
        SdlMediaPlayer player(QByteArrayLiteral("disk"));
        player.FileName = QStringLiteral("half-second.mp3");
        player.Open();
        ASSERT_TRUE(player.hasAudioDevice());
        player.Play();
        ASSERT_TRUE(playsToTheEnd(player, 3000));
    }
    ASSERT_TRUE(reports.messages().isEmpty()) << reports.messages().join(u'\n').toStdString();

    // 44.1 kHz, 16-bit stereo: the sound lies between the silence before Play
    // and the silence after the end; its span is the track's length.
    QFile file(output);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto *samples = reinterpret_cast<const qint16 *>(bytes.constData());
    const qint64 frames = bytes.size() / 4;
    qint64 first = -1;
    qint64 last = -1;
    for (qint64 i = 0; i < frames; ++i) {
        if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    ASSERT_GE(first, 0) << "no sound reached the device";
    // Decoded gaplessly: the encoder's delay and padding would add 25 ms or more.
    const qint64 spanMs = (last - first + 1) * 1000 / 44100;
    EXPECT_NEAR(spanMs, 500, 5);
}

// ---- A device that goes away --------------------------------------------------

namespace {

// The far end of a FIFO that SDL's disk driver writes the sound to: it takes
// `bytes` of it and closes, as a sound server that ends. The FIFO holds no
// more than a page meanwhile, so that little is lost on the way.
class VanishingDevice
{
public:
    VanishingDevice(const QString &fifo, qint64 bytes)
        : m_thread([this, path = QFile::encodeName(fifo), bytes] {
            const int fd = ::open(path.constData(), O_RDONLY);
            if (fd < 0)
                return;
            bool small = false;
            char buffer[4096];
            while (m_taken.size() < bytes) {
                small = small || fcntl(fd, F_SETPIPE_SZ, 4096) >= 0;
                const ssize_t read
                    = ::read(fd, buffer, size_t(std::min<qint64>(4096, bytes - m_taken.size())));
                if (read <= 0)
                    break;
                m_taken.append(buffer, qsizetype(read));
            }
            ::close(fd);
        })
    {
        // The writer's next write fails, where SIGPIPE would end the test.
        m_previousSigpipe = std::signal(SIGPIPE, SIG_IGN);
    }
    ~VanishingDevice()
    {
        if (m_thread.joinable())
            m_thread.join();
        std::signal(SIGPIPE, m_previousSigpipe);
    }
    // What the device took, once it has gone.
    const QByteArray &taken()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_taken;
    }

private:
    QByteArray m_taken;
    std::thread m_thread;
    void (*m_previousSigpipe)(int) = nullptr;
};

// Milliseconds from the first sound in 44.1 kHz 16-bit stereo output to its
// last sound (`toEnd`: to the end of the output, which was cut off there).
qint64 soundMs(const QByteArray &output, bool toEnd)
{
    const auto *samples = reinterpret_cast<const qint16 *>(output.constData());
    const qint64 frames = output.size() / 4;
    qint64 first = -1;
    qint64 last = -1;
    for (qint64 i = 0; i < frames; ++i) {
        if (samples[2 * i] != 0 || samples[2 * i + 1] != 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0)
        return 0;
    return ((toEnd ? frames : last + 1) - first) * 1000 / 44100;
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(SdlMediaPlayerLosingItsDevice, ReportsOnceHoldsTheTrackAndPlaysOnFromThereOnceADeviceOpens)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString fifo = temp.filePath(QStringLiteral("device.fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ScopedEnvironment diskFile("SDL_DISKAUDIOFILE", QFile::encodeName(fifo));
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    QStringList logLines;
    ErrorReport::setLog([&logLines](const QString &line) { logLines << line; });
    // Half a second of output, the silence before Play included.
    VanishingDevice device(fifo, 44100 * 4 / 2);
    auto owned = std::make_unique<SdlMediaPlayer>(QByteArrayLiteral("disk"));
    SdlMediaPlayer &player = *owned;
    player.FileName = QStringLiteral("cbr-with-info-header.mp3");
    player.Open();
    ASSERT_TRUE(player.hasAudioDevice());
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.checkOutput(); }, 10000));
    // From now on the driver finds no device: its file cannot be made.
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(temp.filePath(QStringLiteral("no/such/folder/out.raw"))));

    // Held where the sound stopped: what the device took, and the little on
    // its way when it went.
    const qint64 heldMs = player.positionMs();
    const qint64 heardMs = soundMs(device.taken(), true);
    EXPECT_GT(heardMs, 100);
    EXPECT_GE(heldMs, heardMs - 5);
    EXPECT_LE(heldMs, heardMs + 100);
    EXPECT_FALSE(player.hasAudioDevice());
    QTest::qWait(100);
    EXPECT_EQ(player.mode(), Mode::Playing);
    EXPECT_EQ(player.positionMs(), heldMs);
    ASSERT_EQ(reports.messages().size(), 1) << reports.messages().join(u'\n').toStdString();
    EXPECT_EQ(
        reports.messages().constFirst(),
        QStringLiteral("The audio device was lost (disk). The tour waits where its sound stopped until a "
                       "device can be opened again."));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.constFirst().endsWith(reports.messages().constFirst()))
        << logLines.constFirst().toStdString();

    // Tried again while there is none: still held, not reported again.
    EXPECT_TRUE(player.checkOutput());
    player.Pause();
    EXPECT_EQ(player.mode(), Mode::Paused);
    player.Play();
    EXPECT_TRUE(player.checkOutput());
    QTest::qWait(100);
    EXPECT_EQ(player.mode(), Mode::Playing);
    EXPECT_EQ(player.positionMs(), heldMs);
    EXPECT_EQ(reports.messages().size(), 1);

    // A device again: the rest of the track from where it was held.
    const QString output = temp.filePath(QStringLiteral("out.raw"));
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output));
    EXPECT_FALSE(player.checkOutput());
    EXPECT_TRUE(player.hasAudioDevice());
    EXPECT_GE(player.positionMs(), heldMs);
    ASSERT_TRUE(playsToTheEnd(player, 5000));
    EXPECT_EQ(player.positionMs(), 2000);
    // Closing the device writes out the last of the sound.
    owned.reset();
    EXPECT_NEAR(heldMs + soundMs(contentOf(output), false), 2000, 30);
    EXPECT_EQ(reports.messages().size(), 1);
    EXPECT_EQ(logLines.size(), 1);
    ErrorReport::setLog(nullptr);
}

TEST(SdlMediaPlayerLosingItsDevice, ATrackOpenedOrPausedMeanwhileWaitsForTheDevice)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString fifo = temp.filePath(QStringLiteral("device.fifo"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ScopedEnvironment diskFile("SDL_DISKAUDIOFILE", QFile::encodeName(fifo));
    const CurrentFolder folder(audioFixtures);
    const RecordedReports reports;
    VanishingDevice device(fifo, 44100 * 4 / 4);
    auto owned = std::make_unique<SdlMediaPlayer>(QByteArrayLiteral("disk"));
    SdlMediaPlayer &player = *owned;
    player.FileName = QStringLiteral("half-second.mp3");
    player.Open();
    player.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return player.checkOutput(); }, 10000));
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(temp.filePath(QStringLiteral("no/such/folder/out.raw"))));

    // Opened without a device, on a decoder alone: checked and measured, and
    // held at its start.
    player.FileName = QStringLiteral("text-named.wav");
    EXPECT_TRUE(
        errorOf([&] { player.Open(); }).startsWith(QStringLiteral("Cannot play file text-named.wav: ")));
    player.FileName = QStringLiteral("tone-8khz.wav");
    ASSERT_NO_THROW(player.Open());
    EXPECT_EQ(player.Length(), 1000);
    player.FileName = QStringLiteral("cbr-with-info-header.mp3");
    ASSERT_NO_THROW(player.Open());
    EXPECT_EQ(player.Length(), 2000);
    EXPECT_EQ(player.mode(), Mode::Stopped);
    EXPECT_TRUE(player.checkOutput());
    player.Play();
    QTest::qWait(100);
    EXPECT_EQ(player.mode(), Mode::Playing);
    EXPECT_EQ(player.positionMs(), 0);
    player.Pause();

    // Paused when the device comes back: it stays paused, at its start.
    const QString output = temp.filePath(QStringLiteral("out.raw"));
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(output));
    EXPECT_FALSE(player.checkOutput());
    QTest::qWait(100);
    EXPECT_EQ(player.mode(), Mode::Paused);
    EXPECT_EQ(player.positionMs(), 0);
    EXPECT_EQ(Mix_PausedMusic(), 1);
    player.Play();
    ASSERT_TRUE(playsToTheEnd(player, 4000));
    owned.reset();
    EXPECT_NEAR(soundMs(contentOf(output), false), 2000, 5);
    EXPECT_EQ(reports.messages().size(), 1) << reports.messages().join(u'\n').toStdString();
}

// ---- The test double's own promises ------------------------------------------

TEST(FakeMediaPlayer, LogsEveryCallAndRaisesTheScriptedFailure)
{
    qint64 now = 0;
    FakeMediaPlayer fake([&] { return now; });
    fake.setLength(QStringLiteral("FULL\\01.mp3"), 1000);
    fake.setOpenFailure(QStringLiteral("FULL\\02.mp3"), QStringLiteral("Device is busy"));

    fake.FileName = QStringLiteral("FULL\\01.mp3");
    fake.Open();
    fake.Play();
    EXPECT_EQ(fake.openFile(), QStringLiteral("FULL\\01.mp3"));
    fake.FileName = QStringLiteral("FULL\\02.mp3");
    EXPECT_EQ(errorOf([&] { fake.Open(); }), QStringLiteral("Device is busy"));
    EXPECT_TRUE(fake.openFile().isEmpty());
    EXPECT_THROW(fake.Pause(), Error);
    EXPECT_EQ(fake.calls(),
              QStringList({ QStringLiteral("Open FULL\\01.mp3"), QStringLiteral("Play"),
                            QStringLiteral("Open FULL\\02.mp3"), QStringLiteral("Pause") }));
}

TEST(FakeMediaPlayer, RunsOnlyOnTheInjectedClock)
{
    qint64 now = 50000;
    FakeMediaPlayer fake([&] { return now; });
    fake.setLength(QStringLiteral("FULL\\01.mp3"), 600000);
    fake.FileName = QStringLiteral("FULL\\01.mp3");
    fake.Open();
    fake.Play();
    now += 300000;
    EXPECT_EQ(fake.positionMs(), 300000);
    fake.Pause();
    now += 1000000;
    fake.Play();
    now += 299999;
    EXPECT_EQ(fake.positionMs(), 599999);
    EXPECT_EQ(fake.mode(), Mode::Playing);
    now += 1;
    EXPECT_EQ(fake.mode(), Mode::Stopped);
    EXPECT_EQ(fake.positionMs(), 600000);
}
