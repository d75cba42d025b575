#include "host/DrawingBytes.h"

#include <QFile>

#include <cstdint>

#include <sys/mman.h>

namespace host {

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
// Below this the file's pages are few and a huge page would be mostly zeros.
constexpr qint64 LargeFile = qint64(4) << 20;

} // namespace

DrawingBytes::DrawingBytes(QFile& file)
{
    const qint64 size = file.size() - file.pos();
    if (size >= LargeFile) {
        // One huge page more than the bytes, so that they start on its boundary.
        mapped_ = static_cast<std::size_t>(size) + HugePage;
        void* map = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map != MAP_FAILED) {
            map_ = map;
            auto* at = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(map) + HugePage - 1) & ~(HugePage - 1));
#ifdef MADV_HUGEPAGE
            ::madvise(at, static_cast<std::size_t>(size), MADV_HUGEPAGE);
#endif
            const qint64 start = file.pos();
            // A file that changed its length meanwhile is read as QFile reads it.
            if (file.read(at, size) == size && file.atEnd()) {
                bytes_ = QByteArray::fromRawData(at, size);
                return;
            }
            ::munmap(map_, mapped_);
            map_ = nullptr;
            file.seek(start);
        }
    }
    bytes_ = file.readAll();
}

DrawingBytes::~DrawingBytes()
{
    bytes_.clear();
    if (map_)
        ::munmap(map_, mapped_);
}

} // namespace host
