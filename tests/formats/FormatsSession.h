#pragma once
// A connected session for the sheet-format command: the library's folder is the test's, with a format
// library made by the test from drawings the stand-in host writes.

#include "support/HostSession.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace formatstest {

// One row of the table Formats; a null field is written as NULL.
struct FormatRow {
    QVariant blockName, layer, textStyle, dimStyle, description, dwgFile, thumbnail;
};

class FormatsSession : public testsupport::HostSession {
protected:
    void SetUp() override;
    void TearDown() override;

    QString LibraryFile() const { return dir.filePath(QStringLiteral("Formats.s3db")); }
    // Writes the library with the schema (or the given one) and the rows.
    void MakeLibrary(const std::vector<FormatRow>& Rows, const QString& Schema = QString()) const;
    // A drawing file of our format: a frame on the layer Layer (made current, with the text style and
    // dimension style of those names current too), the comments given, the preview drawn from it.
    QString MakeDrawing(const QString& Name, const QString& Layer, const QString& Comments, double Width = 420) const;
    // A row for the drawing file: its name, the current layer and styles, comments, bytes and preview.
    FormatRow RowFor(const QString& Path) const;
    // The table as stored: each row's ID and BlockName, "ID:Name", in key order.
    QStringList StoredRows() const;
    QVariant StoredField(int Id, const char* Field) const;
    // Removes the library's options file so that every run starts from the defaults.
    void ResetOptions() const;
    // The stored insertion point asked for through the options file: "InsToPnt" and the point.
    void SetStoredPoint(bool InsToPnt, double X, double Y) const;
};

} // namespace formatstest
