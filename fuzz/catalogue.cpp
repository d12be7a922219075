// Feeds arbitrary bytes to the catalogue reader as config.txt. The reader may
// only ever raise Error: no crash, no hang, no unbounded allocation. A catalogue
// that reads is also rendered as the tour report, which walks every record.
#include "catalogue/Catalogue.h"
#include "catalogue/TourReport.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// The catalogue is read from the current folder, so each input is read inside
// a folder of its own; the fuzzer's folder is restored afterwards, because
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

    QFile file(folders->tour.filePath(QStringLiteral("config.txt")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    if (!QDir::setCurrent(folders->tour.path()))
        std::abort();
    ResetCatalogue();
    try {
        LoadCatalogue(stops);
        TourReport::text();
        TourReport::json();
    } catch (const Error &) { }
    QDir::setCurrent(folders->fuzzer);
    return 0;
}
