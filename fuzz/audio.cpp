// Feeds arbitrary bytes to the player as a stop's track named ".mp3": the
// content check that chooses the decoder, the MP3 length (header or frame
// scan) and SDL_mixer's opening of the chosen decoder, on SDL's dummy audio
// driver. Open may only raise Error; a length must never be negative, and
// content that is not MPEG audio must never be measured as MP3.
#include "fuzz/FuzzTourFolder.h"
#include "platform/AudioContent.h"
#include "platform/Error.h"
#include "platform/Mp3Length.h"
#include "platform/SdlMediaPlayer.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

// SDL_mixer's decoders lose memory on some damaged files (a FLAC stream cut
// inside its metadata, found by this fuzzer); all of it is allocated through
// SDL's allocator, whose frames are all the leak checker sees of the system
// libraries. Our own allocations stay checked, and the media player tests
// under the sanitizer check that every opened track is freed.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libSDL2-2.0.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // One player for the process: SDL_mixer plays one track per process.
    static SdlMediaPlayer *player = new SdlMediaPlayer(QByteArrayLiteral("dummy"));
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const AudioContent::Kind kind = AudioContent::sniff(bytes, qint64(size));

    FuzzTourFolder &folder = FuzzTourFolder::instance();
    folder.enter(QStringLiteral("track.mp3"), data, size);
    player->FileName = QStringLiteral("track.mp3");
    bool opened = false;
    try {
        player->Open();
        opened = true;
    } catch (const Error &) { }
    if (opened && player->Length() < 0)
        std::abort();
    // Only MPEG content is measured as MP3; the sniff of the bytes in memory
    // and of the file agree.
    const std::optional<AudioContent::Kind> onDisk = AudioContent::sniffFile(QStringLiteral("track.mp3"));
    if (!onDisk || *onDisk != kind)
        std::abort();
    if (kind == AudioContent::Kind::Mpeg) {
        try {
            const Mp3Length length
                = Mp3Length::measure(QStringLiteral("track.mp3"), QStringLiteral("track.mp3"));
            if (length.milliseconds() < 0)
                std::abort();
        } catch (const Error &) { }
    }
    folder.leave();
    return 0;
}
