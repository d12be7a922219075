// The sonavia-tourcheck command: options, the check of the whole tour (or
// the catalogue report alone), the text, JSON and HTML reports and the exit
// status. See docs/tourcheck.md.
#pragma once

#include "checker/TourCheck.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

namespace TourCheckTool {

// Exit statuses.
constexpr int kClean = 0;
constexpr int kErrors = 1;
constexpr int kBadUsage = 2;
constexpr int kWarnings = 3;

// Call before the QApplication is made: the checker never shows a window, so
// it runs on the offscreen platform whatever the session offers.
void prepareEnvironment();

// `arguments` without the program name. Changes into the tour folder for the
// check and back afterwards. Run by root where the kiosk's user exists, or
// with --as-user someone else, the whole run happens in a child process with
// that user's rights (UserSwitch), whose report and exit status it hands on.
// Returns the exit status.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

// The reports of a check; `folder` is the tour folder as given.
QString textReport(const TourCheckResult &result, const QString &folder);
QJsonObject jsonReport(const TourCheckResult &result, const QString &folder, int exitStatus);
// The exit status a result gives.
int exitStatus(const TourCheckResult &result, bool strict);

} // namespace TourCheckTool
