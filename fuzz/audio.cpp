// Feeds arbitrary bytes to the player as a stop's track named ".mp3": the
// content check that chooses the decoder, the MP3 length (header or frame
// scan, the scan on the player's worker, asked for ahead or after Open as the
// stop controller does) and SDL_mixer's opening of the chosen decoder, on
// SDL's dummy audio driver. Open may only raise Error; content that is not
// MPEG audio must never be measured as MP3; once the player knows the length
// it is never negative, and for MPEG content it is the one Mp3Length
// measures, or the scan's error was reported where Mp3Length raises one.
#include "fuzz/FuzzTourFolder.h"
#include "platform/audio/AudioContent.h"
#include "platform/audio/Mp3Length.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

// SDL_mixer's decoders lose memory on some damaged files (a FLAC stream cut
// inside its metadata, found by this fuzzer); all of it is allocated through
// SDL's allocator, whose frames are all the leak checker sees of the system
// libraries. Our own allocations stay checked, and the media player tests
// under the sanitizer check that every opened track is freed.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}

namespace {

// The player reports a scan's error itself, once the track already plays.
class CountedReport : public ErrorReport
{
public:
    void show(const QString &) override { ++count; }
    int count = 0;
};

CountedReport &report()
{
    static CountedReport *counted = new CountedReport;
    return *counted;
}

// Runs the event loop until the player knows the length and no scan is left
// running, so that nothing of one input reaches into the next.
void waitForTheLength(const SdlMediaPlayer &player)
{
    QElapsedTimer waited;
    waited.start();
    while (!player.lengthKnown() || player.measuringLength()) {
        if (waited.elapsed() > 5000) {
            std::fprintf(stderr, "the track's length never came\n");
            std::abort();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The lengths measured on the worker come back through the event loop.
    static int argc = 1;
    static char name[] = "fuzz-audio";
    static char *argv[] = { name, nullptr };
    new QCoreApplication(argc, argv);
    ErrorReport::setCurrent(&report());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One player for the process: SDL_mixer plays one track per process.
    static SdlMediaPlayer *player = new SdlMediaPlayer(QByteArrayLiteral("dummy"));
    // A name of its own for each input: the lengths measured before are kept
    // for a file as it was (name, size and modification time), and inputs of
    // one size come within the same millisecond.
    static quint64 inputs = 0;
    const QString name = QStringLiteral("track-%1.mp3").arg(inputs++);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const AudioContent::Kind kind = AudioContent::sniff(bytes, qint64(size));

    FuzzTourFolder &folder = FuzzTourFolder::instance();
    folder.enter(name, data, size);
    // Every other input is named ahead, as the next stop's track is.
    if (size % 2 == 1)
        player->prepare(name);
    player->FileName = name;
    const int reportsBefore = report().count;
    bool opened = false;
    try {
        player->Open();
        opened = true;
    } catch (const Error &) { }
    waitForTheLength(*player);
    const bool scanFailed = report().count != reportsBefore;
    if (opened && player->Length() < 0)
        std::abort();
    // Only MPEG content is measured as MP3; the sniff of the bytes in memory
    // and of the file agree.
    const std::optional<AudioContent::Kind> onDisk = AudioContent::sniffFile(name);
    if (!onDisk || *onDisk != kind)
        std::abort();
    if (kind == AudioContent::Kind::Mpeg) {
        std::optional<Mp3Length> length;
        try {
            length = Mp3Length::measure(name, name);
            if (length->milliseconds() < 0)
                std::abort();
        } catch (const Error &) { }
        if (opened
            && (scanFailed ? length.has_value() : !length || player->Length() != length->milliseconds())) {
            std::fprintf(stderr, "the player's length %d ms%s, Mp3Length's %d ms%s\n", player->Length(),
                         scanFailed ? " (its scan failed)" : "", length ? length->milliseconds() : 0,
                         length ? "" : " (it raised)");
            std::abort();
        }
    }
    QFile::remove(name);
    folder.leave();
    return 0;
}
