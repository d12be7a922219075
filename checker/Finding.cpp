/*
 * Turns severities into the words the HTML report prints and uses as CSS classes, and sorts
 * findings into report order.
 */
#include "checker/Finding.h"

#include <algorithm>
#include <limits>
#include <tuple>

QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Note:
        break;
    }
    return QStringLiteral("note");
}

void sortFindings(QList<Finding> &findings)
{
    std::stable_sort(findings.begin(), findings.end(), [](const Finding &a, const Finding &b) {
        // -1 becomes the largest value, so findings without a line come last in their stop.
        const qint32 lineA = a.line < 0 ? std::numeric_limits<qint32>::max() : a.line;
        const qint32 lineB = b.line < 0 ? std::numeric_limits<qint32>::max() : b.line;
        // Negated because Error is the highest.
        return std::make_tuple(a.stop, lineA, a.file, -int(a.severity))
            < std::make_tuple(b.stop, lineB, b.file, -int(b.severity));
    });
}
