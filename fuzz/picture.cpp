// Feeds arbitrary bytes to the picture loader as a content picture: a file
// starting with "B" is named .bmp, one starting with a zero byte .ico (the
// icon header), anything else .jpg. Each is loaded in full, scaled for a small
// view, and through the decode-once routine of ShowPicture. The loader may only
// ever raise Error: no crash, no leak on any of libjpeg's exits, no hang, no
// allocation past its bound.
#include "platform/Error.h"
#include "platform/PictureLoader.h"
#include "ui/PictureViews.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Names are resolved in the current folder, so each input is read inside a
// folder of its own; the fuzzer's folder is restored afterwards, because
// libFuzzer reads its corpus and writes crash files by relative names.
struct Folders
{
    QString fuzzer = QDir::currentPath();
    QTemporaryDir tour;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Folders *folders = [] {
        auto *made = new Folders;
        if (!made->tour.isValid())
            std::abort();
        return made;
    }();

    QString name = QStringLiteral("input.jpg");
    if (size > 0 && data[0] == 'B')
        name = QStringLiteral("input.bmp");
    else if (size > 0 && data[0] == 0)
        name = QStringLiteral("input.ico");

    QFile file(folders->tour.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    if (!QDir::setCurrent(folders->tour.path()))
        std::abort();
    try {
        PictureLoader::load(name);
    } catch (const Error &) { }
    try {
        const Picture scaled = PictureLoader::load(name, [](QSize) { return QSize(24, 18); });
        if (scaled.image.isNull())
            std::abort();
        PictureViews::load(name, QSize(50, 40), QSize(100, 80));
    } catch (const Error &) { }
    QDir::setCurrent(folders->fuzzer);
    return 0;
}
