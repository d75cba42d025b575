// Preloaded (LD_PRELOAD) into a test's child process to give it a file system that fails as some do:
//   VELDOR_FAULTS=flock,xattr   flock fails with ENOLCK (NFS without its lock service), extended
//                               attributes are refused with ENOTSUP (ramfs, FAT, NFSv3);
//   VELDOR_KILL_AT=call:text    the process is killed (SIGKILL) at the first rename or unlink whose
//                               (target) path contains the text.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

bool Faulty(const char* what)
{
    const char* faults = std::getenv("VELDOR_FAULTS");
    return faults && std::strstr(faults, what);
}

void KillAt(const char* call, const char* path)
{
    const char* at = std::getenv("VELDOR_KILL_AT");
    const std::size_t n = std::strlen(call);
    if (at && path && std::strncmp(at, call, n) == 0 && at[n] == ':' && std::strstr(path, at + n + 1))
        ::kill(::getpid(), SIGKILL);
}

template <class F> F Next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int flock(int fd, int operation)
{
    if (Faulty("flock")) {
        errno = ENOLCK;
        return -1;
    }
    static const auto next = Next<int (*)(int, int)>("flock");
    return next(fd, operation);
}

int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags)
{
    if (Faulty("xattr")) {
        errno = ENOTSUP;
        return -1;
    }
    static const auto next = Next<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return next(fd, name, value, size, flags);
}

ssize_t fgetxattr(int fd, const char* name, void* value, size_t size)
{
    if (Faulty("xattr")) {
        errno = ENOTSUP;
        return -1;
    }
    static const auto next = Next<ssize_t (*)(int, const char*, void*, size_t)>("fgetxattr");
    return next(fd, name, value, size);
}

int rename(const char* from, const char* to)
{
    KillAt("rename", to);
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int unlink(const char* path)
{
    KillAt("unlink", path);
    static const auto next = Next<int (*)(const char*)>("unlink");
    return next(path);
}

} // extern "C"
