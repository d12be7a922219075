// The checks of config.txt itself: its bytes and encoding, the keys, the stop
// sections, the two text blocks, and an explanation with a line number for
// every error the player's reader gives. Runs after TourReport has read the
// catalogue as the player does, and looks at the globals that reading left.
#pragma once

#include "checker/Finding.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace CatalogueChecks {

// Where each stop's section header stands, as the player's reader finds them
// (index i for stop i + 1), -1 for a stop whose header was not found. Works
// on configLines also after a failed reading.
QList<qint32> headerLines(qint32 count);

// Findings about config.txt; `bytes` is the file as stored (empty when it
// could not be read) and `readError` the player's error for it, empty when
// the catalogue reads.
QList<Finding> check(const QByteArray &bytes, const QString &readError);

} // namespace CatalogueChecks
