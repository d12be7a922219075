/*
 * Decides which folder the tour is read from, trying the sources in a fixed order and stopping at
 * the first that answers. The command line and the current folder need neither settings nor a
 * dialog; the remembered folder and the question come after them, and a kiosk stops before both.
 */
#include "startup/TourFolderChoice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

namespace {

bool holdsTour(const QString &folder)
{
    return !folder.isEmpty() && QFileInfo(QDir(folder).filePath(QStringLiteral("config.txt"))).isFile();
}

} // namespace

namespace TourFolderChoice {

QString settingsKey()
{
    return QStringLiteral("tourFolder");
}

QString knownFromTheStart(const PlayerOptions &options, const QString &currentFolder)
{
    // A relative name is taken from `currentFolder`: "../b" in /tours/a gives /tours/b. Whether it
    // holds a tour is not checked.
    if (!options.tourDir.isEmpty())
        return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(options.tourDir));
    return holdsTour(currentFolder) ? currentFolder : QString();
}

QString choose(const PlayerOptions &options, const QString &currentFolder, QSettings &settings,
               const Ask &ask)
{
    // Named on the command line: go there; a tour in the current folder: stay.
    if (const QString known = knownFromTheStart(options, currentFolder); !known.isEmpty())
        return options.tourDir.isEmpty() ? QString() : known;
    if (options.kiosk)
        return QString();

    const QString remembered = settings.value(settingsKey()).toString();
    if (holdsTour(remembered))
        return QDir::cleanPath(remembered);
    if (!ask)
        return QString();
    // A remembered folder that no longer holds a tour still serves as the place to start asking
    // from.
    const QString chosen = ask(remembered.isEmpty() ? QDir::homePath() : remembered);
    if (chosen.isEmpty())
        return QString();
    const QString absolute = QDir::cleanPath(QDir(currentFolder).absoluteFilePath(chosen));
    settings.setValue(settingsKey(), absolute);
    settings.sync();
    return absolute;
}

QString askWithDialog(const QString &startFolder)
{
    return QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Папка экскурсии (с файлом config.txt)"),
                                             startFolder);
}

} // namespace TourFolderChoice
