// What the program is told on its command line: the tour folder and the kiosk
// options. Parsing is separate from acting on it, so the rules can be tested
// without windows; the entry point prints the help, the version or the error
// and otherwise hands the options to the windows.
//
//   sonavia-player [--kiosk] [--hide-cursor] [--idle-timeout SECONDS]
//                  [--status-file PATH] [--metrics-file PATH]
//                  [--text-scale auto|FACTOR]
//                  [--help] [--version] [TOUR_DIR]
//
// May include platform/ only.
#pragma once

#include "startup/TextScale.h"

#include <QString>
#include <QStringList>

struct PlayerOptions
{
    // The folder to read the tour from; empty: the current folder.
    QString tourDir;
    // The unattended mode: no visitor can leave the program, and the player
    // returns to its start-up state after a visitor has gone.
    bool kiosk = false;
    bool hideCursor = false;
    // Seconds without input and without a stop playing before the kiosk
    // returns to its start-up state; 0 never does.
    int idleTimeoutSeconds = 180;
    // Where the status for monitoring goes; empty: the kiosk's default place,
    // and none outside kiosk mode.
    QString statusFile;
    // Where the metrics for Prometheus go (node exporter's textfile
    // collector reads them); empty: the kiosk's default place, and none
    // outside kiosk mode.
    QString metricsFile;
    // How much larger than designed the text is drawn; 1 unless asked.
    TextScale textScale;
};

class CommandLine
{
public:
    enum class Outcome {
        Run, // start the player with options()
        Help, // print text() to standard output and end with 0
        Version, // the same
        Error, // print text() to standard error and end with 2
    };

    // Parses the arguments after the program's name.
    static CommandLine parse(const QStringList &arguments);

    Outcome outcome() const { return m_outcome; }
    const PlayerOptions &options() const { return m_options; }
    const QString &text() const { return m_text; }

    // "sonavia-player 0.1.0".
    static QString versionText();
    static QString helpText();

private:
    Outcome m_outcome = Outcome::Run;
    PlayerOptions m_options;
    QString m_text;
};
