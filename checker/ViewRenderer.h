// What the visitor sees at the start of each stop, rendered by the player's
// own main window (TForm1) on the offscreen platform. The main window lays
// itself out for the primary screen, so each target screen is rendered in a
// child process of the checker whose offscreen platform has that screen; the
// child plays each stop on a virtual clock with the track lengths the check
// measured, and grabs the window right after the stop's start.
#pragma once

#include "checker/TourCheck.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

namespace ViewRenderer {

struct Views
{
    QSize screen;
    QImage start; // the window after start-up, before any stop plays
    QList<QImage> stops; // index i: just after stop i + 1 started
    QString problem; // why nothing could be rendered; empty when all went well
};

// One child process per target screen, all at once; `folder` is the tour.
QList<Views> render(const TourCheckResult &result, const QString &folder);

// The child's side, run in the tour folder: reads `outDir`/lengths.txt
// ("name<TAB>length in ms" per line), writes start.png and stop-N.png there.
// Returns 0 when every picture was written.
int renderCurrentFolder(const QString &outDir);

} // namespace ViewRenderer
