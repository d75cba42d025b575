#include "support/Rsvg.h"

#include "support/FileBytes.h"

#include <QProcess>
#include <QTemporaryDir>

namespace testsupport {

QImage RsvgImage(const QString& svg, double dpi, QString* why)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("picture.svg")), out = dir.filePath(QStringLiteral("picture.png"));
    if (!Write(in, svg.toUtf8())) {
        *why = QStringLiteral("cannot write ") + in;
        return {};
    }
    QProcess p;
    p.start(QStringLiteral("rsvg-convert"),
            {QStringLiteral("--dpi-x"), QString::number(dpi), QStringLiteral("--dpi-y"), QString::number(dpi),
             QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), out, in});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = QStringLiteral("rsvg-convert: ") + p.errorString() + u' ' + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QImage image(out);
    if (image.isNull())
        *why = QStringLiteral("rsvg-convert wrote no image");
    return image;
}

QRect InkBox(const QImage& image)
{
    int x0 = image.width(), y0 = image.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 192) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    return x1 < 0 ? QRect() : QRect(QPoint(x0, y0), QPoint(x1, y1));
}

} // namespace testsupport
