// A file system without hard links or clones, as FAT and exFAT are, for the
// program as a process of its own: preloaded, link() and linkat() fail with
// EPERM and the FICLONE ioctl with EOPNOTSUPP, as those file systems answer.
#include <dlfcn.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

extern "C" int link(const char*, const char*) noexcept
{
    errno = EPERM;
    return -1;
}

extern "C" int linkat(int, const char*, int, const char*, int) noexcept
{
    errno = EPERM;
    return -1;
}

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    if (request == FICLONE || request == FICLONERANGE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    using Real = int (*)(int, unsigned long, ...);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "ioctl"));
    return real(fd, request, argument);
}
