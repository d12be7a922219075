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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir *folder = [] {
        auto *dir = new QTemporaryDir;
        if (!dir->isValid() || !QDir::setCurrent(dir->path()))
            std::abort();
        return dir;
    }();
    (void)folder;

    QFile file(QStringLiteral("config.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    ResetCatalogue();
    try {
        LoadCatalogue(stops);
        TourReport::text();
        TourReport::json();
    } catch (const Error &) { }
    return 0;
}
