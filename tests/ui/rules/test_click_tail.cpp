// The tail of a click sequence: which of the events after a press that
// changed the screen are dropped, and when the tail ends.
#include "ui/rules/ClickTail.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One event fed to the tail after the press, with the answer expected for it. `after` holds the
// buttons still down once the event has happened, so a release that leaves another button held can
// be told from the last one.
struct Input
{
    QEvent::Type type;
    quint64 timeMs;
    QPoint at;
    Qt::MouseButtons after;
    bool dropped;
};

constexpr auto Press = QEvent::MouseButtonPress;
constexpr auto Release = QEvent::MouseButtonRelease;
constexpr auto Double = QEvent::MouseButtonDblClick;
constexpr auto Move = QEvent::MouseMove;
constexpr Qt::MouseButtons None = Qt::NoButton;
constexpr Qt::MouseButtons Left = Qt::LeftButton;

} // namespace

TEST(ClickTail, DropsTheRestOfTheSequenceAndNothingAfterIt)
{
    struct Case
    {
        const char *name;
        std::vector<Input> inputs; // after a press at t = 1000 at (100, 100)
    };
    const QPoint spot(100, 100);
    // The limits come from begin(1000, spot, 400, 5) below and are inclusive: a press at 1400 is
    // 400 ms on and dropped, one at 1401 is delivered. Distance counts per axis, so (5, -5) is
    // still near and (6, 0) is not. A release has no time limit: the one at 4000 is still dropped.
    // Once a press has been delivered, its own release must be delivered too, or the receiver
    // would see a button that never comes up.
    const Case cases[] = {
        { "a click: its release",
          { { Release, 1080, spot, None, true }, { Press, 2000, spot, Left, false } } },
        { "a double click: all of it, as press or double-click event",
          { { Release, 1080, spot, None, true },
            { Press, 1200, spot, Left, true },
            { Double, 1200, spot, Left, true },
            { Move, 1250, spot + QPoint(2, 0), Left, true },
            { Release, 1300, spot, None, true },
            { Press, 1500, spot, Left, false },
            { Release, 1550, spot, None, false } } },
        { "a slow release still belongs to the press", { { Release, 4000, spot, None, true } } },
        { "a second press too late is the visitor's",
          { { Release, 1080, spot, None, true },
            { Press, 1401, spot, Left, false },
            { Release, 1450, spot, None, false } } },
        { "a second press too far is the visitor's",
          { { Release, 1080, spot, None, true },
            { Press, 1200, spot + QPoint(6, 0), Left, false },
            { Release, 1250, spot, None, false } } },
        { "at the limits: still the double click",
          { { Release, 1080, spot, None, true }, { Press, 1400, spot + QPoint(5, -5), Left, true } } },
        { "moves without a button are delivered",
          { { Release, 1080, spot, None, true }, { Move, 1100, spot + QPoint(50, 0), None, false } } },
        { "a second button held: the release of the first keeps the tail",
          { { Release, 1080, spot, Qt::RightButton, true }, { Release, 1090, spot, None, true } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh tail because swallow() depends on the events before it. The
        // release at 990 shows that nothing is dropped until begin() has run.
        ClickTail tail;
        EXPECT_FALSE(tail.swallow(Release, 990, spot, None)) << "no tail before a start";
        tail.begin(1000, spot, 400, 5);
        // The order of the inputs matters: each answer depends on the state the earlier calls
        // left, so one wrong step can make the later rows of its case fail too.
        for (size_t i = 0; i < c.inputs.size(); ++i) {
            SCOPED_TRACE(i);
            const Input &in = c.inputs[i];
            EXPECT_EQ(tail.swallow(in.type, in.timeMs, in.at, in.after), in.dropped);
        }
    }
}
