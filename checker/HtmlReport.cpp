/*
 * Turns the result of a check into one HTML string and saves it as the report. page() works
 * downwards from the heading through the findings for the whole tour, the start-up views and the
 * map to one section per stop, asking the helpers for finished pieces of HTML or SVG. Tour text
 * passes through esc() on its way into those pieces, and pictures become data URIs, so the page
 * refers to no other file. Nothing here changes the result; the findings appear in the order in
 * which the list holds them. write() joins page() and writePage(), and writePage() also takes
 * bytes that were made elsewhere.
 */
#include "checker/HtmlReport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {

// Width in SVG units of the longest span a timeline shows. The drawing itself is 80 units wider
// and its view box starts at -10, which leaves 10 units on the left and 70 on the right for the
// label at the end.
constexpr int kTimelineWidth = 880;

QString esc(const QString &text)
{
    // This escapes <, >, & and the double quote but not the single quote, so an attribute that
    // takes escaped text has to stand in double quotes.
    return text.toHtmlEscaped();
}

QString dataUri(const QImage &image, const char *format = "JPEG")
{
    // A null image gives an empty string, which would leave an img without a source; the callers
    // therefore test for null before they build the element.
    if (image.isNull())
        return QString();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // JPEG has no alpha channel, so the image is brought to plain RGB first; 85 is the JPEG
    // quality.
    image.convertToFormat(QImage::Format_RGB32).save(&buffer, format, 85);
    // The format name in lower case doubles as the MIME subtype: "JPEG" gives image/jpeg.
    return QStringLiteral("data:image/%1;base64,").arg(QString::fromLatin1(format).toLower())
        + QString::fromLatin1(bytes.toBase64());
}

QString screenName(QSize s)
{
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QString clock(qint64 ms)
{
    // Minutes are not carried into hours and parts of a second are dropped: 83500 ms gives 01:23
    // and 3725000 ms gives 62:05.
    return QStringLiteral("%1:%2")
        .arg(ms / 60000, 2, 10, QLatin1Char('0'))
        .arg((ms / 1000) % 60, 2, 10, QLatin1Char('0'));
}

// Lists the findings whose stop number equals `stop`; 0 selects those of the tour as a whole. When
// none match, a line saying so takes the place of an empty list.
QString findingsList(const QList<Finding> &findings, qint32 stop)
{
    QString html;
    for (const Finding &f : findings) {
        if (f.stop != stop)
            continue;
        QString place = f.file == u"config.txt" && f.line >= 0 ? QString() : esc(f.file);
        if (f.line >= 0)
            place += (place.isEmpty() ? QString() : QStringLiteral(", "))
                + QStringLiteral("config.txt line %1").arg(f.line);
        // The severity name serves both as the visible label and as the CSS class, so a changed
        // name needs a matching rule in kStyle. One arg() call fills all four places, so a percent
        // sign in a message is not taken for a placeholder.
        html += QStringLiteral(
                    "<li class=\"%1\"><span class=\"sev\">%1</span> <code>%2</code> %3<br/>%4</li>\n")
                    .arg(severityName(f.severity), esc(f.code),
                         place.isEmpty() ? QString()
                                         : QStringLiteral("<span class=\"place\">%1</span>").arg(place),
                         esc(f.message));
    }
    return html.isEmpty() ? QStringLiteral("<p class=\"clean\">No findings.</p>\n")
                          : QStringLiteral("<ul class=\"findings\">\n") + html + QStringLiteral("</ul>\n");
}

// The track drawn to scale: the slide marks with their captions above, the
// text timer's steps below (for the first target screen).
QString timeline(const StopFacts &stop)
{
    // The span reaches at least one second past the latest slide, so a slide due after the end of
    // the track still lands on the drawing. With a track of 60000 ms and a slide at 90000 ms it is
    // 91000 ms, and the track takes 580 of the 880 units.
    qint64 span = stop.lengthMs;
    for (const SlideFacts &slide : stop.slides)
        span = qMax<qint64>(span, slide.timeMs + 1000);
    // This also keeps the scale below from dividing by zero.
    if (span <= 0)
        return QStringLiteral("<p class=\"clean\">No track length: nothing to draw.</p>\n");
    const double scale = double(kTimelineWidth) / double(span);
    const int rows = int(stop.slides.size());
    // Each slide has its own row of 16 units above the track, so captions close in time do not
    // cover each other: three slides put the track at 66 and make the drawing 110 high.
    const int top = 18 + rows * 16;
    const int height = top + 44;
    QString svg = QStringLiteral("<svg class=\"timeline\" width=\"%1\" height=\"%2\" viewBox=\"-10 0 %1 %2\" "
                                 "xmlns=\"http://www.w3.org/2000/svg\">\n")
                      .arg(kTimelineWidth + 80)
                      .arg(height);
    // An unknown length is negative; the track is then drawn with no width and gets no end label.
    const int trackWidth = stop.lengthMs > 0 ? int(stop.lengthMs * scale) : 0;
    svg += QStringLiteral("<rect x=\"0\" y=\"%1\" width=\"%2\" height=\"14\" class=\"track\"/>\n")
               .arg(top)
               .arg(trackWidth);
    if (stop.lengthMs >= 0) {
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"end\">%3 end</text>\n")
                   .arg(trackWidth + 3)
                   .arg(top + 11)
                   .arg(clock(stop.lengthMs));
    }
    // Whole seconds along the track, every 5 s.
    for (qint64 t = 0; stop.lengthMs > 0 && t <= stop.lengthMs; t += 5000) {
        // The position is worked out from t each time rather than added up, so rounding to whole
        // units does not build up along the track.
        const int x = int(t * scale);
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" class=\"sec\"/>")
                   .arg(x)
                   .arg(top + 14)
                   .arg(top + 18);
        // Labels stand at every second mark only, which leaves room for the mm:ss text.
        if (t % 10000 == 0)
            svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"tick\">%3</text>\n")
                       .arg(x)
                       .arg(top + 28)
                       .arg(clock(t));
    }
    if (!stop.screens.isEmpty()) {
        const ScreenFacts &facts = stop.screens.first();
        // A step of 0 means the text was not timed or does not scroll; without this test the loop
        // below would not move along the track.
        if (facts.scrollStepMs > 0) {
            int line = 0;
            // The first line scrolls one full step after the start, so no mark stands at 0. The
            // cap of 2000 marks keeps a tiny step from swelling the page.
            for (qint64 t = facts.scrollStepMs; t <= stop.lengthMs && line < 2000;
                 t += facts.scrollStepMs, ++line) {
                // One decimal place is kept because steps can lie closer together than one unit.
                svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" class=\"scroll\"/>")
                           .arg(t * scale, 0, 'f', 1)
                           .arg(top + 32)
                           .arg(top + 40);
            }
        }
    }
    for (int j = 0; j < rows; ++j) {
        const SlideFacts &slide = stop.slides.at(j);
        // A slide whose time could not be read has no place on the track; its row stays empty
        // because rows go by the slide's index.
        if (slide.timeMs < 0)
            continue;
        const int x = int(slide.timeMs * scale);
        // The same limit as for the finding slide-after-track-end: a slide due exactly at the end
        // counts as late.
        const bool late = stop.lengthMs >= 0 && slide.timeMs >= stop.lengthMs;
        const int y = 14 + j * 16;
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" class=\"%4\"/>\n")
                   .arg(x)
                   .arg(y + 2)
                   .arg(top + 14)
                   .arg(late ? QStringLiteral("late") : QStringLiteral("mark"));
        // A caption near the right end runs leftwards from its mark.
        const bool leftwards = x > kTimelineWidth * 3 / 5;
        // Time and caption go in with one arg() call, so a caption that holds "%1" stays as it was
        // written.
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"%3\"%4>%5 %6</text>\n")
                   .arg(leftwards ? x - 3 : x + 3)
                   .arg(y)
                   .arg(late ? QStringLiteral("late") : QStringLiteral("caption"),
                        leftwards ? QStringLiteral(" text-anchor=\"end\"") : QString(), esc(slide.time),
                        esc(slide.caption));
    }
    svg += QStringLiteral("</svg>\n");
    return svg;
}

// Draws the map preview with the hotspots on top. The drawing's units are the preview's pixels, so
// hotspot positions, which are in pixels of the full map, are multiplied by mapScale.
QString mapSection(const TourCheckResult &result)
{
    if (result.mapSize.isEmpty() || result.mapPreview.isNull())
        return QStringLiteral(
            "<p class=\"clean\">The map could not be loaded; see the findings above.</p>\n");
    const double k = result.mapScale;
    const int w = result.mapPreview.width();
    const int h = result.mapPreview.height();
    // The colours come from the finding codes, so these strings have to match the ones checkMap()
    // gives out.
    QSet<qint32> flagged;
    QSet<qint32> offMap;
    for (const Finding &f : result.findings) {
        if (f.code == u"hotspot-near-edge")
            flagged.insert(f.stop);
        if (f.code == u"hotspot-off-map")
            offMap.insert(f.stop);
    }
    // Both squares of an overlapping pair (the finding names the pair on the first).
    for (const StopFacts &a : result.stops) {
        for (const StopFacts &b : result.stops) {
            // Comparing the numbers visits each pair once. A square is 39 pixels wide, so centres
            // 38 apart still share one column of pixels and centres 39 apart just clear each
            // other. The 64-bit difference cannot overflow on extreme coordinates.
            if (a.number < b.number && a.sectionRead && b.sectionRead
                && qAbs(qint64(a.hotspot.x()) - b.hotspot.x()) <= 38
                && qAbs(qint64(a.hotspot.y()) - b.hotspot.y()) <= 38) {
                flagged.insert(a.number);
                flagged.insert(b.number);
            }
        }
    }
    // Room around the map for hotspots that lie outside it.
    double minX = 0, minY = 0, maxX = w, maxY = h;
    for (const StopFacts &stop : result.stops) {
        if (!stop.sectionRead)
            continue;
        // 40 pixels of the full map around the centre hold the square's 19 with some room to
        // spare; stops whose section was not read have no position to make room for.
        minX = qMin(minX, (stop.hotspot.x() - 40) * k);
        minY = qMin(minY, (stop.hotspot.y() - 40) * k);
        maxX = qMax(maxX, (stop.hotspot.x() + 40) * k);
        maxY = qMax(maxY, (stop.hotspot.y() + 40) * k);
    }
    // Room for the label of a hotspot beyond the map.
    if (!offMap.isEmpty()) {
        // Only a side that has already grown gets label room, in preview units; the right side
        // gets the most because the labels run that way.
        minX -= minX < 0 ? 40 : 0;
        maxX += maxX > w ? 180 : 0;
        minY -= minY < 0 ? 30 : 0;
        maxY += maxY > h ? 30 : 0;
    }
    // At most half the preview's size is added on each side. Without this limit a mistyped
    // coordinate such as 100000 would shrink the map to a speck.
    minX = qMax(minX, -0.5 * w);
    minY = qMax(minY, -0.5 * h);
    maxX = qMin(maxX, 1.5 * w);
    maxY = qMin(maxY, 1.5 * h);
    QString svg
        = QStringLiteral("<svg class=\"map\" viewBox=\"%1 %2 %3 %4\" xmlns=\"http://www.w3.org/2000/svg\">\n")
              .arg(minX, 0, 'f', 0)
              .arg(minY, 0, 'f', 0)
              .arg(maxX - minX, 0, 'f', 0)
              .arg(maxY - minY, 0, 'f', 0);
    svg += QStringLiteral("<image x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" href=\"%3\"/>\n")
               .arg(w)
               .arg(h)
               .arg(dataUri(result.mapPreview));
    svg += QStringLiteral("<rect x=\"0\" y=\"0\" width=\"%1\" height=\"%2\" class=\"mapedge\"/>\n")
               .arg(w)
               .arg(h);
    // A square keeps at least 6 units so that it can be seen on a much reduced map: at a scale of
    // 0.1 the true size would be 3.9.
    const double side = qMax(39 * k, 6.0);
    for (const StopFacts &stop : result.stops) {
        if (!stop.sectionRead)
            continue;
        double cx = stop.hotspot.x() * k;
        double cy = stop.hotspot.y() * k;
        const bool outside = offMap.contains(stop.number);
        // An off-map hotspot is drawn at the edge of the room around the map.
        cx = qBound(minX + side, cx, maxX - side - (outside && cx > w ? 170 : 0));
        cy = qBound(minY + side, cy, maxY - side);
        // Being off the map wins over being near the edge or overlapping, so a stop with both
        // faults is drawn in red.
        const QString cls = outside
            ? QStringLiteral("hot off")
            : (flagged.contains(stop.number) ? QStringLiteral("hot warn") : QStringLiteral("hot"));
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" class=\"%4\"/>")
                   .arg(cx - side / 2, 0, 'f', 1)
                   .arg(cy - side / 2, 0, 'f', 1)
                   .arg(side, 0, 'f', 1)
                   .arg(cls);
        svg += QStringLiteral("<text x=\"%1\" y=\"%2\" class=\"num\">%3%4</text>\n")
                   .arg(cx + side / 2 + 2, 0, 'f', 1)
                   .arg(cy + 4, 0, 'f', 1)
                   .arg(stop.number)
                   .arg(outside ? QStringLiteral(" (off the map)") : QString());
    }
    svg += QStringLiteral("</svg>\n");
    // The size named here is that of the real map, not of the embedded preview.
    return QStringLiteral(
               "<p>karta.jpg, %1x%2 pixels; each square is a stop's 39x39 hotspot, numbered by stop. "
               "<span class=\"legend warn\">orange</span>: overlapping or at the edge; "
               "<span class=\"legend off\">red</span>: outside the map.</p>\n")
               .arg(result.mapSize.width())
               .arg(result.mapSize.height())
        + svg;
}

// The class names here are the ones the fragments above write, so both have to change together.
// The .late rule sets stroke and fill because it is used on lines and on text alike; .num paints
// its white outline behind the digits so that they stay readable on the map.
const char kStyle[] = R"(
body { font-family: "DejaVu Sans", sans-serif; margin: 24px; color: #1d2330; background: #f4f5f8; }
h1 { margin-bottom: 4px; } h2 { margin-top: 36px; border-bottom: 2px solid #9aa7c2; padding-bottom: 4px; }
.summary span { display: inline-block; padding: 3px 10px; border-radius: 10px; margin-right: 6px; color: #fff; }
.summary .error { background: #c0392b; } .summary .warning { background: #d68910; } .summary .note { background: #5d6d7e; }
ul.findings { list-style: none; padding: 0; }
ul.findings li { background: #fff; margin: 6px 0; padding: 8px 10px; border-left: 6px solid #5d6d7e; }
ul.findings li.error { border-color: #c0392b; } ul.findings li.warning { border-color: #d68910; }
.sev { font-weight: bold; text-transform: uppercase; font-size: 80%; }
.place { color: #566; font-size: 90%; }
.clean { color: #1e8449; }
.thumbs { display: flex; flex-wrap: wrap; gap: 10px; }
figure { margin: 0; background: #fff; padding: 6px; border: 1px solid #ccd; }
figure img { display: block; max-width: 240px; max-height: 180px; }
figcaption { font-size: 80%; max-width: 240px; }
.views img { max-width: 560px; width: 100%; border: 1px solid #889; }
.views figure img { max-width: 560px; max-height: none; } .views figcaption { max-width: 560px; }
svg.timeline { background: #fff; border: 1px solid #ccd; font-size: 11px; }
.track { fill: #7f9cc9; } .sec { stroke: #556; } .tick { fill: #556; font-size: 10px; }
.mark { stroke: #1d2330; stroke-width: 1.5; } .late { stroke: #c0392b; fill: #c0392b; stroke-width: 1.5; }
.caption { fill: #1d2330; } .end { fill: #1d2330; font-weight: bold; }
.scroll { stroke: #27ae60; }
svg.map { width: 100%; max-width: 1100px; background: #dde; border: 1px solid #889; }
.mapedge { fill: none; stroke: #333; stroke-width: 2; }
.hot { fill: rgba(41,128,185,0.35); stroke: #1f4e79; stroke-width: 3; }
.hot.warn { fill: rgba(214,137,16,0.45); stroke: #935f0b; } .hot.off { fill: rgba(192,57,43,0.5); stroke: #922b21; }
.num { font-size: 20px; font-weight: bold; fill: #111; paint-order: stroke; stroke: #fff; stroke-width: 3px; }
.legend.warn { color: #935f0b; font-weight: bold; } .legend.off { color: #922b21; font-weight: bold; }
.meta { color: #445; }
)";

} // namespace

namespace HtmlReport {

// Each entry of `views` belongs to one screen, and its `stops` follow the same order as
// result.stops, because the two are matched by index below.
QString page(const TourCheckResult &result, const QList<ViewRenderer::Views> &views, const QString &folder)
{
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\"/>\n");
    // Title and style go in with one call, so the percent signs in either are left alone.
    html += QStringLiteral("<title>Tour check: %1</title>\n<style>%2</style>\n</head>\n<body>\n")
                .arg(esc(result.title), QString::fromUtf8(kStyle));
    html += QStringLiteral("<h1>%1</h1>\n<p class=\"meta\">%2 \u00B7 ")
                .arg(esc(result.title.isEmpty() ? QStringLiteral("(no title)") : result.title), esc(folder));
    if (!result.readAs.isEmpty())
        html += QStringLiteral("read with the rights of the user %1 \u00B7 ").arg(esc(result.readAs));
    html += QStringLiteral("target screens:");
    for (const QSize &screen : result.screens)
        html += u' ' + screenName(screen);
    // Picks the singular for exactly 1, so 0 reads "0 errors".
    auto counted = [&result](Severity severity, const char *one, const char *many) {
        const int n = result.count(severity);
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    html += QStringLiteral(
                "</p>\n<p class=\"summary\"><span class=\"error\">%1</span><span class=\"warning\">%2"
                "</span><span class=\"note\">%3</span></p>\n")
                .arg(counted(Severity::Error, "error", "errors"),
                     counted(Severity::Warning, "warning", "warnings"),
                     counted(Severity::Note, "note", "notes"));

    html += QStringLiteral("<h2 id=\"tour\">The tour as a whole</h2>\n") + findingsList(result.findings, 0);
    for (const ViewRenderer::Views &v : views) {
        // A problem with one screen's views is told as a line of text, and the rest of the page is
        // built all the same.
        if (!v.problem.isEmpty())
            html += QStringLiteral("<p class=\"place\">%1: %2.</p>\n")
                        .arg(screenName(v.screen), esc(v.problem));
    }
    html += QStringLiteral("<div class=\"views thumbs\">\n");
    for (const ViewRenderer::Views &v : views) {
        if (!v.start.isNull())
            html += QStringLiteral(
                        "<figure><img alt=\"start-up on %1\" src=\"%2\"/><figcaption>At start-up on a %1 "
                        "screen</figcaption></figure>\n")
                        .arg(screenName(v.screen), dataUri(v.start));
    }
    html += QStringLiteral("</div>\n<h2 id=\"map\">The map</h2>\n") + mapSection(result);

    for (qsizetype i = 0; i < result.stops.size(); ++i) {
        const StopFacts &stop = result.stops.at(i);
        // The name is filled in last, so nothing in it can be taken for a later placeholder.
        html += QStringLiteral("<h2 id=\"stop-%1\">Stop %1: %2</h2>\n").arg(stop.number).arg(esc(stop.name));
        QStringList meta;
        if (stop.lengthMs >= 0)
            meta.append(QStringLiteral("track %1 (%2)").arg(clock(stop.lengthMs), esc(stop.audioKind)));
        if (!stop.textKind.isEmpty())
            meta.append(QStringLiteral("text: %1").arg(esc(stop.textKind)));
        for (const ScreenFacts &facts : stop.screens) {
            meta.append(QStringLiteral("%1: %2 display lines, %3 visible, one line every %4 ms")
                            .arg(screenName(facts.screen))
                            .arg(facts.displayLines)
                            .arg(facts.visibleLines)
                            .arg(facts.scrollStepMs));
        }
        html += QStringLiteral("<p class=\"meta\">%1</p>\n").arg(meta.join(QStringLiteral(" \u00B7 ")));
        html += findingsList(result.findings, stop.number);
        html += QStringLiteral("<div class=\"thumbs\">\n");
        if (!stop.thumbnail.isNull())
            html += QStringLiteral(
                        "<figure><img alt=\"%1\" src=\"%2\"/><figcaption>%1 (%3x%4)</figcaption></figure>\n")
                        .arg(esc(stop.picture), dataUri(stop.thumbnail))
                        .arg(stop.pictureSize.width())
                        .arg(stop.pictureSize.height());
        for (const SlideFacts &slide : stop.slides) {
            // A slide without a thumbnail is left out here only; its findings and its timeline
            // mark still appear.
            if (slide.thumbnail.isNull())
                continue;
            html += QStringLiteral(
                        "<figure><img alt=\"%1\" src=\"%2\"/><figcaption>%3 %4</figcaption></figure>\n")
                        .arg(esc(slide.path), dataUri(slide.thumbnail), esc(slide.time), esc(slide.caption));
        }
        html
            += QStringLiteral("</div>\n<p class=\"meta\">Timeline: slide marks with their captions above the "
                              "track, the text's scroll steps (green, %1) below it.</p>\n")
                   .arg(stop.screens.isEmpty() ? QString() : screenName(stop.screens.first().screen));
        html += timeline(stop);
        html += QStringLiteral("<div class=\"views thumbs\">\n");
        for (const ViewRenderer::Views &v : views) {
            // value() gives a null image when this screen has no view for the stop, and the figure
            // is then left out.
            const QImage view = v.stops.value(i);
            if (view.isNull())
                continue;
            html += QStringLiteral("<figure><img alt=\"stop %1 on %2\" src=\"%3\"/><figcaption>At the start "
                                   "of the stop on a "
                                   "%2 screen</figcaption></figure>\n")
                        .arg(stop.number)
                        .arg(screenName(v.screen), dataUri(view));
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body>\n</html>\n");
    return html;
}

QString write(const TourCheckResult &result, const QList<ViewRenderer::Views> &views, const QString &dir,
              const QString &folder)
{
    // UTF-8 matches the charset that the page declares in its head.
    return writePage(page(result, views, folder).toUtf8(), dir);
}

QString writePage(const QByteArray &page, const QString &dir)
{
    // mkpath() also succeeds when the folder is already there, so a second check can write to the
    // same place.
    if (!QDir().mkpath(dir))
        return QStringLiteral("cannot make the folder %1").arg(dir);
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failure leaves
    // an earlier report whole.
    QSaveFile file(dir + QStringLiteral("/index.html"));
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1").arg(file.fileName());
    file.write(page);
    // commit() also fails when the write before it failed, so this one test covers both.
    if (!file.commit())
        return QStringLiteral("cannot write %1").arg(file.fileName());
    return QString();
}

} // namespace HtmlReport
