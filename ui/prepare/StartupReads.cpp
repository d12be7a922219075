#include "ui/prepare/StartupReads.h"

#include "catalogue/Catalogue.h"
#include "ui/controls/ImageView.h"
#include "ui/prepare/PictureViews.h"
#include "ui/prepare/ReadAhead.h"
#include "ui/rules/PictureFit.h"

#include <QDir>

#include <utility>

const QString StartupReads::kCoverName = QStringLiteral("Images\\oblozhka.jpg");
const QString StartupReads::kLogoName = QStringLiteral("logoImage.bmp");
const QColor StartupReads::kLogoTransparent(255, 255, 255);

// The catalogue read ahead of its step, into records of its own.
struct StartupReads::CatalogueRead
{
    explicit CatalogueRead(QString readIn) : folder(std::move(readIn))
    {
        // Nothing reads the catalogue's globals before its step: no event is
        // handled while the window is made. The read gives way rather than
        // runs behind: its step waits for it, and on two processors a read
        // that ran only where no other thread wanted one waited through the
        // whole making of the window (10,000 stops: 16 ms of work).
        read = std::make_unique<ReadAhead>(
            [this] {
                LoadCatalogue(stops);
                items = stopListRows(stops, qint32(stops.size()));
            },
            ReadAhead::Priority::GivingWay);
    }

    const QString folder;
    std::vector<ekskursija> stops;
    // The stop list's rows, made from the records just read.
    QStringList items;
    // After the results it writes: destroyed, and so waited for, first.
    std::unique_ptr<ReadAhead> read;
};

// A picture read ahead for the size its step will ask for, which follows
// from the screen's alone.
struct StartupReads::PictureRead
{
    // A valid `transparent` keys the picture as its image control will.
    PictureRead(QSize forSize, Picture (*load)(QSize), QColor transparent = QColor()) : size(forSize)
    {
        read = std::make_unique<ReadAhead>([this, load, transparent] {
            picture = load(size);
            if (transparent.isValid())
                keyed = ImageView::keyedImage(picture.image, transparent);
        });
    }

    // The picture `load` gives for `forSize`: this one, taken with its
    // error, when it was read for that size and not taken yet; else read now.
    static Picture takeOrLoad(std::unique_ptr<PictureRead> &ahead, QSize forSize, Picture (*load)(QSize),
                              QImage *keyedOut = nullptr)
    {
        if (ahead && ahead->read && ahead->size == forSize) {
            const std::unique_ptr<ReadAhead> taken = std::move(ahead->read);
            taken->take();
            if (keyedOut)
                *keyedOut = std::move(ahead->keyed);
            return std::move(ahead->picture);
        }
        return load(forSize);
    }

    const QSize size;
    Picture picture;
    // The picture's image keyed, when a transparent colour was given.
    QImage keyed;
    // After the result it writes: destroyed, and so waited for, first.
    std::unique_ptr<ReadAhead> read;
};

std::unique_ptr<StartupReads::CatalogueRead> StartupReads::s_catalogueAhead;

void StartupReads::readCatalogueAhead()
{
    s_catalogueAhead = std::make_unique<CatalogueRead>(QDir::currentPath());
}

StartupReads::StartupReads(QSize picturePanel, QSize logo)
{
    // A read begun before the application object, in this folder, is taken
    // over; one begun elsewhere is waited for and dropped.
    std::unique_ptr<CatalogueRead> ahead = std::move(s_catalogueAhead);
    if (ahead && ahead->folder == QDir::currentPath()) {
        m_catalogue = std::move(ahead);
    } else {
        if (ahead) {
            // The dropped read moved the reader's state on.
            ahead.reset();
            ResetCatalogue();
        }
        m_catalogue = std::make_unique<CatalogueRead>(QDir::currentPath());
    }
    m_cover = std::make_unique<PictureRead>(picturePanel, loadCover);
    m_logo = std::make_unique<PictureRead>(logo, loadLogo, kLogoTransparent);
}

StartupReads::~StartupReads() = default;

QStringList StartupReads::takeCatalogue(std::vector<ekskursija> &records)
{
    if (!m_catalogue) {
        LoadCatalogue(records);
        return {};
    }
    const std::unique_ptr<CatalogueRead> catalogue = std::move(m_catalogue);
    catalogue->read->take();
    records = std::move(catalogue->stops);
    return std::move(catalogue->items);
}

Picture StartupReads::takeCover(QSize panel)
{
    return PictureRead::takeOrLoad(m_cover, panel, loadCover);
}

Picture StartupReads::takeLogo(QSize size, QImage *keyed)
{
    return PictureRead::takeOrLoad(m_logo, size, loadLogo, keyed);
}

Picture StartupReads::loadCover(QSize panel)
{
    // At start-up the scaling runs on the reading thread, so that the first
    // paint only copies the cover.
    Picture cover = PictureLoader::load(
        kCoverName, [panel](QSize natural) { return CoverFit(natural, panel, nullptr).size(); });
    bool stretch = false;
    const QSize shown = CoverFit(QSize(cover.naturalWidth, cover.naturalHeight), panel, &stretch).size();
    if (stretch && !shown.isEmpty())
        cover.image = scaledTo(cover.image, shown);
    return cover;
}

Picture StartupReads::loadLogo(QSize size)
{
    return PictureLoader::load(kLogoName, [size](QSize) { return size; });
}

QStringList StartupReads::stopListRows(const std::vector<ekskursija> &records, qint32 count)
{
    QStringList items;
    items.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        items.append(QString::number(i + 1) + QLatin1Char('.') + records[size_t(i)].name);
    return items;
}
