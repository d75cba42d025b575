#include "core/ulxOpenFolder.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TOpenFolder::TOpenFolder(const QString& Path)
{
    const QByteArray path = QFile::encodeName(Path);
    do
        FHandle = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (FHandle < 0 && errno == EINTR);
}

TOpenFolder::~TOpenFolder()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

TOpenFolder::TOpenFolder(TOpenFolder&& Other) noexcept : FHandle(std::exchange(Other.FHandle, -1)) {}

TOpenFolder& TOpenFolder::operator=(TOpenFolder&& Other) noexcept
{
    if (this != &Other) {
        if (FHandle >= 0)
            ::close(FHandle);
        FHandle = std::exchange(Other.FHandle, -1);
    }
    return *this;
}

std::vector<std::vector<TOpenFolder::TFile>> TOpenFolder::FindFiles(std::initializer_list<QStringView> Exts) const
{
    std::vector<std::vector<TFile>> lists(Exts.size());
    if (FHandle < 0)
        return lists;
    // A listing of its own: the handle stays for the files' reads.
    const int listed = ::openat(FHandle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!dir) {
        if (listed >= 0)
            ::close(listed);
        return lists;
    }
    // The extensions are plain ASCII: a name's last bytes tell, before the name is decoded.
    std::vector<QByteArray> exts;
    for (QStringView ext : Exts)
        exts.push_back(ext.toLatin1());
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.')
            continue; // hidden, and the "." and ".." entries
        const QByteArrayView local(e->d_name);
        const auto ext = std::find_if(exts.begin(), exts.end(), [&](const QByteArray& x) {
            return local.size() > x.size() && local.last(x.size()).compare(x, Qt::CaseInsensitive) == 0;
        });
        if (ext == exts.end())
            continue;
        bool regular = e->d_type == DT_REG;
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st {};
            regular = ::fstatat(FHandle, e->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
        }
        if (regular) {
            // Most names are plain ASCII, which every local encoding reads alike.
            const bool ascii = std::all_of(local.begin(), local.end(), [](char c) { return uchar(c) < 0x80; });
            lists[size_t(ext - exts.begin())].push_back(
                {ascii ? QString::fromLatin1(local) : QFile::decodeName(e->d_name), local.toByteArray()});
        }
    }
    ::closedir(dir);
    return lists;
}

bool TOpenFolder::ReadFile(const QByteArray& Local, QByteArray& Bytes) const
{
    Bytes.clear();
    int fd;
    do
        fd = ::openat(FHandle, Local.constData(), O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // The size said is only a hint: a file may grow or shrink while it is read, and a huge one is not
    // taken on trust.
    Bytes.reserve(ok ? qsizetype(std::min<off_t>(st.st_size, 1 << 24)) + 1 : 0);
    char chunk[16384];
    while (ok) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0)
            Bytes.append(chunk, qsizetype(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);
    return ok;
}
