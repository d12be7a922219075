// The tour catalogue: config.txt read once at start-up into the stop records
// and the catalogue globals, which everything else only reads afterwards.
#pragma once

#include "platform/errors/Error.h"
#include "platform/text/StringList.h"

#include <QString>
#include <QStringList>

#include <vector>

// One stop of the tour; record i is stop number i + 1 and row i of the stop list.
struct ekskursija
{
    QString name;
    qint32 x = 0;
    qint32 y = 0;
    QStringList slideFiles;
    QStringList slideTimes;
    QStringList slideCaptions;
    // False when the catalogue held no section for this stop: it has no hotspot
    // and cannot be started.
    bool sectionRead = false;
};

// Catalogue globals, set by LoadCatalogue and only read afterwards.
extern QString tourTitle;
extern qint32 tourSize;
extern qint32 stopCount;
// The stop records; empty until a whole catalogue has been read.
extern std::vector<ekskursija> stops;
extern bool stopsStored;
extern StringList configLines;
extern qint32 instructionsLine;
extern qint32 aboutLine;

// Reader state, with its starting values from program load.
extern QString sectionPrefix;
extern qint32 lineCursor;
extern qint32 stopNumber;

// The catalogue's built name, "config.txt": the file that an error about the
// catalogue's content (a slide time, a missing section or end marker) is about.
QString CatalogueFileName();

// Reads config.txt from the current folder; raises Error on any failure, with
// what was set up to the failing step left in place and `location` untouched.
//
// Beyond the classic reader, which wrote past its records or allocated without
// bound on such input:
// - a "Number" below 0, or above the file's line count, is refused before any
//   record is made (stopCount stays as it was);
// - once all stopCount sections are read no header is looked for: a surplus
//   section is passed over as ordinary lines (an "[Instructions]" or "[About]"
//   line among them still counts);
// - a record whose section never came keeps sectionRead false, its empty name,
//   no hotspot and empty slide lists; starting it should raise NoSectionError.
// Cuts by position count characters, never splitting a character that UTF-16
// stores as two units.
void LoadCatalogue(std::vector<ekskursija> &location);

// The number of stop records other parts may read: stopCount once the records
// are stored, 0 after a failed reading.
qint32 UsableStopCount();

// Puts every global and the reader state back to program-load values (tests).
void ResetCatalogue();

// The header prefix of stop number `number` (counted from 1): "[01." to
// "[09.", then "[10.", "[123.".
QString SectionPrefixFor(qint32 number);

// The error for starting the stop with 0-based `index` when the catalogue held
// no section for it: "The catalogue has no section [05. for stop 5", about
// the catalogue's file.
Error NoSectionError(qint32 index);
