#pragma once
// Our drawing file. It begins as a drawing of the host's native format does, so that whatever
// reads a native drawing's preview reads ours: the version "AC1015" at offset 0, the image seeker
// at offset 13, and at the seeker the image data (start sentinel, overall size, a directory of
// entries with a header entry and a BMP entry, the data, the end sentinel). After that section it
// carries the drawing itself as our DXF text, which is what the stand-in reads back. A file of the
// native format without that text cannot be read by the stand-in.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>
#include <string_view>

namespace host {
class Document;
}

namespace host::drawingfile {

// The file's bytes: the preview (any QImage; stored as an 8-bit device-independent bitmap with its
// colour table) and the DXF text.
QByteArray Pack(const QByteArray& dxf, const QImage& preview);

// True when the bytes begin like a drawing of the native format ("AC10" and two more digits).
bool IsNative(const QByteArray& bytes);

// The preview of a native drawing's bytes, read as a preview reader reads it: the first BMP entry
// of the image directory; nullopt when there is none or it does not lie wholly within the bytes.
std::optional<QImage> Preview(const QByteArray& bytes);

// The DXF text of our file; nullopt for a native drawing without our text or with a damaged one.
std::optional<QByteArray> Payload(const QByteArray& bytes);

// The DXF text of a drawing file's bytes (named in messages): our file's payload, or the bytes
// themselves when they are not of the native format. Raises the host's automation error for a native
// drawing without our text and for a damaged or incomplete file of ours.
QByteArray TextOf(const QByteArray& bytes, const QString& name);

// The DXF text of a drawing file on disk: our file's payload, or the file itself when it is not of
// the native format. Raises as TextOf does, and when the file cannot be read.
QByteArray ReadText(const QString& path);

// Reads our file at the path into an empty document (the host's opener of native drawings); false
// with the reason when it is a native drawing without our text or a damaged file of ours.
bool Open(Document& doc, const QString& path, QString* error);

// Replaces the file at the path by the bytes, whole or not at all: a failed or interrupted write
// leaves the old file as it was. Raises the host's automation error with the reason.
void WriteWhole(const QString& path, std::string_view bytes);

// The drawing's DXF replacing the file the same way, written in pieces as they are made.
void WriteDxfFile(const QString& path, Document& doc);

// Writes Pack's bytes (WriteWhole).
void Write(const QString& path, const QByteArray& dxf, const QImage& preview);

// The preview of a drawing: its model space drawn on white, 160 x 120 pixels.
QImage PreviewOf(Document& doc);

// Reads a drawing (DXF or ours) and writes it as our drawing file with its preview
// (veldor-host pack); raises the host's automation error when either file fails.
void PackFile(const QString& drawingPath, const QString& outPath);

} // namespace host::drawingfile
