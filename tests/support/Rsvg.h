#pragma once
// A picture rendered by librsvg's rsvg-convert (scripts/setup installs it), as viewers that use the
// library show it: what the tests compare against the drawing.

#include <QImage>
#include <QString>

namespace testsupport {

// The picture as a PNG image at the resolution (pixels per inch); a null image with the reason in
// `why` when rsvg-convert refuses it or cannot be run.
QImage RsvgImage(const QString& svg, double dpi, QString* why);

// The columns and rows that hold ink (anything darker than light grey), as a rectangle of pixels;
// empty for a blank image.
QRect InkBox(const QImage& image);

} // namespace testsupport
