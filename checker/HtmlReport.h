// The report page of a check: one self-contained HTML file (every picture
// embedded, no script, nothing fetched) that shows per stop its picture and
// slides, a timeline of its track drawn to scale with the slide marks, the
// captions and the text's scroll steps, and what the visitor sees at its
// start on each target screen; and the map with every hotspot drawn.
#pragma once

#include "checker/TourCheck.h"
#include "checker/ViewRenderer.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace HtmlReport {

// The page as text.
QString page(const TourCheckResult &result, const QList<ViewRenderer::Views> &views, const QString &folder);

// Writes `dir`/index.html, making `dir`; returns why it could not, or empty.
QString write(const TourCheckResult &result, const QList<ViewRenderer::Views> &views, const QString &dir,
              const QString &folder);
// The same for a page made elsewhere (by the check with another user's rights).
QString writePage(const QByteArray &page, const QString &dir);

} // namespace HtmlReport
