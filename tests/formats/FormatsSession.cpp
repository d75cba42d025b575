#include "FormatsSession.h"

#include "core/Database.h"
#include "core/VeldorCommon.h"
#include "core/VeldorOptions.h"
#include "forms/Forms.h"
#include "forms/Messages.h"
#include "host/Document.h"
#include "host/DrawingFile.h"
#include "host/Dxf.h"
#include "support/FileBytes.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace formatstest {

using automation::Variant;

namespace {

const char* const DefaultSchema = "CREATE TABLE Formats (ID INTEGER PRIMARY KEY, BlockName TEXT, ActiveLayer TEXT, "
                                  "ActiveTextStyle TEXT, ActiveDimStyle TEXT, Description TEXT, Thumbnail BLOB, "
                                  "DwgFile BLOB)";

} // namespace

void FormatsSession::SetUp()
{
    HostSession::SetUp();
    ModuleFileName = dir.filePath(QStringLiteral("Veldor.so"));
    forms::ClearMessageLog();
}

void FormatsSession::TearDown()
{
    forms::SetMessageResponder(nullptr);
    forms::ClearDialogAnswers();
    HostSession::TearDown();
}

void FormatsSession::MakeLibrary(const std::vector<FormatRow>& Rows, const QString& Schema) const
{
    QFile::remove(LibraryFile());
    {
        QFile f(LibraryFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    db::Connection c;
    c.Open(LibraryFile(), false);
    c.Exec(Schema.isEmpty() ? QString::fromLatin1(DefaultSchema) : Schema);
    for (const FormatRow& r : Rows) {
        db::Statement s(c,
                        QStringLiteral("INSERT INTO Formats (BlockName, ActiveLayer, ActiveTextStyle, ActiveDimStyle, "
                                       "Description, DwgFile, Thumbnail) VALUES (?, ?, ?, ?, ?, ?, ?)"));
        int i = 1;
        for (const QVariant* v :
             {&r.blockName, &r.layer, &r.textStyle, &r.dimStyle, &r.description, &r.dwgFile, &r.thumbnail})
            s.Bind(i++, *v);
        s.Step();
    }
}

QString FormatsSession::MakeDrawing(const QString& Name, const QString& Layer, const QString& Comments,
                                    double Width) const
{
    const Variant before = app.Get(u"ActiveDocument");
    const Variant d = app.Get(u"Documents").Call(u"Add");
    d.Put(u"ActiveLayer", d.Get(u"Layers").Call(u"Add", Layer));
    d.Put(u"ActiveTextStyle", d.Get(u"TextStyles").Call(u"Add", QStringLiteral("ГОСТ")));
    d.Put(u"ActiveDimStyle", d.Get(u"DimStyles").Call(u"Add", QStringLiteral("ЕСКД")));
    d.Get(u"SummaryInfo").Put(u"Comments", Comments);
    const Variant ms = d.Get(u"ModelSpace");
    ms.Call(u"AddLine", Pt(0, 0), Pt(Width, 0));
    ms.Call(u"AddLine", Pt(Width, 0), Pt(Width, 297));
    ms.Call(u"AddLine", Pt(Width, 297), Pt(0, 297));
    ms.Call(u"AddLine", Pt(0, 297), Pt(0, 0));
    const Variant def = d.Get(u"ModelSpace");
    def.Call(u"AddAttribute", 2.5, 0, QStringLiteral("Обозначение"), Pt(Width - 100, 40), QStringLiteral("DOC_DES"),
             QString());
    host::Document& doc = *host::HostCast<host::Document>(d);
    const QString path = dir.filePath(Name);
    host::drawingfile::Write(path, QByteArray::fromStdString(host::WriteDxf(doc)), host::drawingfile::PreviewOf(doc));
    d.Call(u"Close");
    app.Put(u"ActiveDocument", before);
    return path;
}

FormatRow FormatsSession::RowFor(const QString& Path) const
{
    const QByteArray bytes = testsupport::Read(Path);
    const auto preview = host::drawingfile::Preview(bytes);
    QByteArray bmp;
    if (preview) {
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        preview->save(&buffer, "BMP");
    }
    return {QFileInfo(Path).completeBaseName(),
            QStringLiteral("Рамка"),
            QStringLiteral("ГОСТ"),
            QStringLiteral("ЕСКД"),
            QStringLiteral("Формат ") + QFileInfo(Path).completeBaseName(),
            bytes,
            bmp};
}

QStringList FormatsSession::StoredRows() const
{
    db::Connection c;
    c.Open(LibraryFile());
    db::Statement s(c, QStringLiteral("SELECT ID, BlockName FROM Formats ORDER BY ID"));
    QStringList rows;
    while (s.Step())
        rows << s.Column(0).toString() + u':' + s.Column(1).toString();
    return rows;
}

QVariant FormatsSession::StoredField(int Id, const char* Field) const
{
    db::Connection c;
    c.Open(LibraryFile());
    db::Statement s(c, QStringLiteral("SELECT %1 FROM Formats WHERE ID = ?").arg(QLatin1StringView(Field)));
    s.Bind(1, Id);
    return s.Step() ? s.Column(0) : QVariant();
}

void FormatsSession::ResetOptions() const
{
    QFile::remove(iniFile);
}

void FormatsSession::SetStoredPoint(bool InsToPnt, double X, double Y) const
{
    TVeldorOpt options(iniFile);
    options.Formats.InsToPnt = InsToPnt;
    options.Formats.InsPntX = X;
    options.Formats.InsPntY = Y;
    options.Formats.InsPntZ = 0.0;
}

} // namespace formatstest
