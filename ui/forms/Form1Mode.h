// What the main window asks of the mode it runs in, so that the window holds
// no branch on which mode that is: the desktop's answers by default, the
// kiosk session's own in kiosk mode. Includes nothing of ours.
#pragma once

#include <QtGlobal>

// Whether the visitor's way out ends the program now, what becomes of a stop
// that cannot start, and whether a cover that keeps failing is reported each
// time.
class Form1Mode
{
public:
    virtual ~Form1Mode() = default;

    // Whether "Выход" or the window's close command ends the program now.
    virtual bool mayExitNow() const = 0;

    // Stop `index` could not start (its picture or its track is broken) and
    // its error is being reported; called within the start that failed.
    virtual void stopCouldNotStart(qint32 index) = 0;

    // Whether a cover that fails at a return to the start as it failed at its
    // last load is reported again.
    virtual bool reportsRepeatedCoverFailure() const = 0;

    // The desktop's answers: the visitor may always leave, the tour stays at
    // a stop that failed, and every failure is reported.
    static Form1Mode &desktop();
};
