// The drawing picture: hatch loops are drawn as filled paths, a whole circle among their edges too.

#include "HostFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using automation::Variant;
using hosttest::HostTest;

using SvgPicture = HostTest;

TEST_F(SvgPicture, AHatchBoundedByAWholeCircleIsDrawnAsTwoHalves)
{
    const Variant hatch = space.Call(u"AddHatch", 1, QStringLiteral("ANSI31"), true);
    const Variant circle = space.Call(u"AddCircle", Pt(10, 5), 4.0);
    hatch.Call(u"AppendOuterLoop", Variant::Objects({circle.ToDispatch()}));
    circle.Call(u"Delete");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hatch.svg"));
    QString error;
    ASSERT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString svg = QString::fromUtf8(f.readAll());
    const QRegularExpressionMatch path =
        QRegularExpression(QStringLiteral("<path d=\"([^\"]*)\"[^>]*fill-opacity")).match(svg);
    ASSERT_TRUE(path.hasMatch()) << svg.toStdString();
    // From (14,5) through the opposite point (6,5) and back.
    EXPECT_EQ(path.captured(1).trimmed(), QStringLiteral("M 14 5 A 4 4 0 0 1 6 5 A 4 4 0 0 1 14 5 Z"));
}

} // namespace
