// Feeds arbitrary bytes to the catalogue reader as config.txt. The reader may
// only ever raise Error: no crash, no hang, no unbounded allocation. A catalogue
// that reads is also rendered as the tour report, which walks every record.
#include "catalogue/Catalogue.h"
#include "catalogue/TourReport.h"
#include "fuzz/FuzzTourFolder.h"
#include "platform/errors/Error.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzTourFolder &folder = FuzzTourFolder::instance();
    folder.enter(QStringLiteral("config.txt"), data, size);
    ResetCatalogue();
    try {
        LoadCatalogue(stops);
        TourReport::text();
        TourReport::json();
    } catch (const Error &) { }
    folder.leave();
    return 0;
}
