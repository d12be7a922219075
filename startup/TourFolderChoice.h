// Which folder the tour is read from: the one named on the command line, else
// the current folder when it holds a tour. Started without either (as from the
// applications menu, in the home folder), the player takes the folder chosen
// last time, or asks for one and remembers the answer. The kiosk never asks:
// nobody would answer.
#pragma once

#include "startup/CommandLine.h"

#include <QString>

#include <functional>

class QSettings;

namespace TourFolderChoice {

// The settings key of the remembered folder.
QString settingsKey();

// Asks the person at the screen for a folder, starting at `startFolder`;
// an empty answer means no choice.
using Ask = std::function<QString(const QString &startFolder)>;

// The folder to make current before the windows are made, as an absolute
// path; empty: stay in `currentFolder` (then, without a tour there, the
// player reports the missing catalogue as it always did). A folder that is
// asked for is remembered in `settings`, whether or not it holds a tour.
QString choose(const PlayerOptions &options, const QString &currentFolder, QSettings &settings,
               const Ask &ask);

// The folder that choose() makes current without settings or asking, known
// before the application object is made: the one named on the command line,
// or `currentFolder` when it holds a tour. Empty when choose() has to look
// further.
QString knownFromTheStart(const PlayerOptions &options, const QString &currentFolder);

// The standard folder dialog.
QString askWithDialog(const QString &startFolder);

} // namespace TourFolderChoice
