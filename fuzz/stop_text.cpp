// Feeds arbitrary bytes to the stop text view as TEXT\01.txt: the choice of
// rich or plain text, the decoding (byte-order marks, UTF-8, Windows-1251),
// the reading and layout in steps, the display-line count and the one-line
// scroll. Nothing may crash or hang; the count of a text laid out at once or
// in steps is the count of what the view holds, and a scroll never goes back.
#include "fuzz/FuzzTourFolder.h"
#include "platform/errors/Error.h"
#include "ui/controls/RichTextView.h"

#include <QApplication>
#include <QScrollBar>

#include <cstdint>
#include <cstdlib>

// Fontconfig keeps what it matched for the toolkit's font fallbacks until the
// process ends, which the leak checker would take for a leak of the input that
// first needed a font; the view's own allocations stay checked.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication *app = new QApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The main window's text view at 1024 x 768.
    static RichTextView *view = [] {
        auto *made = new RichTextView;
        QFont font = made->font();
        font.setPixelSize(16);
        made->setFont(font);
        made->resize(447, 427);
        return made;
    }();
    FuzzTourFolder &folder = FuzzTourFolder::instance();
    folder.enter(QStringLiteral("01.txt"), data, size);
    qint32 lines = -1;
    try {
        lines = view->loadFromFile(QStringLiteral("01.txt"));
    } catch (const Error &) {
        std::abort(); // the file is there and readable
    }
    if (lines < 0) {
        if (!view->isLoading() || qint64(size) <= RichTextView::synchronousBytes)
            std::abort();
        view->finishLoading();
    }
    const qint32 counted = view->displayLineCount();
    if (counted < 0 || (lines >= 0 && lines != counted))
        std::abort();
    if ((qint64(size) > RichTextView::maxTextBytes) == view->cutMessage().isEmpty())
        std::abort();
    QScrollBar *bar = view->verticalScrollBar();
    for (int i = 0; i < 3; ++i) {
        const int before = bar->value();
        view->scrollLineDown();
        if (bar->value() < before)
            std::abort();
    }
    folder.leave();
    return 0;
}
