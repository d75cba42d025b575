// The drawing picture: hatch loops are drawn as filled paths, a whole circle among their edges too; texts
// show their control codes as the host does and fill the box of the extent rule.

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

TEST_F(SvgPicture, TextsShowTheirSignsAndFillTheMeasuredWidth)
{
    struct Case {
        QString text;
        double height, widthFactor;
        QString shown;
        double across; // the measured width over the width of the glyphs at 0.6 em
    };
    const Case cases[] = {
        {QStringLiteral("А-А (2:1)"), 5, 1, QStringLiteral("А-А (2:1)"), 1 / 1.4},
        {QStringLiteral("90%%d"), 5, 1, QStringLiteral("90°"), 1 / 1.4},
        {QStringLiteral("%%C20%%p0,1"), 2.5, 0.8, QStringLiteral("⌀20±0,1"), 0.8 / 1.4},
        // Switches take a place in the measure but show nothing.
        {QStringLiteral("%%uab%%%"), 3, 1, QStringLiteral("ab%"), 4 / 3.0 / 1.4},
        {QStringLiteral("a<b&c"), 3, 1, QStringLiteral("a&lt;b&amp;c"), 1 / 1.4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Variant text = space.Call(u"AddText", c.text, Pt(10, 20), c.height);
        text.Put(u"ScaleFactor", c.widthFactor);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("text.svg"));
        QString error;
        ASSERT_TRUE(host::SaveSvg(doc.ToDispatch(), file, &error)) << error.toStdString();
        text.Call(u"Delete");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString svg = QString::fromUtf8(f.readAll());
        const QRegularExpressionMatch m =
            QRegularExpression(
                QStringLiteral("<text transform=\"translate\\(10,20\\) rotate\\(0\\) scale\\(([^,]*),-1\\)\" "
                               "font-size=\"([^\"]*)\"[^>]*>([^<]*)</text>"))
                .match(svg);
        ASSERT_TRUE(m.hasMatch()) << svg.toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), c.across, 1e-9);
        EXPECT_DOUBLE_EQ(m.captured(2).toDouble(), c.height * 1.4);
        EXPECT_EQ(m.captured(3), c.shown);
    }
}

} // namespace
