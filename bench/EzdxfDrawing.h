#pragma once
// Drawings made by ezdxf, as a user's drawings are: each is made once into the build folder beside the
// benchmark programs and kept there for later runs.

#include <QFile>
#include <QProcess>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>

// The drawing Name (a file "bench-<Name>.dxf"); Body is Python run with `doc` a new R2000 document and
// `msp` its model space, after which the document is saved.
inline QString EzdxfDrawing(const char* Name, const char* Body)
{
    const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const QString path = QString::fromStdString((folder / (std::string("bench-") + Name + ".dxf")).string());
    if (QFile::exists(path))
        return path;
    const QString script = QStringLiteral("import sys, ezdxf\ndoc = ezdxf.new(\"R2000\")\nmsp = doc.modelspace()\n") +
                           QString::fromUtf8(Body) + QStringLiteral("\ndoc.saveas(sys.argv[1] + \".part\")\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    if (!p.waitForFinished(1800000) || p.exitCode() != 0 || !QFile::rename(path + QStringLiteral(".part"), path))
        throw std::runtime_error("ezdxf could not make the drawing " + path.toStdString() + ": " +
                                 p.readAllStandardError().toStdString());
    return path;
}

// 100 000 lines, five hundred to a row.
inline QString EzdxfLines100k()
{
    return EzdxfDrawing("lines-100k", R"(
for i in range(100000):
    x, y = (i % 500) * 4.0, (i // 500) * 4.0
    msp.add_line((x, y), (x + 3.75, y + 2.125))
)");
}

// Count mixed entities as a user's drawing has them: lines, circles, arcs, four-vertex polylines and texts.
inline QString EzdxfMixed(int Count)
{
    const std::string body = "n = " + std::to_string(Count) + R"(
for i in range(n // 5):
    x, y = (i % 200) * 12.0, (i // 200) * 12.0
    msp.add_line((x, y), (x + 8, y + 3))
    msp.add_circle((x + 4, y + 6), 2.5)
    msp.add_arc((x + 6, y + 2), 3, 15, 160)
    msp.add_lwpolyline([(x, y + 8), (x + 5, y + 8), (x + 5, y + 11), (x, y + 11)], close=True)
    msp.add_text("Деталь %d" % i, dxfattribs={"height": 2.5, "insert": (x + 1, y + 4)})
)";
    const std::string name = "mixed-" + std::to_string(Count);
    return EzdxfDrawing(name.c_str(), body.c_str());
}
