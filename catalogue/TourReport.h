// What the player makes of a tour folder, for the sonavia-tourcheck tool: the
// catalogue as LoadCatalogue reads it and the names the player will open, or
// the error the player would show, in its own words.
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace TourReport {

// Reads config.txt of the current folder afresh (ResetCatalogue, then
// LoadCatalogue into `stops`), as the player does at start-up. Returns an
// empty text when the catalogue reads, else the message as the error box
// shows it (completed with its full stop).
QString readCurrentFolder();

// The catalogue globals after a successful reading, as plain text and as the
// JSON object described in docs/tourcheck.md.
QString text();
QJsonObject json();

// The whole tool: `arguments` without the program name ("[--json] [DIR]").
// Changes into DIR for the reading and back afterwards. Returns the exit code:
// 0 when the catalogue reads, 1 when it fails, 2 for bad usage.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace TourReport
