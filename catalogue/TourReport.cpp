/*
 * Turns what LoadCatalogue leaves in the catalogue globals into a text or JSON report, and wraps
 * that in a command-line tool. run() sorts the arguments, changes into the folder and calls
 * readCurrentFolder(); text() or json() follows when that returns an empty error. Both renderers
 * take their data from the globals, so they need a successful reading first. They walk the same
 * stops side by side, so a fact added to one usually has to be added to the other.
 */
#include "catalogue/TourReport.h"

#include "catalogue/Catalogue.h"
#include "catalogue/StopFileNames.h"
#include "platform/errors/ErrorReport.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const QString kUsage
    = QStringLiteral("usage: sonavia-tourcheck [--json] [DIR]\n"
                     "Reads DIR/config.txt (default: the current folder) as the player does\n"
                     "and prints what the player makes of it, or the error it would show.\n");

// Whether the line the reader recorded for a text block is really its header;
// the position stays 0 when the header was not found before [ENDCONFIG].
bool headerAt(qint32 line, const QString &header)
{
    // A header that was not found leaves position 0, which is also a real line. Comparing the text
    // tells the two apart: with "Name=..." on the first line, position 0 gives false.
    return line >= 0 && line < configLines.count() && configLines.lines().at(line) == header;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

namespace TourReport {

QString readCurrentFolder()
{
    // LoadCatalogue starts from lineCursor, stopNumber and sectionPrefix as they stand. Without
    // the reset a second reading would begin where the first one stopped and miss the sections
    // before it.
    ResetCatalogue();
    RecordingReport recorder;
    ErrorReport *previous = &ErrorReport::current();
    // The recorder lives in this function's frame, so the previous report has to be back in place
    // before the return, whether or not the reading worked.
    ErrorReport::setCurrent(&recorder);
    const bool ok = ErrorReport::guard([] { LoadCatalogue(stops); });
    ErrorReport::setCurrent(previous);
    if (ok)
        return QString();
    // An error with an empty message still has to read as a failure.
    const QString message = recorder.messages().value(0);
    return message.isEmpty() ? QStringLiteral("(an error without a message)") : message;
}

QString text()
{
    QString report;
    QTextStream s(&report);
    s << "Title: " << tourTitle << '\n';
    s << "Caption: " << tourTitle.toUpper() << '\n';
    s << "Size: " << tourSize << '\n';
    s << "Stops: " << stopCount << '\n';
    s << "Lines: " << configLines.count() << '\n';
    // UsableStopCount() is 0 unless the records are stored and match stopCount, so the index stays
    // inside `stops` even when a failed reading has already set stopCount.
    for (qint32 i = 0; i < UsableStopCount(); ++i) {
        const ekskursija &stop = stops[size_t(i)];
        const StopFiles files = StopFileNames(i);
        s << '\n' << "Stop " << i + 1 << ": " << stop.name << '\n';
        // The row number has no leading zero, unlike the file names: index 4 gives "5." here and
        // "05" in `files`.
        s << "  List row: " << QString::number(i + 1) << '.' << stop.name << '\n';
        if (!stop.sectionRead) {
            // An unread record still holds the default x 0 and y 0; leaving the loop early keeps
            // them from being printed as a real hotspot.
            s << "  No section " << SectionPrefixFor(i + 1) << " in the catalogue; starting it reports: "
              << ErrorReport::completed(NoSectionError(i).message()) << '\n';
            continue;
        }
        s << "  Hotspot: x " << stop.x << ", y " << stop.y << '\n';
        s << "  Picture: " << files.picture << '\n';
        s << "  Text: " << files.text << '\n';
        s << "  Audio: " << files.audio << '\n';
        s << "  Slides: " << stop.slideFiles.size() << '\n';
        // The reader appends to the three slide lists together, one entry per line, so j is valid
        // in all of them. A slide line without a space has an empty file name and prints as "" ->
        // Images\.
        for (qsizetype j = 0; j < stop.slideFiles.size(); ++j) {
            s << "    " << j + 1 << ". " << quoted(stop.slideTimes.at(j)) << ' '
              << quoted(stop.slideFiles.at(j)) << " -> " << SlidePath(stop.slideFiles.at(j)) << ' '
              << quoted(stop.slideCaptions.at(j)) << '\n';
        }
    }
    s << '\n';
    // Lines count from 1, as an editor shows them; the reader's positions count from 0.
    s << "Instructions: line " << instructionsLine + 1
      << (headerAt(instructionsLine, QStringLiteral("[Instructions]")) ? ""
                                                                       : " (no [Instructions] header found)")
      << '\n';
    s << "About: line " << aboutLine + 1
      << (headerAt(aboutLine, QStringLiteral("[About]")) ? "" : " (no [About] header found)") << '\n';
    s.flush();
    return report;
}

QJsonObject json()
{
    QJsonArray stopArray;
    for (qint32 i = 0; i < UsableStopCount(); ++i) {
        const ekskursija &stop = stops[size_t(i)];
        const StopFiles files = StopFileNames(i);
        QJsonObject entry;
        entry[QStringLiteral("number")] = i + 1;
        entry[QStringLiteral("name")] = stop.name;
        entry[QStringLiteral("row")] = QString::number(i + 1) + QLatin1Char('.') + stop.name;
        entry[QStringLiteral("sectionRead")] = stop.sectionRead;
        entry[QStringLiteral("hotspot")] = stop.sectionRead
            ? QJsonValue(QJsonObject { { QStringLiteral("x"), stop.x }, { QStringLiteral("y"), stop.y } })
            : QJsonValue(QJsonValue::Null);
        // These names follow from the stop's number alone, so they are given here even for a stop
        // without a section, where text() leaves them out.
        entry[QStringLiteral("picture")] = files.picture;
        entry[QStringLiteral("text")] = files.text;
        entry[QStringLiteral("audio")] = files.audio;
        QJsonArray slides;
        for (qsizetype j = 0; j < stop.slideFiles.size(); ++j) {
            slides.append(QJsonObject { { QStringLiteral("file"), stop.slideFiles.at(j) },
                                        { QStringLiteral("path"), SlidePath(stop.slideFiles.at(j)) },
                                        { QStringLiteral("time"), stop.slideTimes.at(j) },
                                        { QStringLiteral("caption"), stop.slideCaptions.at(j) } });
        }
        entry[QStringLiteral("slides")] = slides;
        if (!stop.sectionRead)
            entry[QStringLiteral("error")] = ErrorReport::completed(NoSectionError(i).message());
        stopArray.append(entry);
    }

    QJsonObject report;
    report[QStringLiteral("title")] = tourTitle;
    report[QStringLiteral("caption")] = tourTitle.toUpper();
    report[QStringLiteral("size")] = tourSize;
    report[QStringLiteral("stopCount")] = stopCount;
    report[QStringLiteral("lineCount")] = configLines.count();
    report[QStringLiteral("stops")] = stopArray;
    // Lines count from 1, as an editor shows them.
    report[QStringLiteral("instructionsLine")] = instructionsLine + 1;
    report[QStringLiteral("instructionsFound")]
        = headerAt(instructionsLine, QStringLiteral("[Instructions]"));
    report[QStringLiteral("aboutLine")] = aboutLine + 1;
    report[QStringLiteral("aboutFound")] = headerAt(aboutLine, QStringLiteral("[About]"));
    return report;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    bool asJson = false;
    QStringList folders;
    // Arguments are taken in order, and help or an unknown option returns at once: "--help --bad"
    // gives 0, "--bad --help" gives 2. A lone "-" counts as a folder name.
    for (const QString &argument : arguments) {
        if (argument == u"--json") {
            asJson = true;
        } else if (argument == u"--help" || argument == u"-h") {
            out << kUsage;
            out.flush();
            return 0;
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            err << "sonavia-tourcheck: unknown option " << argument << '\n' << kUsage;
            err.flush();
            return 2;
        } else {
            folders.append(argument);
        }
    }
    if (folders.size() > 1) {
        err << "sonavia-tourcheck: one folder at most\n" << kUsage;
        err.flush();
        return 2;
    }

    const QString before = QDir::currentPath();
    const QString folder = folders.value(0, QStringLiteral("."));
    if (!QFileInfo(folder).isDir() || !QDir::setCurrent(folder)) {
        err << "sonavia-tourcheck: " << folder << " is not a folder\n";
        err.flush();
        return 2;
    }
    const QString error = readCurrentFolder();
    // After a failure the globals may be half set, so neither renderer runs. The error goes to
    // `out` in the chosen format, as an object with the single key "error" for JSON; `err` is kept
    // for bad usage.
    if (asJson) {
        const QJsonObject report
            = error.isEmpty() ? json() : QJsonObject { { QStringLiteral("error"), error } };
        out << QString::fromUtf8(QJsonDocument(report).toJson(QJsonDocument::Indented));
    } else if (error.isEmpty()) {
        out << text();
    } else {
        out << "The player reports: " << error << '\n';
    }
    out.flush();
    QDir::setCurrent(before);
    return error.isEmpty() ? 0 : 1;
}

} // namespace TourReport
