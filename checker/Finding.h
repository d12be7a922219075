// One thing the tour checker found: how bad it is, a stable code, where it
// is (stop, file, catalogue line) and one plain sentence that says what
// happens on the kiosk and how to mend it.
//
// The checker may include every folder of the system: it runs the player's
// own code (catalogue/, platform/, ui/) on a tour and reports what it does.
#pragma once

#include <QList>
#include <QString>

enum class Severity {
    Note, // worth knowing
    Warning, // it plays, but almost certainly not as the author meant
    Error, // an error box, a refused start, or a stop that does not play or advance
};

struct Finding
{
    Severity severity = Severity::Note;
    QString code;
    qint32 stop = 0; // stop number from 1; 0 for the tour as a whole
    QString file; // the name as the player builds it ("Images\03.jpg"); may be empty
    qint32 line = -1; // catalogue line, counted from 1 as editors show it; -1 when none applies
    QString message;
};

// "error", "warning", "note".
QString severityName(Severity severity);

// Findings in report order: by stop (the tour's own first), then catalogue
// line, then file name, errors before warnings before notes within one place.
void sortFindings(QList<Finding> &findings);
