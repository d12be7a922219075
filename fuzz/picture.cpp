// Feeds arbitrary bytes to the picture loader as a content picture: a file
// starting with "B" is named .bmp, one starting with a zero byte .ico (the
// icon header), anything else .jpg. Each is loaded in full, scaled for a small
// view, and through the decode-once routine of ShowPicture. The loader may only
// ever raise Error: no crash, no leak on any of libjpeg's exits, no hang, no
// allocation past its bound.
#include "fuzz/FuzzTourFolder.h"
#include "platform/errors/Error.h"
#include "platform/pictures/PictureLoader.h"
#include "ui/prepare/PictureViews.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzTourFolder &folder = FuzzTourFolder::instance();
    QString name = QStringLiteral("input.jpg");
    if (size > 0 && data[0] == 'B')
        name = QStringLiteral("input.bmp");
    else if (size > 0 && data[0] == 0)
        name = QStringLiteral("input.ico");

    folder.enter(name, data, size);
    try {
        PictureLoader::load(name);
    } catch (const Error &) { }
    try {
        const Picture scaled = PictureLoader::load(name, [](QSize) { return QSize(24, 18); });
        if (scaled.image.isNull())
            std::abort();
        PictureViews::load(name, QSize(50, 40), QSize(100, 80));
    } catch (const Error &) { }
    folder.leave();
    return 0;
}
