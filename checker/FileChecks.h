// The checks of one content file, each run on a worker thread of the pool:
// the name resolved as the player resolves it, the bytes looked at, and the
// file decoded by the player's own picture loader or MP3 length scan. Nothing
// here touches a widget or the audio device; the results come back by value.
#pragma once

#include "checker/ContentSniff.h"
#include "checker/Finding.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

struct FileJob
{
    enum class Role { Cover, Logo, Map, StopPicture, Slide, Text, Audio };
    Role role = Role::StopPicture;
    QString name; // the built name
    qint32 stop = 0; // from 1; 0 for the tour's own files
    qint32 slide = -1; // index in the stop's slides
    qint32 line = -1; // catalogue line index (from 0) for a slide or stop picture
    QList<QSize> screens;
    bool thumbnail = false;
    // Whether the player's loader turns pictures by their EXIF orientation.
    bool loaderTurnsPictures = false;
};

struct FileOutcome
{
    QList<Finding> findings;
    bool opened = false; // the player finds and reads the file
    QSize natural; // pictures: the natural size the player uses
    QImage thumbnail; // pictures, when asked: small, for the HTML report
    qint32 lengthMs = -1; // audio: the length the player's scan gives
    ContentSniff::AudioFormat audioFormat = ContentSniff::AudioFormat::Unknown;
    qint64 statedLengthMs = -1; // audio other than MPEG: what its header states
    QByteArray bytes; // texts: the file as stored
};

namespace FileChecks {

FileOutcome run(const FileJob &job);

// Whether PictureLoader turns a JPEG by its EXIF orientation: loads a small
// picture tagged "rotate 90" from a temporary folder and compares its size.
// Call on the GUI thread, before the checks; changes the current folder for
// the moment of the load.
bool loaderTurnsPictures();

// A file's consequence when the player cannot use it, for messages.
QString failureConsequence(FileJob::Role role);
// The same for a file that is there but cannot be read or decoded. Only the
// map's differs: start-up goes past its step, and the map's decode after the
// first frame finds the fault.
QString decodeFailureConsequence(FileJob::Role role);

} // namespace FileChecks
