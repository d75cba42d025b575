// A drawing file's bytes as its reader gets them, small files and large ones alike.

#include "HostFixture.h"
#include "host/DrawingBytes.h"
#include "support/FileBytes.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace hosttest {
namespace {

QString TempFile(const char* name)
{
    static const QTemporaryDir dir;
    return dir.filePath(QString::fromUtf8(name));
}

TEST(DrawingBytes, AFileIsReadWholeFromWhereItStands)
{
    constexpr qsizetype Large = qsizetype(4) << 20; // from here on read into memory of its own
    struct Case {
        qsizetype size;
        qint64 from;
    };
    const Case cases[] = {{0, 0}, {1000, 0}, {1000, 7}, {Large - 1, 0}, {Large, 0}, {Large + 4097, 0}, {Large + 4097, 3},
                          {Large + 3, 5}};
    for (const Case& c : cases) {
        QByteArray content(c.size, Qt::Uninitialized);
        for (qsizetype k = 0; k < c.size; ++k)
            content[k] = static_cast<char>((k * 131 + k / 4096) & 0xFF);
        const QString path = TempFile("bytes.bin");
        ASSERT_TRUE(testsupport::Write(path, content));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(f.seek(c.from));
        const host::DrawingBytes bytes(f);
        EXPECT_EQ(bytes.Bytes().size(), c.size - c.from) << c.size << " from " << c.from;
        EXPECT_TRUE(bytes.Bytes() == content.mid(c.from)) << c.size << " from " << c.from;
    }
}

class LargeDrawing : public HostTest {};

TEST_F(LargeDrawing, IsOpenedAndSavedAsASmallOneIs)
{
    for (int k = 0; k < 40000; ++k)
        AddLine(k * 0.5, 1.25, k * 0.5 + 3, 2.5).Put(u"Layer", u"0");
    space.Call(u"AddText", u"Сталь 45", Pt(0, 0), 2.5);
    const QString first = TempFile("large.dxf");
    doc.Call(u"SaveAs", first);
    ASSERT_GE(QFileInfo(first).size(), qint64(4) << 20);
    Variant opened = app.Get(u"Documents").Call(u"Open", first);
    EXPECT_EQ(opened.Get(u"ModelSpace").Get(u"Count").ToInt(), 40001);
    const QString second = TempFile("large-again.dxf");
    opened.Call(u"SaveAs", second);
    EXPECT_TRUE(testsupport::Read(first) == testsupport::Read(second));
}

} // namespace
} // namespace hosttest
