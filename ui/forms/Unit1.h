// The main window: the frameless full-screen window a visitor sees, with the
// picture panel, the text panel and the bottom panel with the stop list, the
// media controls and the buttons. It lays itself out once for the screen, and
// forwards every click, key, mouse event on the map and timer tick to its
// handlers, each of which the application's error report guards.
#pragma once

#include "platform/audio/MediaPlayer.h"
#include "platform/time/Clock.h"
#include "ui/access/KeyCommands.h"
#include "ui/forms/Form1Mode.h"
#include "ui/rules/ClickTail.h"
#include "ui/rules/MapRules.h"

#include <QChar>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class EffectLabel;
class FirstFrame;
class FocusRing;
class KeyboardAccess;
class KeyCommandRunner;
class Gauge;
class ImageView;
class Form1Screen;
class ListBox;
class MapFocus;
class Panel;
struct PictureViews;
class PicturePreparer;
class PlaybackScreen;
class QPushButton;
class RichTextView;
class Skin;
class SpeedButton;
class StartupReads;
class StopController;
class Timer;

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Creates the window with all its controls as stored, then runs
    // FormCreate; an error in it is reported and skips the rest of it.
    // Without a clock the timers run on real time; without a player the audio
    // goes to the sound device.
    explicit TForm1(Clock *clock = nullptr, std::unique_ptr<MediaPlayer> player = nullptr);
    ~TForm1() override;

    // The stop text of windows made from now on is laid out in a step of its
    // own after the rest of a stop's start (on by default), so that one event
    // handler does not do the picture, the track and the layout together; its
    // scrolling is still timed from the stop's start. Off: laid out within
    // the start, as a program without an event loop needs.
    static void setStopTextInStepsForNew(bool inSteps);
    // Begins reading the current folder's catalogue on a thread of its own
    // (StartupReads.h), for the program's start, before the application
    // object is made: the next main window made in the same folder takes that
    // read at its step instead of reading again, with the same error there;
    // one made in another folder drops it. Called on the thread the windows
    // are made on.
    static void readCatalogueAhead();

    // Runs `work` once the window's first frame has been painted and
    // flushed (at once, queued, when it has been), or two seconds after the
    // window was made should no frame come: for what the first frame does
    // not show. An error it raises is reported; the window goes on.
    void afterFirstFrame(std::function<void()> work);

    // Controls and components, in the window's declaration order. The four
    // timers are the stop controller's, which alone arms them and takes
    // their ticks; the window only lets them be seen.
    Skin *sSkinManager1 = nullptr;
    Panel *sPanel1 = nullptr;
    Panel *sPanel2 = nullptr;
    Panel *sPanel3 = nullptr;
    ImageView *picture = nullptr;
    QPushButton *sButton1 = nullptr;
    ImageView *karta = nullptr;
    EffectLabel *soprtext = nullptr;
    EffectLabel *soprpicture = nullptr;
    QPushButton *audioexp = nullptr;
    QPushButton *about = nullptr;
    ListBox *spisokeksk = nullptr;
    QPushButton *prosmotr = nullptr;
    const Timer *timerforpicture = nullptr;
    RichTextView *sMemo1 = nullptr;
    MediaPlayer *mediaplayer = nullptr;
    QPushButton *stop = nullptr;
    EffectLabel *ekskyrsii = nullptr;
    QPushButton *exit = nullptr;
    EffectLabel *logoname = nullptr;
    const Timer *timerforlines = nullptr;
    Panel *panelmediacontrol = nullptr;
    SpeedButton *play = nullptr;
    ImageView *logoImage = nullptr;
    SpeedButton *stopMC = nullptr;
    SpeedButton *nexttrac = nullptr;
    SpeedButton *prevtrac = nullptr;
    SpeedButton *forvard = nullptr;
    SpeedButton *back = nullptr;
    Gauge *progress = nullptr;
    const Timer *timerForEnd = nullptr;
    const Timer *timerforprogress = nullptr;
    SpeedButton *zoom = nullptr;
    SpeedButton *dezoom = nullptr;

    // Handlers, in the window's declaration order. Each may raise Error; the
    // connection that calls it reports the error and the program goes on.
    void FormCreate(QObject *Sender);
    void sButton1Click(QObject *Sender);
    void kartaMouseDown(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void spisokekskClick(QObject *Sender);
    void prosmotrClick(QObject *Sender);
    void timerforpictureTimer(const Timer *Sender);
    void kartaMouseMove(QObject *Sender, Qt::KeyboardModifiers Shift, int X, int Y);
    void exitClick(QObject *Sender);
    void stopClick(QObject *Sender);
    void audioexpClick(QObject *Sender);
    void aboutClick(QObject *Sender);
    void kartaMouseUp(QObject *Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    void timerforlinesTimer(const Timer *Sender);
    void spisokekskDblClick(QObject *Sender);
    void playClick(QObject *Sender);
    void stopMCClick(QObject *Sender);
    void timerForEndTimer(const Timer *Sender);
    void timerforprogressTimer(const Timer *Sender);
    void zoomClick(QObject *Sender);
    void FormKeyPress(QObject *Sender, QChar &Key);
    void nexttracClick(QObject *Sender);
    void prevtracClick(QObject *Sender);
    void forvardClick(QObject *Sender);
    void backClick(QObject *Sender);
    void dezoomClick(QObject *Sender);

    // The clock the timers run on.
    Clock &clock() const { return *m_clock; }

    // The playback state behind the handlers, for reading.
    const StopController &controller() const;

    // The map's press-and-drag state, kept from one visit of the map to the next.
    const MapDrag &mapDrag() const { return m_mapDrag; }

    // The way back from the map: the three panels shown, then the map hidden.
    void ShowPanels();

    // What the stop controller shows and reads, on this window's controls.
    // (A separate object: the gauge's field `progress` and the interface's
    // progress() cannot share one class.)
    PlaybackScreen &screen() const;

    // Puts a picture file into the picture panel and keeps the enlarged view
    // ready; raises the picture loader's errors. A picture prepared ahead is
    // handed over at once, its error raised here; one that is not decoded
    // yet raises now only what fails before decoding (an unknown extension,
    // a missing file) and is shown, or its error reported, as soon as its
    // decode ends, unless another picture has been asked for meanwhile.
    void ShowPicture(const QString &builtName);

    // Starts decoding a picture file for ShowPicture on a worker thread.
    void preparePicture(const QString &builtName);

    // The decodes ahead of their cue, for tests and benchmarks to wait on.
    PicturePreparer &preparer() const { return *m_preparer; }

    // Whether the map picture has been decoded and put in `karta`.
    bool isMapReady() const { return m_mapReady; }

    // Whether the visitor has asked for the enlarged view; while so, a picture
    // too large for the panel is seen only in the enlarged window.
    bool isFullPictureShown() const { return fullPictureShown; }

    // The mode the window runs in (Form1Mode.h): whether "Выход" and the
    // window's close command end the program now, what becomes of a stop
    // that cannot start, and whether a cover that keeps failing is reported
    // each time. The desktop's until set; null sets it back, as a mode must
    // before it is destroyed.
    void setMode(Form1Mode *mode);
    // A mode other than the desktop's is set (the kiosk's).
    bool kioskMode() const { return m_mode != &Form1Mode::desktop(); }

    // Back to the state after start-up, for the next visitor: the stop
    // silenced, the map, the enlarged view and both information windows
    // closed, the cover and the tour's title shown, the text empty, row 0
    // selected, the gauge at 0. Raises the picture loader's error when the
    // cover cannot be loaded, the rest done first; but where the mode reports
    // a repeated failure once, only once for a run of the same failure: while
    // the cover fails as it failed at its last load, it is tried in silence.
    void ResetToStart();
    // Runs when the last stop of the tour has played to its end.
    std::function<void()> onTourEnded;
    // For watching how visitors use the tour (the kiosk's metrics): a stop
    // has started, its track playing; a stop's track has played to its end;
    // the map has been shown; and, after every handler or reset that may have
    // changed the playback state, once the window shows it.
    std::function<void(qint32 index)> onStopStarted;
    std::function<void(qint32 index)> onTrackEnded;
    std::function<void()> onMapShown;
    std::function<void()> onPlaybackShown;

    // Beyond the mouse: the keyboard, touch screens and screen readers.
    //
    // The back control on the map, in its top left corner: a finger-sized
    // button in the skin's look that returns like the right button. Shown
    // with the map only after setMapBackControlShown(true), which is the
    // default when a touch screen is present; while it is on, a drag on the
    // map also follows the pointer as it moves, and is still clamped as
    // always when it is released.
    QPushButton *mapBack = nullptr;
    void mapBackClick(QObject *Sender);
    void setMapBackControlShown(bool shown);
    bool mapBackControlShown() const { return m_mapBackShown; }

    // The ring the keyboard moves from hotspot to hotspot on the map, and the
    // stop it stands on (-1 before a key has moved it).
    FocusRing *mapFocusRing = nullptr;
    qint32 mapFocusIndex() const;
    bool isMapShown() const;

    // Carries out a key's command (KeyCommands.h) in the window's present
    // state; false when it does not apply here, so the key goes on to the
    // control with the focus. Errors are reported as a click's are.
    bool runKeyCommand(KeyCommand command);
    const KeyboardAccess &keyboard() const { return *m_keyboard; }

    // A stop is paused: the stop button stays down and the gauge's bar takes
    // the paused colour. Every change of the playback state updates them.
    bool pausedShown() const;
    void showPausedState();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Tells the first frame's work of the window's first paint.
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Drops the rest of a click sequence whose press on the map started a stop.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void connectHandlers();
    // FormCreate's layout for the screen, with the cover, logo and map loaded
    // on the way, and the centring of the captions once their texts are set.
    void layOutForScreen();
    void centreCaptions();
    // The map decoded on a worker after the first frame; its size places it.
    void loadMapInBackground();
    void applyPicture(const PictureViews &views);
    // Leaving the map with the right button or Esc.
    void showEnlargedViewAgain();
    // The cover in the picture panel, fitted as at start-up.
    void showCover();
    void createAccessControls();
    // The stop's audio plays (not paused, not ended, not failed).
    bool playing() const;

    std::unique_ptr<Clock> m_realClock;
    Clock *m_clock = nullptr;
    std::unique_ptr<Skin> m_skin;
    std::unique_ptr<MediaPlayer> m_mediaplayer;
    std::unique_ptr<Form1Screen> m_screen;
    std::unique_ptr<PicturePreparer> m_preparer;
    // The catalogue, the cover and the logo read while the controls are
    // made, each taken at its step of FormCreate; only until it has run.
    std::unique_ptr<StartupReads> m_startupReads;
    std::unique_ptr<FirstFrame> m_firstFrame;
    bool m_laidOutForScreen = false;
    bool m_mapReady = false;
    // Made after the clock, the player and the screen it drives, and
    // destroyed first, so that no timer ticks into a half-destroyed window.
    std::unique_ptr<StopController> m_controller;
    // The error (message, file) of the cover's last load, while it fails.
    std::optional<std::pair<QString, QString>> m_coverFailure;
    MapDrag m_mapDrag;
    ClickTail m_clickTail;
    // The last mouse press delivered to this window, for the click tail.
    quint64 m_lastPressMs = 0;
    QPoint m_lastPressAt;
    Form1Mode *m_mode = &Form1Mode::desktop();
    // Set while exitClick closes the window on purpose.
    bool m_closing = false;
    KeyboardAccess *m_keyboard = nullptr;
    bool m_mapBackShown = false;
    // Where the map stood when the drag that follows the pointer began.
    QPoint m_panOrigin;
    std::unique_ptr<MapFocus> m_mapFocus;
    std::unique_ptr<KeyCommandRunner> m_keys;
    // Set only by zoomClick; the enlarged window's own closing handlers
    // clear it, hence the friend.
    bool fullPictureShown = false;
    friend class TForm4;
};

extern TForm1 *Form1;
