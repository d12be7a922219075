#include "ui/forms/Unit1.h"

#include "catalogue/Catalogue.h"
#include "platform/audio/MediaPlayer.h"
#include "platform/audio/SdlMediaPlayer.h"
#include "platform/errors/Error.h"
#include "platform/errors/ErrorReport.h"
#include "platform/pictures/PictureLoader.h"
#include "platform/skin/Skin.h"
#include "platform/threads/ThreadShare.h"
#include "platform/time/Clock.h"
#include "platform/time/Timer.h"
#include "playback/StopController.h"
#include "ui/access/AccessibleNames.h"
#include "ui/access/FocusRing.h"
#include "ui/access/KeyCommandRunner.h"
#include "ui/access/KeyboardAccess.h"
#include "ui/access/MapFocus.h"
#include "ui/controls/EffectLabel.h"
#include "ui/controls/Gauge.h"
#include "ui/controls/ImageView.h"
#include "ui/controls/ListBox.h"
#include "ui/controls/Panel.h"
#include "ui/controls/RichTextView.h"
#include "ui/controls/SpeedButton.h"
#include "ui/controls/TypedCharacter.h"
#include "ui/forms/Form1Screen.h"
#include "ui/forms/Unit2.h"
#include "ui/forms/Unit3.h"
#include "ui/forms/Unit4.h"
#include "ui/prepare/FirstFrame.h"
#include "ui/prepare/PicturePreparer.h"
#include "ui/prepare/PictureViews.h"
#include "ui/prepare/StartupReads.h"
#include "ui/rules/Appearance.h"
#include "ui/rules/Layout.h"
#include "ui/rules/PictureFit.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleHints>

#include <algorithm>
#include <utility>

TForm1 *Form1 = nullptr;

namespace {

// The window as it is stored, before the layout fits it to the screen; a
// failed start-up leaves the rest of the window like this.
constexpr QRect kStoredForm(0, 0, 800, 600);

QString text(const char16_t *utf16)
{
    return QString::fromUtf16(utf16);
}

void setTextColor(QWidget *control, const QColor &color)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    control->setPalette(palette);
}

QPushButton *makeButton(const QString &caption, const QString &name, const QRect &stored, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(stored);
    button->setAutoDefault(false);
    Skin::setSection(button, QStringLiteral("BUTTON"));
    return button;
}

SpeedButton *makeSpeedButton(SpeedButton::Glyph glyph, const QString &name, const QRect &stored,
                             QWidget *parent)
{
    auto *button = new SpeedButton(glyph, parent);
    button->setObjectName(name);
    button->setGeometry(stored);
    return button;
}

EffectLabel *makeLabel(const QString &caption, const QString &name, int storedFontHeight, QPoint stored,
                       QWidget *parent)
{
    auto *label = new EffectLabel(QString(), parent);
    label->setObjectName(name);
    label->setFont(Appearance::font(storedFontHeight));
    label->setCaption(caption);
    label->move(stored);
    return label;
}

Panel *makePanel(const QString &name, const QRect &stored, QWidget *parent)
{
    auto *panel = new Panel(parent);
    panel->setObjectName(name);
    panel->setGeometry(stored);
    return panel;
}

QSize screenSize()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(0, 0);
}

bool touchScreenPresent()
{
    const QList<const QInputDevice *> devices = QInputDevice::devices();
    return std::any_of(devices.begin(), devices.end(), [](const QInputDevice *device) {
        return device->type() == QInputDevice::DeviceType::TouchScreen;
    });
}

// The back control on the map: large enough for a finger (about 15 mm on a
// 96 dpi screen) and away from the map's edge.
constexpr QRect kMapBackGeometry(16, 16, 176, 64);

bool s_stopTextInSteps = true;

} // namespace

void TForm1::readCatalogueAhead()
{
    StartupReads::readCatalogueAhead();
}

void TForm1::setStopTextInStepsForNew(bool inSteps)
{
    s_stopTextInSteps = inSteps;
}

TForm1::TForm1(Clock *clock, std::unique_ptr<MediaPlayer> player)
    : QWidget(nullptr), m_clock(clock), m_skin(std::make_unique<Skin>()), m_mediaplayer(std::move(player))
{
    // The reference is valid before the creation handler runs.
    Form1 = this;
    if (!m_clock) {
        m_realClock = std::make_unique<RealClock>();
        m_clock = m_realClock.get();
    }
    if (!m_mediaplayer)
        m_mediaplayer = std::make_unique<SdlMediaPlayer>();
    m_screen = std::make_unique<Form1Screen>(*this);
    m_firstFrame = std::make_unique<FirstFrame>(*this);
    m_preparer = std::make_unique<PicturePreparer>();
    // The start-up's decodes (the map, the selected stop) wait for the first
    // frame; should none come (a window never shown), they start soon anyway.
    m_preparer->holdWorkers();
    // First of the work after the first frame, so that the decodes run
    // while the rest is done. Before them, Qt's pool threads are all made
    // here, at the GUI thread's share: a decode that enlarges a small
    // picture would otherwise make them at its own lowest share.
    afterFirstFrame([this] {
        ThreadShare::makeQtPoolThreadsHere();
        m_preparer->releaseWorkers();
    });
    // The screen reaches the controls only when the controller asks it
    // something, which no event can do before the controls exist.
    m_controller = std::make_unique<StopController>(*m_screen, *m_mediaplayer, *m_clock);
    m_controller->onTourEnded = [this] {
        if (onTourEnded)
            onTourEnded();
    };
    m_controller->onStartFailed = [this](qint32 index) {
        m_mode->stopCouldNotStart(index);
    };
    m_controller->onStopStarted = [this](qint32 index) {
        if (onStopStarted)
            onStopStarted(index);
    };
    m_controller->onTrackEnded = [this](qint32 index) {
        if (onTrackEnded)
            onTrackEnded(index);
    };
    // Errors are logged with the stop that was playing.
    ErrorReport::setStopNumber([this] { return std::max(0, m_controller->currentStop() + 1); });

    {
        // The window's size and those of the panels the first frame's
        // pictures fill follow from the screen's alone.
        Layout::Input input;
        input.screen = screenSize();
        const Layout::MainLayout l = Layout::compute(input);
        // The platform window first: making it is a series of round trips
        // to the display, each answered through the display's reader
        // thread, which the cover's and the logo's decodes would otherwise
        // keep waiting for a processor on a two-core kiosk. Both decodes
        // are still done long before the controls are.
        m_firstFrame->prepareMemory(l.form, [this] { create(); });
        m_startupReads = std::make_unique<StartupReads>(l.sPanel1.size(), l.logoImage.size());
    }
    // Before the controls exist, so that each is named as it is made.
    AccessibleNames::install();
    createControls();
    createAccessControls();
    connectHandlers();
    qApp->installEventFilter(this);
    ErrorReport::guard([this] {
        try {
            FormCreate(this);
        } catch (...) {
            // A start that failed before the layout for the screen leaves
            // the window as stored, with its frame, before the error is
            // shown in it.
            if (!m_laidOutForScreen)
                m_firstFrame->undoPreparation();
            throw;
        }
    });
    // A read whose step was not reached is waited for and dropped.
    m_startupReads.reset();
}

TForm1::~TForm1()
{
    // The controller first: its timers may not tick into a half-destroyed window.
    ErrorReport::setStopNumber(nullptr);
    qApp->removeEventFilter(this);
    m_controller.reset();
    // Then the decodes, whose results must not reach a half-destroyed window.
    m_preparer.reset();
    m_firstFrame.reset();
    if (Form1 == this)
        Form1 = nullptr;
}

PlaybackScreen &TForm1::screen() const
{
    return *m_screen;
}

const StopController &TForm1::controller() const
{
    return *m_controller;
}

void TForm1::createControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Sonavia Player"));
    setGeometry(kStoredForm);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Appearance::clInactiveCaption());
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(Appearance::font(-11));
    setTextColor(this, Appearance::clWindowText());
    // Keys reach FormKeyPress only while no control has the focus.
    setFocusPolicy(Qt::NoFocus);

    sSkinManager1 = m_skin.get();
    sSkinManager1->setSkinName(QStringLiteral("BluePlastic"));

    // Siblings are stacked in creation order, the last on top; every parent
    // creates its drawn controls (pictures, labels, speed buttons, the gauge)
    // before its window-owning ones (panels, buttons, list, text view), so
    // the map lies beneath the three panels.
    karta = new ImageView(this);
    karta->setObjectName(QStringLiteral("karta"));
    karta->setGeometry(0, 0, 105, 105);
    karta->setCursor(Qt::PointingHandCursor);
    karta->hide();

    sPanel1 = makePanel(QStringLiteral("sPanel1"), QRect(0, 0, 393, 417), this);
    picture = new ImageView(sPanel1);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setGeometry(8, 48, 377, 320);
    soprpicture = makeLabel(QString(), QStringLiteral("soprpicture"), -13, QPoint(150, 15), sPanel1);
    soprpicture->setBackgroundColor(Appearance::clBackground());
    soprpicture->setTextColor(Appearance::clRed());
    soprpicture->setShadow(7, 2);
    zoom = makeSpeedButton(SpeedButton::Glyph::ZoomIn, QStringLiteral("zoom"), QRect(170, 390, 23, 22),
                           sPanel1);
    dezoom = makeSpeedButton(SpeedButton::Glyph::ZoomOut, QStringLiteral("dezoom"), QRect(198, 390, 23, 22),
                             sPanel1);
    zoom->setEnabled(false);
    dezoom->setEnabled(false);

    sPanel2 = makePanel(QStringLiteral("sPanel2"), QRect(403, 0, 397, 417), this);
    soprtext = makeLabel(QString(), QStringLiteral("soprtext"), -13, QPoint(150, 15), sPanel2);
    soprtext->setBackgroundColor(Appearance::clBackground());
    soprtext->setTextColor(Appearance::clRed());
    soprtext->setShadow(7, 2);
    logoImage = new ImageView(sPanel2);
    logoImage->setObjectName(QStringLiteral("logoImage"));
    logoImage->setGeometry(63, 357, 270, 60);
    sMemo1 = new RichTextView(sPanel2);
    sMemo1->setObjectName(QStringLiteral("sMemo1"));
    sMemo1->setAllInSteps(s_stopTextInSteps);
    sMemo1->setGeometry(30, 50, 337, 307);
    sMemo1->setFont(Appearance::font(-16));
    Skin::setSection(sMemo1, QStringLiteral("BUTTON"));

    sPanel3 = makePanel(QStringLiteral("sPanel3"), QRect(0, 422, 800, 178), this);
    ekskyrsii = makeLabel(text(u"ОСТАНОВКИ"), QStringLiteral("ekskyrsii"), -13, QPoint(362, 14), sPanel3);
    logoname
        = makeLabel(QStringLiteral("Tembrix"), QStringLiteral("logoname"), -16, QPoint(368, 151), sPanel3);
    sButton1
        = makeButton(text(u"Показать карту"), QStringLiteral("sButton1"), QRect(487, 40, 283, 41), sPanel3);
    sButton1->setFont(Appearance::font(-12));
    setTextColor(sButton1, Appearance::clNavy());
    audioexp = makeButton(text(u"Об аудиоэкскурсиях ..."), QStringLiteral("audioexp"),
                          QRect(487, 91, 283, 41), sPanel3);
    about = makeButton(text(u"О программе ..."), QStringLiteral("about"), QRect(487, 142, 283, 41), sPanel3);
    spisokeksk = new ListBox(sPanel3);
    spisokeksk->setObjectName(QStringLiteral("spisokeksk"));
    spisokeksk->setGeometry(330, 40, 140, 108);
    spisokeksk->setFont(Appearance::font(-16));
    spisokeksk->setItemHeight(Appearance::scaled(20));
    spisokeksk->setAutoCompleteDelay(500);
    Skin::setSection(spisokeksk, QStringLiteral("PANEL"));
    prosmotr
        = makeButton(text(u"Воспроизвести"), QStringLiteral("prosmotr"), QRect(30, 40, 283, 41), sPanel3);
    prosmotr->hide();
    prosmotr->setEnabled(false);
    stop = makeButton(text(u"Остановить"), QStringLiteral("stop"), QRect(30, 91, 283, 41), sPanel3);
    stop->hide();
    exit = makeButton(text(u"Выход"), QStringLiteral("exit"), QRect(30, 142, 283, 41), sPanel3);

    panelmediacontrol = makePanel(QStringLiteral("panelmediacontrol"), QRect(30, 40, 283, 92), sPanel3);
    play = makeSpeedButton(SpeedButton::Glyph::Play, QStringLiteral("play"), QRect(96, 6, 41, 41),
                           panelmediacontrol);
    stopMC = makeSpeedButton(SpeedButton::Glyph::Stop, QStringLiteral("stopMC"), QRect(145, 6, 41, 41),
                             panelmediacontrol);
    nexttrac = makeSpeedButton(SpeedButton::Glyph::Next, QStringLiteral("nexttrac"), QRect(194, 6, 41, 41),
                               panelmediacontrol);
    prevtrac = makeSpeedButton(SpeedButton::Glyph::Previous, QStringLiteral("prevtrac"), QRect(47, 6, 41, 41),
                               panelmediacontrol);
    forvard = makeSpeedButton(SpeedButton::Glyph::FastForward, QStringLiteral("forvard"),
                              QRect(243, 6, 41, 41), panelmediacontrol);
    forvard->hide();
    back = makeSpeedButton(SpeedButton::Glyph::Rewind, QStringLiteral("back"), QRect(0, 6, 41, 41),
                           panelmediacontrol);
    back->hide();
    progress = new Gauge(panelmediacontrol);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(47, 56, 188, 20);
    progress->setForeColor(Appearance::clBlack());
    progress->setProgress(0);
    progress->setSuffix(QStringLiteral("%"));

    // The media controls' panel is drawn over the hidden play and stop buttons.
    panelmediacontrol->raise();

    mediaplayer = m_mediaplayer.get();

    timerforpicture = &m_controller->timerforpicture();
    timerforlines = &m_controller->timerforlines();
    timerForEnd = &m_controller->timerForEnd();
    timerforprogress = &m_controller->timerforprogress();

    // Tab order within each panel; the speed buttons and panels take no focus.
    QWidget::setTabOrder(sMemo1, sButton1);
    QWidget::setTabOrder(sButton1, audioexp);
    QWidget::setTabOrder(audioexp, about);
    QWidget::setTabOrder(about, spisokeksk);
    QWidget::setTabOrder(spisokeksk, prosmotr);
    QWidget::setTabOrder(prosmotr, stop);
    QWidget::setTabOrder(stop, exit);
}

void TForm1::connectHandlers()
{
    // Every event enters its handler through the error report, as the
    // framework's own dispatch would: an error ends the handler, is shown, and
    // the program goes on. Handlers that call each other pass errors through.
    const auto click = [this](auto *control, void (TForm1::*handler)(QObject *)) {
        connect(control, &QAbstractButton::clicked, this, [this, control, handler] {
            ErrorReport::guard([&] { (this->*handler)(control); });
            showPausedState();
        });
    };
    click(sButton1, &TForm1::sButton1Click);
    click(audioexp, &TForm1::audioexpClick);
    click(about, &TForm1::aboutClick);
    click(prosmotr, &TForm1::prosmotrClick);
    click(stop, &TForm1::stopClick);
    click(exit, &TForm1::exitClick);
    click(play, &TForm1::playClick);
    click(stopMC, &TForm1::stopMCClick);
    click(nexttrac, &TForm1::nexttracClick);
    click(prevtrac, &TForm1::prevtracClick);
    click(forvard, &TForm1::forvardClick);
    click(back, &TForm1::backClick);
    click(zoom, &TForm1::zoomClick);
    click(dezoom, &TForm1::dezoomClick);
    click(mapBack, &TForm1::mapBackClick);

    // A long stop text is laid out after the start sequence; its scrolling is
    // armed when its line count is known, and a text cut at the size limit
    // is reported then.
    connect(sMemo1, &RichTextView::laidOut, this, [this](qint32 lines) {
        ErrorReport::guard([&] {
            m_controller->textLaidOut(lines);
            if (!sMemo1->cutMessage().isEmpty())
                throw Error(sMemo1->cutMessage(), sMemo1->cutFile());
        });
    });

    connect(spisokeksk, &ListBox::userClicked, this,
            [this] { ErrorReport::guard([this] { spisokekskClick(spisokeksk); }); });
    connect(spisokeksk, &ListBox::userDoubleClicked, this, [this] {
        ErrorReport::guard([this] { spisokekskDblClick(spisokeksk); });
        showPausedState();
    });

    // While a drag follows the pointer the map moves under it; the handlers
    // still get positions on the map as it stood at the press, so that the
    // release moves and clamps it as a drag without following would.
    const auto onMapAtPress = [this](int x, int y) {
        return m_mapBackShown ? QPoint(x, y) + karta->pos() - m_panOrigin : QPoint(x, y);
    };
    connect(karta, &ImageView::mouseDown, this,
            [this](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                m_panOrigin = karta->pos();
                ErrorReport::guard([&] { kartaMouseDown(karta, button, shift, x, y); });
                showPausedState();
            });
    connect(karta, &ImageView::mouseMove, this,
            [this, onMapAtPress](Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y) {
                const QPoint at = onMapAtPress(x, y);
                ErrorReport::guard([&] { kartaMouseMove(karta, shift, at.x(), at.y()); });
                if (m_mapBackShown && buttons != Qt::NoButton && m_mapDrag.draggingMap())
                    karta->move(m_panOrigin + at - QPoint(m_mapDrag.mouseDownX(), m_mapDrag.mouseDownY()));
            });
    connect(karta, &ImageView::mouseUp, this,
            [this, onMapAtPress](Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
                const QPoint at = onMapAtPress(x, y);
                if (m_mapBackShown)
                    karta->move(m_panOrigin);
                ErrorReport::guard([&] { kartaMouseUp(karta, button, shift, at.x(), at.y()); });
            });

    // The key commands run the handlers of the controls they stand for, with
    // those controls as the sender, as their clicks do.
    const auto handler = [this](auto *control, void (TForm1::*run)(QObject *)) {
        return [this, control, run] {
            (this->*run)(control);
        };
    };
    KeyCommandRunner::Window keys;
    keys.window = this;
    keys.stopList = spisokeksk;
    keys.zoom = zoom;
    keys.dezoom = dezoom;
    keys.mapShown = [this] {
        return isMapShown();
    };
    keys.playing = [this] {
        return playing();
    };
    keys.chooseListedStop = handler(spisokeksk, &TForm1::spisokekskDblClick);
    keys.play = handler(play, &TForm1::playClick);
    keys.pause = handler(stopMC, &TForm1::stopMCClick);
    keys.next = handler(nexttrac, &TForm1::nexttracClick);
    keys.previous = handler(prevtrac, &TForm1::prevtracClick);
    keys.openMap = handler(sButton1, &TForm1::sButton1Click);
    keys.instructions = handler(audioexp, &TForm1::audioexpClick);
    keys.zoomIn = handler(zoom, &TForm1::zoomClick);
    keys.zoomOut = handler(dezoom, &TForm1::dezoomClick);
    keys.startFromMap = [this](qint32 index) {
        m_controller->StartStop(index);
        ShowPanels();
    };
    m_keys = std::make_unique<KeyCommandRunner>(std::move(keys), *m_mapFocus);

    // The timers tick into the controller, which wires them itself; they
    // report their own ticks' errors.
}

void TForm1::FormCreate(QObject *)
{
    // Each step may raise; the error skips every step after it.
    sSkinManager1->setSkinName(QStringLiteral("BluePlastic"));
    sSkinManager1->setSkinDirectory(
        Skin::skinDirectoryFor(QCoreApplication::applicationDirPath(), sSkinManager1->skinName()));
    sSkinManager1->setActive(true);

    // The stop list's rows, when they were made with a catalogue read ahead.
    QStringList readItems;
    {
        const ErrorReport::FileScope scope(CatalogueFileName());
        // Read while the controls were made; its error is raised here.
        if (m_startupReads)
            readItems = m_startupReads->takeCatalogue(stops);
        else
            LoadCatalogue(stops);
    }

    layOutForScreen();

    const QString title = tourTitle.toUpper();
    soprpicture->setCaption(title);
    soprtext->setCaption(title);
    centreCaptions();

    // In one insertion: a catalogue of thousands of stops fills the list in
    // a fraction of the time its reading took. Rows read ahead were made
    // with the records.
    const qint32 count = UsableStopCount();
    const QStringList items
        = readItems.size() >= count ? readItems.first(count) : StartupReads::stopListRows(stops, count);
    spisokeksk->addItems(items);
    // Selecting from code fires no click: nothing starts playing.
    spisokeksk->setItemIndex(0);
    // The selected stop is the one play starts.
    m_controller->prepareStop(0);
}

void TForm1::layOutForScreen()
{
    Layout::Input input;
    input.screen = screenSize();
    input.ekskyrsii = ekskyrsii->size();
    input.logoname = logoname->size();
    input.zoom = zoom->size();
    input.dezoom = dezoom->size();
    input.sButton1Top = sButton1->y();
    input.sButton1Height = sButton1->height();
    const Layout::MainLayout l = Layout::compute(input);

    m_laidOutForScreen = true;
    // Already set when the first frame's memory was made ready.
    if (!(windowFlags() & Qt::FramelessWindowHint))
        setWindowFlag(Qt::FramelessWindowHint, true);
    setGeometry(l.form);
    setWindowState(windowState() | Qt::WindowFullScreen);
    sPanel1->setGeometry(l.sPanel1);
    zoom->setGeometry(l.zoom);
    zoom->setEnabled(false);
    dezoom->setGeometry(l.dezoom);
    dezoom->setEnabled(false);
    sPanel2->setGeometry(l.sPanel2);
    sPanel3->setGeometry(l.sPanel3);

    showCover();

    sMemo1->setGeometry(l.sMemo1);

    logoImage->setGeometry(l.logoImage);
    const QSize logoSize = logoImage->size();
    QImage keyedLogo;
    const Picture logo
        = m_startupReads ? m_startupReads->takeLogo(logoSize, &keyedLogo) : StartupReads::loadLogo(logoSize);
    logoImage->setKeyedPicture(logo, StartupReads::kLogoTransparent, keyedLogo);
    logoImage->setStretch(true);

    spisokeksk->setGeometry(l.spisokeksk);
    logoname->move(l.logoname.topLeft());
    ekskyrsii->move(l.ekskyrsii.topLeft());
    sButton1->setGeometry(l.sButton1);
    audioexp->setGeometry(l.audioexp);
    about->setGeometry(l.about);

    loadMapInBackground();

    prosmotr->setGeometry(l.prosmotr);
    stop->setGeometry(l.stop);
    stop->setEnabled(false);
    panelmediacontrol->setGeometry(l.panelmediacontrol);
    play->setGeometry(l.play);
    stopMC->setGeometry(l.stopMC);
    nexttrac->setGeometry(l.nexttrac);
    prevtrac->setGeometry(l.prevtrac);
    progress->setGeometry(l.progress);
    exit->setGeometry(l.exit);
}

void TForm1::showCover()
{
    // The cover: never offered in the enlarged view, so zoom stays disabled.
    const QSize panel = sPanel1->size();
    const ErrorReport::FileScope scope(StartupReads::kCoverName);
    Picture cover;
    try {
        // At start-up it was read while the controls were made.
        cover = m_startupReads ? m_startupReads->takeCover(panel) : StartupReads::loadCover(panel);
    } catch (const Error &e) {
        m_coverFailure.emplace(e.message(), e.file());
        throw;
    }
    m_coverFailure.reset();
    bool stretch = false;
    const QRect coverRect = CoverFit(QSize(cover.naturalWidth, cover.naturalHeight), panel, &stretch);
    picture->setPicture(cover);
    picture->setStretch(stretch);
    picture->setGeometry(coverRect);
    picture->show();
}

void TForm1::loadMapInBackground()
{
    // A missing map fails here, at its step of the layout, as it always did;
    // the decode runs on a worker after the first frame, and the map is
    // placed when it is ready. A map that turns out damaged is reported then.
    const QString name = QStringLiteral("karta.jpg");
    PictureLoader::checkBeforeDecode(name);
    karta->hide();
    m_preparer->loadMap(name, [this](const Picture *map, const Error *error) {
        ErrorReport::guard([&] {
            if (error)
                throw *error;
            karta->setPicture(*map);
            // The pan offset the visitor may already have is kept.
            karta->resize(Layout::karta(QSize(map->naturalWidth, map->naturalHeight)).size());
            m_mapReady = true;
        });
    });
}

void TForm1::centreCaptions()
{
    soprtext->move(Layout::caption(sPanel2->width(), soprtext->width()));
    soprpicture->move(Layout::caption(sPanel1->width(), soprpicture->width()));
}

void TForm1::ShowPicture(const QString &builtName)
{
    // An error of this picture is logged with its name.
    const ErrorReport::FileScope scope(builtName);
    m_preparer->setSizes(sPanel1->size(), screenSize());
    const auto handOver = [this, builtName](const PicturePreparer::Outcome &outcome) {
        const ErrorReport::FileScope pictureScope(builtName);
        // Prepared ahead: its error is raised here, at this step, before
        // anything changes, as the decode itself would have raised it.
        if (outcome.error)
            throw *outcome.error;
        applyPicture(*outcome.views);
    };
    if (const PicturePreparer::Outcome *outcome = m_preparer->ready(builtName)) {
        m_preparer->cancelWait();
        handOver(*outcome);
        return;
    }
    // Not decoded yet. What fails before decoding fails now, changing
    // nothing; the rest comes when the decode ends, without holding up the
    // steps after this one, and its error is reported then.
    PictureLoader::checkBeforeDecode(builtName);
    m_preparer->prepare(builtName);
    if (const PicturePreparer::Outcome *outcome = m_preparer->ready(builtName)) {
        m_preparer->cancelWait();
        handOver(*outcome);
        return;
    }
    m_preparer->whenReady(builtName, [handOver](const PicturePreparer::Outcome &outcome) {
        ErrorReport::guard([&] { handOver(outcome); });
    });
}

void TForm1::preparePicture(const QString &builtName)
{
    m_preparer->setSizes(sPanel1->size(), screenSize());
    m_preparer->prepare(builtName);
}

void TForm1::applyPicture(const PictureViews &views)
{
    if (views.panel.fits) {
        // A picture the panel can show as it is closes the enlarged view.
        zoom->setEnabled(false);
        dezoom->setEnabled(false);
        if (Form4)
            Form4->hide();
        fullPictureShown = false;
    } else {
        zoom->setEnabled(true);
    }
    picture->setPicture(views.panelImage, views.natural);
    picture->setGeometry(views.panel.rect);
    picture->setStretch(views.panel.stretch);
    // While the visitor has the enlarged view, a large picture is seen there only.
    picture->setVisible(views.panel.fits || !fullPictureShown);

    // Kept ready whether or not the enlarged view is open; an open one
    // changes to the new picture.
    if (Form4)
        Form4->holdPicture(views.screenImage, views.natural, views.screen);
}

void TForm1::sButton1Click(QObject *)
{
    // The map lies beneath the panels; hiding them reveals it. Its position,
    // the press state and the enlarged view's flag all stay, and playback
    // goes on behind it.
    karta->show();
    sPanel1->hide();
    sPanel2->hide();
    sPanel3->hide();
    // Qt leaves the focus on a hidden control when no visible one can take
    // it; Esc on the map must reach the window itself.
    if (QWidget *focus = focusWidget(); focus && focus != this)
        focus->clearFocus();
    if (Form2)
        Form2->hide();
    if (Form3)
        Form3->hide();
    if (Form4)
        Form4->hide();
    mapBack->setVisible(m_mapBackShown);
    mapBack->raise();
    m_mapFocus->mapShown(m_keyboard->keyboardInUse());
    if (onMapShown)
        onMapShown();
}

void TForm1::kartaMouseDown(QObject *, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    if (Button == Qt::RightButton) {
        ShowPanels();
        showEnlargedViewAgain();
        return;
    }
    // Every hotspot under the point starts its stop in turn, so the last one
    // in catalogue order is left playing. A start that fails ends the loop
    // with the map still up and the press not recorded.
    for (const qint32 i : HotspotsAt(stops, UsableStopCount(), QPoint(X, Y))) {
        // What follows of this click lands on the panels, not on the map.
        m_clickTail.begin(m_lastPressMs, m_lastPressAt,
                          QGuiApplication::styleHints()->mouseDoubleClickInterval(),
                          QGuiApplication::styleHints()->mouseDoubleClickDistance());
        m_controller->StartStop(i);
        ShowPanels();
    }
    m_mapDrag.press(X, Y);
}

void TForm1::spisokekskClick(QObject *)
{
    m_controller->spisokekskClick();
}

void TForm1::prosmotrClick(QObject *)
{
    m_controller->prosmotrClick();
}

// The four tick handlers are the controller's ticks under the window's names;
// the timers call the controller directly. Only a mode that passes over a
// stop that cannot start calls timerForEndTimer, as that stop's end.
void TForm1::timerforpictureTimer(const Timer *)
{
    m_controller->timerforpictureTimer();
}

void TForm1::kartaMouseMove(QObject *, Qt::KeyboardModifiers, int X, int Y)
{
    // The arrow over a hotspot, the hand elsewhere; the map moves only when
    // a drag is released.
    if (const std::optional<Qt::CursorShape> shape = CursorAt(stops, UsableStopCount(), QPoint(X, Y)))
        karta->setCursor(*shape);
    m_mapDrag.move(X, Y);
}

void TForm1::exitClick(QObject *)
{
    if (!m_mode->mayExitNow())
        return;
    m_closing = true;
    close();
    m_closing = false;
}

void TForm1::stopClick(QObject *)
{
    m_controller->stopClick();
}

void TForm1::audioexpClick(QObject *)
{
    // A section that runs past the catalogue's end is the catalogue's fault.
    const ErrorReport::FileScope scope(CatalogueFileName());
    if (Form2)
        Form2->showSection(instructionsLine);
}

void TForm1::aboutClick(QObject *)
{
    const ErrorReport::FileScope scope(CatalogueFileName());
    if (Form3)
        Form3->showSection(aboutLine);
}

void TForm1::kartaMouseUp(QObject *, Qt::MouseButton, Qt::KeyboardModifiers, int X, int Y)
{
    // A released drag moves the map by the whole displacement since the
    // press, never uncovering the window on an axis where the map is larger.
    if (const std::optional<QPoint> topLeft = m_mapDrag.release(X, Y, karta->geometry(), screenSize()))
        karta->move(*topLeft);
}

void TForm1::timerforlinesTimer(const Timer *)
{
    m_controller->timerforlinesTimer();
}

void TForm1::spisokekskDblClick(QObject *)
{
    m_controller->spisokekskDblClick();
}

void TForm1::playClick(QObject *)
{
    m_controller->playClick();
}

void TForm1::stopMCClick(QObject *)
{
    m_controller->stopMCClick();
}

void TForm1::timerForEndTimer(const Timer *)
{
    m_controller->timerForEndTimer();
}

void TForm1::timerforprogressTimer(const Timer *)
{
    m_controller->timerforprogressTimer();
}

void TForm1::zoomClick(QObject *)
{
    if (Form4)
        Form4->showOnTop();
    picture->hide();
    fullPictureShown = true;
    zoom->setEnabled(false);
    dezoom->setEnabled(true);
}

void TForm1::FormKeyPress(QObject *, QChar &Key)
{
    // Esc puts an open enlarged view aside: the panel shows its picture again,
    // but fullPictureShown stays set, so leaving the map reopens the view.
    if (Key == QChar(kEscapeCharacter) && Form4 && !Form4->isHidden()) {
        Form4->hide();
        picture->show();
        dezoom->setEnabled(false);
    }

    // The same Esc then leaves the map.
    if (Key == QChar(kEscapeCharacter) && !karta->isHidden()) {
        ShowPanels();
        showEnlargedViewAgain();
    }
}

void TForm1::nexttracClick(QObject *)
{
    m_controller->nexttracClick();
}

void TForm1::prevtracClick(QObject *)
{
    m_controller->prevtracClick();
}

void TForm1::forvardClick(QObject *)
{
    // The button is never shown.
    m_controller->forvardClick();
}

void TForm1::backClick(QObject *)
{
    // The button is never shown.
    m_controller->backClick();
}

void TForm1::ShowPanels()
{
    sPanel1->show();
    sPanel2->show();
    sPanel3->show();
    karta->hide();
    mapBack->hide();
}

void TForm1::showEnlargedViewAgain()
{
    // The visitor had the enlarged view open when the map came up.
    if (fullPictureShown && Form4)
        Form4->showOnTop();
}

void TForm1::dezoomClick(QObject *)
{
    if (Form4)
        Form4->hide();
    picture->show();
    fullPictureShown = false;
    zoom->setEnabled(true);
    dezoom->setEnabled(false);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // A key a control did not take reaches the window too; the window handles
    // only keys typed while it holds the focus itself. The windows inside it
    // keep their own keys, so a key sent here while one of them holds the
    // focus is one typed into the main window.
    const QWidget *focus = focusWidget();
    const bool inOverlay = focus
        && ((Form2 && (focus == Form2 || Form2->isAncestorOf(focus)))
            || (Form3 && (focus == Form3 || Form3->isAncestorOf(focus))) || (Form4 && focus == Form4));
    QChar key = TypedCharacter(*event);
    if ((focus && focus != this && !inOverlay) || key.isNull()) {
        QWidget::keyPressEvent(event);
        return;
    }
    ErrorReport::guard([&] { FormKeyPress(this, key); });
}

bool TForm1::event(QEvent *event)
{
    const bool paint = event->type() == QEvent::Paint;
    const bool handled = QWidget::event(event);
    if (paint && m_firstFrame)
        m_firstFrame->painted();
    return handled;
}

void TForm1::afterFirstFrame(std::function<void()> work)
{
    m_firstFrame->afterFirstFrame(std::move(work));
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Unless the mode keeps the visitor in (a kiosk's staff hold Ctrl+Alt).
    if (!m_closing && !m_mode->mayExitNow()) {
        event->ignore();
        return;
    }
    // Closing the main window ends the program, whatever other window is open.
    event->accept();
    QCoreApplication::quit();
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != this)
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    const QPoint at = mouse->globalPosition().toPoint();
    if (m_clickTail.swallow(type, mouse->timestamp(), at, mouse->buttons()))
        return true;
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        m_lastPressMs = mouse->timestamp();
        m_lastPressAt = at;
    }
    return false;
}

void TForm1::setMode(Form1Mode *mode)
{
    m_mode = mode ? mode : &Form1Mode::desktop();
}

void TForm1::ResetToStart()
{
    m_controller->resetToStart();
    ShowPanels();
    m_mapDrag = MapDrag();
    karta->move(Layout::karta(karta->size()).topLeft());
    // Closed as their close handlers close them: hidden and emptied, also
    // when the map had only put them away.
    if (Form2)
        Form2->FormClose();
    if (Form3)
        Form3->FormClose();
    if (Form4)
        Form4->hide();
    fullPictureShown = false;
    zoom->setEnabled(false);
    dezoom->setEnabled(false);
    stop->setEnabled(false);
    prosmotr->setEnabled(false);
    progress->setProgress(0);
    sMemo1->clearText();
    const QString title = tourTitle.toUpper();
    soprpicture->setCaption(title);
    soprtext->setCaption(title);
    centreCaptions();
    spisokeksk->setItemIndex(0);
    spisokeksk->scrollToTop();
    if (QWidget *focus = focusWidget(); focus && focus != this)
        focus->clearFocus();
    showPausedState();
    // A cover that fails as it failed last time (the tour folder gone from
    // under a running kiosk) is tried again in silence where the mode
    // reports it once.
    const std::optional<std::pair<QString, QString>> lastFailure = m_coverFailure;
    try {
        showCover();
    } catch (const Error &) {
        if (lastFailure && m_coverFailure == lastFailure && !m_mode->reportsRepeatedCoverFailure())
            return;
        throw;
    }
}

void TForm1::createAccessControls()
{
    // Above the map and the panels; seen only while the map is up.
    mapBack = new QPushButton(QString::fromUtf16(u"\u2190 Назад"), this);
    mapBack->setObjectName(QStringLiteral("mapBack"));
    mapBack->setGeometry(kMapBackGeometry);
    mapBack->setAutoDefault(false);
    // The map's keys (Esc, Tab, Enter) go to the window, not to this button.
    mapBack->setFocusPolicy(Qt::NoFocus);
    mapBack->setFont(Appearance::font(-24));
    Skin::setSection(mapBack, QStringLiteral("BUTTON"));
    mapBack->hide();

    mapFocusRing = new FocusRing(karta);
    mapFocusRing->setObjectName(QStringLiteral("mapFocusRing"));
    mapFocusRing->hide();
    m_mapFocus = std::make_unique<MapFocus>(*karta, *mapFocusRing, *spisokeksk);

    AccessibleNames::nameAll(this);
    m_keyboard = new KeyboardAccess(*this);
    setMapBackControlShown(touchScreenPresent());
}

void TForm1::mapBackClick(QObject *)
{
    ShowPanels();
    showEnlargedViewAgain();
}

void TForm1::setMapBackControlShown(bool shown)
{
    m_mapBackShown = shown;
    mapBack->setVisible(shown && isMapShown());
    if (mapBack->isVisible())
        mapBack->raise();
}

bool TForm1::isMapShown() const
{
    return !karta->isHidden();
}

bool TForm1::playing() const
{
    return mediaplayer->mode() == MediaPlayer::Mode::Playing;
}

bool TForm1::pausedShown() const
{
    return m_controller->paused() && !playing();
}

void TForm1::showPausedState()
{
    const bool paused = pausedShown();
    stopMC->setStaysDown(paused);
    progress->setPaused(paused);
    progress->setAccessibleDescription(paused ? QString::fromUtf16(u"Пауза") : QString());
    if (onPlaybackShown)
        onPlaybackShown();
}

qint32 TForm1::mapFocusIndex() const
{
    return m_mapFocus->index();
}

bool TForm1::runKeyCommand(KeyCommand command)
{
    bool handled = true;
    ErrorReport::guard([&] { handled = m_keys->run(command); });
    showPausedState();
    return handled;
}
