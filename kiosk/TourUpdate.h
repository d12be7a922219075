// A new tour for a running kiosk. The tour path (a symbolic link that the
// museum switches to a new folder in one step, or a folder copied over in
// place) is looked at at each idle moment. A change is first waited out until
// the tour stands still (files still being copied are not read half-way),
// then checked by the tour checker in a process of its own (the program
// sonavia-tourcheck, so that the running tour is not touched and the event
// loop never waits for it), and offered to be taken when it has no errors, or
// refused with its first errors and not tried again until the tour changes
// again. Widget-free; runs on the GUI thread, its work on a worker and in the
// checker's process. May include platform/ only.
#pragma once

#include "platform/time/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;

class TourUpdate : public QObject
{
    Q_OBJECT

public:
    // Which tour a path leads to, and in which version.
    struct Fingerprint
    {
        QString folder; // the path with every link resolved; empty: no tour there
        QString version; // the `version` file's first line, else a hash of the
                         // catalogue and of every file's name, size and time
        bool operator==(const Fingerprint &o) const { return folder == o.folder && version == o.version; }
        bool operator!=(const Fingerprint &o) const { return !(*this == o); }
    };
    // Reads the path's fingerprint; may take a while on a large tour (call it
    // off the GUI thread).
    static Fingerprint fingerprint(const QString &tourPath);

    // How long a changed tour must stand still before it is checked.
    static constexpr qint64 kSettleMs = 3000;
    // How long the checker may take before it is given up as failed.
    static constexpr int kCheckTimeoutMs = 120000;

    // `tourPath` as the kiosk was told it; `checker` the checker's program.
    TourUpdate(Clock &clock, QString tourPath, QString checker);
    ~TourUpdate() override;

    // The tour the player shows now; until it is set, the first look takes
    // the tour it finds as the one shown.
    void setLoaded(const Fingerprint &loaded, QDateTime loadedAt);
    const Fingerprint &loaded() const { return m_loaded; }
    const QDateTime &loadedAt() const { return m_loadedAt; }

    // At an idle moment: looks for a change, waits it out and checks it. Does
    // nothing while a look or a check is under way.
    void look();

    // A checked tour that may be taken now; empty folder: none.
    const Fingerprint &ready() const { return m_ready; }
    // Called when a new tour has been checked without errors, and when one
    // was refused with the reason (its first errors).
    std::function<void(const Fingerprint &tour)> onReady;
    std::function<void(const Fingerprint &tour, const QString &reason)> onRefused;

    qint32 refused() const { return m_refusedCount; }
    // The last refusal: when, which folder and why.
    const QDateTime &lastRefusalTime() const { return m_lastRefusalTime; }
    const Fingerprint &lastRefused() const { return m_refused; }
    const QString &lastRefusalReason() const { return m_lastRefusalReason; }
    // Milliseconds the last check took in the checker's process.
    qint64 lastCheckMs() const { return m_lastCheckMs; }

    // The checker's verdict from its exit status and JSON report: empty when
    // the tour may be taken, else the reason with at most three first errors.
    static QString verdict(int exitStatus, const QByteArray &json, const QByteArray &errors);

private:
    void looked(const Fingerprint &seen);
    void check(const Fingerprint &tour);
    void checked(int exitStatus, bool crashed);
    void refuse(const QString &reason);

    Clock &m_clock;
    QString m_tourPath;
    QString m_checker;
    Fingerprint m_loaded;
    QDateTime m_loadedAt;
    // A change being waited out, and since when it stood still.
    Fingerprint m_settling;
    qint64 m_settlingSinceMs = 0;
    Fingerprint m_checking;
    Fingerprint m_ready;
    Fingerprint m_refused;
    QDateTime m_lastRefusalTime;
    QString m_lastRefusalReason;
    qint32 m_refusedCount = 0;
    QElapsedTimer m_checkTime;
    qint64 m_lastCheckMs = 0;
    bool m_looking = false;
    QProcess *m_process = nullptr;
    // Tells the worker's result that the object has gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
