// An LD_PRELOAD library for tests: writes to chosen files fail as on a full or failing disk, so that
// every writer's failure path runs without root and without filling a real disk. Only the files
// chosen are touched; Qt and everything else write as usual.
//
//   QUORVEL_FAIL_UNDER  files opened for writing under this path (the path itself included, as a
//                       temporary file made with O_TMPFILE is opened on its folder) are watched;
//                       read when a file is opened, so a test may change it between cases
//   QUORVEL_FAIL_FD     a descriptor watched from the start, such as 1 for standard output
//   QUORVEL_FAIL_CALL   which call fails: write (also pwrite; the default), fsync (also fdatasync)
//                       or close (the descriptor is closed all the same, as Linux does)
//   QUORVEL_FAIL_AFTER  bytes a watched file takes before its writes fail (default 0); the write
//                       that crosses the limit is cut short there, as the kernel does
//   QUORVEL_FAIL_ERRNO  ENOSPC (the default) or EIO
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
// Tests look this up to know that the library is loaded.
__attribute__((visibility("default"))) int quorvel_failing_writes = 1;
}

namespace {

enum class Call { Write, Sync, Close };

struct Watch {
    bool on = false;
    Call call = Call::Write;
    long long after = 0;
    long long written = 0;
    int error = ENOSPC;
};

constexpr int MaxDescriptor = 4096;
Watch watches[MaxDescriptor];
std::mutex lock;

template <typename F> F real(const char* name)
{
    // Each call is looked up once; RTLD_NEXT finds the C library's (or a sanitizer's) function.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

Watch planFromEnvironment()
{
    Watch watch;
    watch.on = true;
    const char* call = std::getenv("QUORVEL_FAIL_CALL");
    if (call && std::strcmp(call, "fsync") == 0)
        watch.call = Call::Sync;
    else if (call && std::strcmp(call, "close") == 0)
        watch.call = Call::Close;
    if (const char* after = std::getenv("QUORVEL_FAIL_AFTER"))
        watch.after = std::atoll(after);
    const char* error = std::getenv("QUORVEL_FAIL_ERRNO");
    watch.error = error && std::strcmp(error, "EIO") == 0 ? EIO : ENOSPC;
    return watch;
}

void watchIfChosen(int descriptor, const char* path, int flags)
{
    if (descriptor < 0 || descriptor >= MaxDescriptor || (flags & O_ACCMODE) == O_RDONLY || !path)
        return;
    const char* under = std::getenv("QUORVEL_FAIL_UNDER");
    if (!under || !*under || std::strncmp(path, under, std::strlen(under)) != 0)
        return;
    const std::lock_guard guard(lock);
    watches[descriptor] = planFromEnvironment();
}

// A path relative to another folder than the working one is never a chosen file.
void watchIfChosenAt(int folder, int descriptor, const char* path, int flags)
{
    if (folder == AT_FDCWD || (path && path[0] == '/'))
        watchIfChosen(descriptor, path, flags);
}

__attribute__((constructor)) void watchChosenDescriptor()
{
    if (const char* descriptor = std::getenv("QUORVEL_FAIL_FD")) {
        const int fd = std::atoi(descriptor);
        if (fd >= 0 && fd < MaxDescriptor)
            watches[fd] = planFromEnvironment();
    }
}

// The plan for a descriptor when its call is the one to fail, else nullptr.
Watch* failing(int descriptor, Call call)
{
    if (descriptor < 0 || descriptor >= MaxDescriptor)
        return nullptr;
    Watch& watch = watches[descriptor];
    return watch.on && watch.call == call ? &watch : nullptr;
}

mode_t modeOf(int flags, va_list& arguments)
{
    // O_TMPFILE contains O_DIRECTORY's bit, so it is tested whole.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(arguments, int))
                                                                 : 0;
}

// How much of a write may go through; -1 with errno set when none may.
ssize_t allowed(int descriptor, size_t size)
{
    const std::lock_guard guard(lock);
    Watch* watch = failing(descriptor, Call::Write);
    if (!watch)
        return static_cast<ssize_t>(size);
    if (watch->written >= watch->after) {
        errno = watch->error;
        return -1;
    }
    const long long left = watch->after - watch->written;
    const size_t part = static_cast<long long>(size) < left ? size : static_cast<size_t>(left);
    watch->written += static_cast<long long>(part);
    return static_cast<ssize_t>(part);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    const int descriptor = next(path, flags, mode);
    watchIfChosen(descriptor, path, flags);
    return descriptor;
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    const int descriptor = next(path, flags, mode);
    watchIfChosen(descriptor, path, flags);
    return descriptor;
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat");
    const int descriptor = next(folder, path, flags, mode);
    watchIfChosenAt(folder, descriptor, path, flags);
    return descriptor;
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    static const auto next = real<int (*)(int, const char*, int, ...)>("openat64");
    const int descriptor = next(folder, path, flags, mode);
    watchIfChosenAt(folder, descriptor, path, flags);
    return descriptor;
}

// The checked forms that _FORTIFY_SOURCE calls when the flags are not known at compile time.
int __open_2(const char* path, int flags) { return open(path, flags); }
int __open64_2(const char* path, int flags) { return open64(path, flags); }
int __openat_2(int folder, const char* path, int flags) { return openat(folder, path, flags); }
int __openat64_2(int folder, const char* path, int flags) { return openat64(folder, path, flags); }

ssize_t write(int descriptor, const void* data, size_t size)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
    const ssize_t part = allowed(descriptor, size);
    return part < 0 ? -1 : next(descriptor, data, static_cast<size_t>(part));
}

ssize_t pwrite(int descriptor, const void* data, size_t size, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    const ssize_t part = allowed(descriptor, size);
    return part < 0 ? -1 : next(descriptor, data, static_cast<size_t>(part), offset);
}

ssize_t pwrite64(int descriptor, const void* data, size_t size, off64_t offset)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    const ssize_t part = allowed(descriptor, size);
    return part < 0 ? -1 : next(descriptor, data, static_cast<size_t>(part), offset);
}

int fsync(int descriptor)
{
    static const auto next = real<int (*)(int)>("fsync");
    {
        const std::lock_guard guard(lock);
        if (Watch* watch = failing(descriptor, Call::Sync)) {
            errno = watch->error;
            return -1;
        }
    }
    return next(descriptor);
}

int fdatasync(int descriptor)
{
    static const auto next = real<int (*)(int)>("fdatasync");
    {
        const std::lock_guard guard(lock);
        if (Watch* watch = failing(descriptor, Call::Sync)) {
            errno = watch->error;
            return -1;
        }
    }
    return next(descriptor);
}

int close(int descriptor)
{
    static const auto next = real<int (*)(int)>("close");
    int error = 0;
    if (descriptor >= 0 && descriptor < MaxDescriptor) {
        const std::lock_guard guard(lock);
        if (Watch* watch = failing(descriptor, Call::Close))
            error = watch->error;
        watches[descriptor] = Watch{};
    }
    const int closed = next(descriptor);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return closed;
}

}  // extern "C"
