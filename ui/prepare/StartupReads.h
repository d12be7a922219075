// The files of the main window's first frame (the catalogue, the cover, the
// logo) read on threads of their own while its controls are made, each taken
// at its step of the start-up. May include platform/, catalogue/, ui/rules/,
// ui/controls/ and ui/prepare/; no form.
#pragma once

#include "platform/pictures/PictureLoader.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct ekskursija;

// Each read (ReadAhead.h) is for the size its step asks, the catalogue's
// with the stop list's rows; it writes only its own result until its step
// takes it, and its error is raised there, as reading at that step would.
class StartupReads
{
public:
    // The cover as the picture panel shows it at start-up and at each return
    // to the start.
    static const QString kCoverName;
    // The logo, whose white is drawn transparent.
    static const QString kLogoName;
    static const QColor kLogoTransparent;

    // Begins reading the current folder's catalogue on a thread of its own,
    // for the program's start, before the application object is made: the
    // next reads made in the same folder take it over instead of reading
    // again, with the same error at its step; reads made in another folder
    // drop it. Called on the thread the windows are made on.
    static void readCatalogueAhead();

    // Begins the reads for a picture panel of `picturePanel` and a logo of
    // `logo` in the current folder.
    StartupReads(QSize picturePanel, QSize logo);
    // Waits for the reads whose step was not reached, and drops them.
    ~StartupReads();
    StartupReads(const StartupReads &) = delete;
    StartupReads &operator=(const StartupReads &) = delete;

    // The catalogue into `records`: the read, waited for and its error raised
    // here (the records unchanged then); once taken, read now. Gives the stop
    // list's rows of all records as the read made them, or none when read now.
    QStringList takeCatalogue(std::vector<ekskursija> &records);
    // The cover for a panel of `panel`: the one read, with its error, when it
    // was read for that size and not taken yet; else read now.
    Picture takeCover(QSize panel);
    // The logo likewise; `keyed` receives its image keyed by
    // kLogoTransparent when it was read ahead, a null image when read now.
    Picture takeLogo(QSize size, QImage *keyed);

    // The reads at their step: the cover decoded for a picture panel of
    // `panel`'s size, scaled as the panel draws it when it shows it
    // stretched; the logo at `size`.
    static Picture loadCover(QSize panel);
    static Picture loadLogo(QSize size);
    // The stop list's rows of the first `count` records: each stop's number,
    // a full stop and its name.
    static QStringList stopListRows(const std::vector<ekskursija> &records, qint32 count);

private:
    struct CatalogueRead;
    struct PictureRead;

    // Begun by readCatalogueAhead for the next reads.
    static std::unique_ptr<CatalogueRead> s_catalogueAhead;

    std::unique_ptr<CatalogueRead> m_catalogue;
    std::unique_ptr<PictureRead> m_cover;
    std::unique_ptr<PictureRead> m_logo;
};
