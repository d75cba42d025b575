#pragma once
// A drawing file's bytes, read whole for its reader.

#include <QByteArray>

#include <cstddef>

class QFile;

namespace host {

// A large file's bytes are read into memory of their own, on huge pages where the system offers them:
// tens of megabytes then take a few page faults instead of thousands, and on a virtual machine, whose
// first touch of a page costs tens of microseconds, those faults cost more than the reading itself.
// A smaller file, or one the system gives no such memory for, is read as QFile reads it.
class DrawingBytes {
public:
    // The file is open for reading; its bytes from where it stands to its end.
    explicit DrawingBytes(QFile& file);
    ~DrawingBytes();
    DrawingBytes(const DrawingBytes&) = delete;
    DrawingBytes& operator=(const DrawingBytes&) = delete;

    // Valid while this object lives: a copy shares the memory, it does not hold it.
    const QByteArray& Bytes() const { return bytes_; }

private:
    void* map_ = nullptr;
    std::size_t mapped_ = 0;
    QByteArray bytes_;
};

} // namespace host
