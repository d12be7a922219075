// Reducing a picture by area averaging, on the calling thread alone.
#pragma once

#include <QImage>
#include <QSize>

namespace AreaScale {

// `image` reduced to exactly `size`: each pixel of the result is the mean of
// the part of the picture it covers, weighted by how much of each pixel it
// covers, rounded to the nearest level. The work stays on the calling thread:
// Qt's own smooth scale hands large pictures to its painting threads, which
// run at the normal share whatever the caller's priority, and so take the
// processors from the event loop while a picture is prepared in the
// background. The result is opaque (QImage::Format_RGB32).
//
// Null when this reducer does not apply: an empty size or picture, a size
// larger than the picture on either side, or a format other than RGB32,
// RGB888 and Grayscale8. The caller then scales some other way.
QImage reduced(const QImage &image, QSize size);

} // namespace AreaScale
