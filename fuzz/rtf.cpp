// Feeds arbitrary bytes to the RTF reader and lays the result out as the stop
// text view would. Neither may crash, hang or grow without bound, whatever the
// nesting, the numbers, the tables or the binary runs of the input.
#include "platform/text/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// Fontconfig keeps what it matched for the toolkit's font fallbacks until the
// process ends, which the leak checker would take for a leak of the input that
// first needed a font; the reader's own allocations stay checked.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Fonts, and so the layout, need a GUI application; no display is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication *app = new QGuiApplication(*argc, *argv);
    (void)app;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray rtf = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    RtfReader::read(rtf, &doc);
    if (doc.characterCount() > rtf.size() + 1)
        std::abort(); // at most one character or paragraph per byte
    doc.setTextWidth(431);
    doc.documentLayout()->documentSize();
    return 0;
}
