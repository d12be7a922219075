/*
 * Gives the desktop's answers to the main window from one object without state, made at the first
 * desktop() call and shared afterwards.
 */
#include "ui/forms/Form1Mode.h"

namespace {

class DesktopMode : public Form1Mode
{
public:
    bool mayExitNow() const override { return true; }
    void stopCouldNotStart(qint32) override { }
    bool reportsRepeatedCoverFailure() const override { return true; }
};

} // namespace

Form1Mode &Form1Mode::desktop()
{
    static DesktopMode mode;
    return mode;
}
