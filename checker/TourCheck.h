// The whole check of a tour folder: the catalogue as the player reads it, then
// every file the tour names opened through the player's own code (content
// folder, picture loader, MP3 length scan and audio layer, text view and RTF
// reader) and laid out for each target screen with the player's layout
// rules. The result holds the findings and the facts the reports draw.
//
// Files are checked in parallel on a thread pool; the text views, the audio
// layer and the catalogue are used on the calling thread, which must be the
// GUI thread of a QApplication.
#pragma once

#include "checker/Finding.h"

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>

struct TourCheckOptions
{
    QList<QSize> screens { QSize(1024, 768), QSize(1920, 1080) };
    // Keep small pictures of each stop's picture and slides, and of the map.
    bool pictures = false;
    // Threads for the file checks; 0: one per core.
    int threads = 0;
    // Called on the calling thread with (files done, files in all).
    std::function<void(int, int)> progress;
};

// One stop on one target screen.
struct ScreenFacts
{
    QSize screen;
    QRect picturePanel; // sPanel1 on that screen
    QRect pictureRect; // the stop picture's `picture` control in the panel
    bool pictureFits = true;
    QSize textView; // sMemo1
    qint32 displayLines = 0;
    qint32 visibleLines = 0; // lines the text view shows at once
    qint32 scrollStepMs = 0; // the text timer's interval; 0 when it does not scroll
};

struct SlideFacts
{
    QString file; // as written in the catalogue
    QString path; // the picture name the player opens
    QString time;
    QString caption;
    qint32 timeMs = -1; // -1 when the time does not convert
    qint32 line = -1; // index in the catalogue's lines, from 0; reports show it plus 1
    QImage thumbnail;
};

struct StopFacts
{
    qint32 number = 0;
    QString name;
    bool sectionRead = false;
    qint32 headerLine = -1;
    QPoint hotspot;
    QString picture;
    QString text;
    QString audio;
    qint32 lengthMs = -1; // the track length the player uses; -1 when it cannot open it
    QString audioKind; // "MPEG audio", "WAV", ...
    QString textKind; // "RTF", "plain text, Windows-1251", ...
    QSize pictureSize;
    QImage thumbnail;
    QList<SlideFacts> slides;
    QList<ScreenFacts> screens;
};

struct TourCheckResult
{
    QList<QSize> screens;
    // Empty when the catalogue reads; else the player's error box text.
    QString catalogueError;
    // The catalogue report (TourReport::json) when it reads.
    QJsonObject catalogue;
    QString title;
    QList<StopFacts> stops;
    QSize mapSize; // empty when the map cannot be loaded
    QImage mapPreview; // the map scaled down, with `mapScale` its factor
    double mapScale = 1.0;
    QList<Finding> findings; // sorted
    // The user whose rights the files were read with, when the checker took
    // another user's rights for the check (the kiosk's player's); empty when
    // it read them with its caller's own.
    QString readAs;

    int count(Severity severity) const;
};

namespace TourCheck {

// Checks the tour in the current folder.
TourCheckResult checkCurrentFolder(const TourCheckOptions &options);

} // namespace TourCheck
