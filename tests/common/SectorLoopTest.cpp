#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "support/HostSession.h"

#include <QFile>

#include <cmath>

using automation::Variant;

namespace {

class SectorLoop : public testsupport::HostSession {
protected:
    void SetUp() override
    {
        HostSession::SetUp();
        CreateOptions();
    }
};

// Quadrants and halves of a circle of radius 10 at (2, 3, 4): area and extent of the fill.
TEST_F(SectorLoop, SectorLoopsFillTheirPartOfTheCircle)
{
    const double r = 10, quarter = M_PI * r * r / 4, half = 2 * quarter;
    struct Case {
        int sector;
        double area;
        double x0, y0, x1, y1; // extent around the centre
    };
    const Case cases[] = {
        {1, quarter, 0, 0, r, r},  {2, quarter, 0, -r, r, 0}, {3, quarter, -r, -r, 0, 0}, {4, quarter, -r, 0, 0, r},
        {5, half, 0, -r, r, r},    {6, half, -r, -r, r, 0},   {7, half, -r, -r, 0, r},    {8, half, -r, 0, r, r},
    };
    for (const Case& c : cases) {
        const int before = space.Get(u"Count").ToInt();
        const Variant hatch = space.Call(u"AddHatch", 1, u"SOLID", true);
        AppendSectorLoop(hatch, static_cast<std::uint8_t>(c.sector), r, Pt(2, 3, 4));
        EXPECT_EQ(space.Get(u"Count").ToInt(), before + 1) << "only the hatch stays, sector " << c.sector;
        EXPECT_NEAR(hatch.Get(u"Area").ToDouble(), c.area, 1e-6) << c.sector;
        Variant lo, hi;
        hatch.Call(u"GetBoundingBox", Variant::ByRef(&lo), Variant::ByRef(&hi));
        const auto a = lo.ToDoubles(), b = hi.ToDoubles();
        EXPECT_NEAR(a[0], 2 + c.x0, 1e-9) << c.sector;
        EXPECT_NEAR(a[1], 3 + c.y0, 1e-9) << c.sector;
        EXPECT_NEAR(b[0], 2 + c.x1, 1e-9) << c.sector;
        EXPECT_NEAR(b[1], 3 + c.y1, 1e-9) << c.sector;
        EXPECT_EQ(a[2], 4) << "the fill lies in the circle's plane, sector " << c.sector;
        EXPECT_EQ(b[2], 4) << c.sector;
        EXPECT_EQ(hatch.Get(u"Elevation").ToDouble(), 4) << c.sector;
    }

    // The elevation moves with the fill and is what the drawing file and the picture keep.
    const Variant moved = space.Call(u"Item", space.Get(u"Count").ToInt() - 1);
    moved.Call(u"Move", Pt(0, 0, 0), Pt(1, 1, 2));
    EXPECT_EQ(moved.Get(u"Elevation").ToDouble(), 6);
    const QString dxf = dir.filePath(QStringLiteral("sectors.dxf")), svg = dir.filePath(QStringLiteral("sectors.svg"));
    QString error;
    ASSERT_TRUE(host::SaveDxf(doc.ToDispatch(), dxf, &error)) << error.toStdString();
    ASSERT_TRUE(host::SaveSvg(doc.ToDispatch(), svg, &error)) << error.toStdString();
    QFile file(dxf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split(u'\n');
    QList<double> elevations; // group 30 of each hatch's elevation point
    for (qsizetype i = 0; i + 5 < lines.size(); ++i)
        if (lines[i].trimmed() == u"AcDbHatch" && lines[i + 5].trimmed() == u"30")
            elevations << lines[i + 6].trimmed().toDouble();
    EXPECT_EQ(elevations, (QList<double>{4, 4, 4, 4, 4, 4, 4, 6}));
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    EXPECT_EQ(picture.readAll().count("data-elevation=\"4\""), 7);
}

TEST_F(SectorLoop, SectorLoopLeavesNoConstructionWhenTheHostRefuses)
{
    struct Case {
        const char* member;
        int sector;
        double radius;
    };
    const Case cases[] = {{"Evaluate", 1, 10}, {"AppendOuterLoop", 6, 10}, {nullptr, 3, 0}, {nullptr, 11, 10}};
    for (const Case& c : cases) {
        host::ClearFaults();
        const Variant hatch = space.Call(u"AddHatch", 1, u"SOLID", true);
        const int before = space.Get(u"Count").ToInt();
        if (c.member)
            host::FailCall(QString::fromLatin1(c.member), 1, host::ErrInvalidInput);
        EXPECT_THROW(AppendSectorLoop(hatch, static_cast<std::uint8_t>(c.sector), c.radius, Pt(0, 0)), automation::Exception)
            << c.sector;
        EXPECT_EQ(space.Get(u"Count").ToInt(), before) << c.sector;
        hatch.Call(u"Delete");
    }
}

} // namespace
