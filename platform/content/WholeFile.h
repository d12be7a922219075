// A file written whole or not at all, for what other programs read while the
// player runs (the kiosk's status, its metrics): written in full beside the
// old one, flushed to the disk and renamed over it, so a reader never sees a
// part of it and a failed write keeps the last good file.
// May include platform/ only.
#pragma once

#include <QByteArray>
#include <QString>

// Writes `data` to `path`, making its folder. Returns the system's reason
// when it fails, leaving `path` as it was; empty on success.
QString WriteFileWhole(const QString &path, const QByteArray &data);
