// The file reader and writer on POSIX calls and QSaveFile. QSaveFile alone is not enough: opened
// buffered, a write that the disk refuses while commit() flushes its buffer is never counted as a
// write error, so commit() renames the truncated temporary file over the old one and reports
// success; a short write sets no error at all ("Unknown error"); and the result of the sync before
// the rename is dropped. So the file is opened unbuffered, every write is checked and repeated
// until it is whole, and the file is synced here, before commit() may rename it.
#include "platform/file_io.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The system's own words for an errno value, as QFile gives them.
QString describe(int error) { return qt_error_string(error); }

QString notAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device, not a file");
    return QStringLiteral("it is not a regular file");
}

int closeDescriptor(int descriptor)
{
    // Linux frees the descriptor even when close() is interrupted, so it is never repeated.
    return ::close(descriptor) == 0 ? 0 : errno;
}

// The descriptor a path names when the path is one of the names a shell gives the process's own
// descriptors; writing into it is what a user naming it wants, even when it is a regular file
// opened for appending (renaming over it would lose what the file held).
std::optional<int> namedDescriptor(const QString& path)
{
    if (path == QLatin1String("/dev/stdout"))
        return 1;
    if (path == QLatin1String("/dev/stderr"))
        return 2;
    for (const QLatin1String prefix : {QLatin1String("/dev/fd/"), QLatin1String("/proc/self/fd/")}) {
        if (!path.startsWith(prefix))
            continue;
        bool ok = false;
        const int descriptor = path.mid(prefix.size()).toInt(&ok);
        if (ok && descriptor >= 0 && !path.mid(prefix.size()).startsWith(QLatin1Char('+')))
            return descriptor;
    }
    return std::nullopt;
}

// fsync() on a pipe, a terminal or a file system without the call says the file cannot be synced,
// which is no failure of the write; every other error is one (EIO, ENOSPC, EDQUOT).
bool syncUnsupported(int error)
{
    return error == EINVAL || error == EROFS || error == ENOTSUP || error == ENOSYS;
}

}  // namespace

std::optional<QString> readCappedFile(const QString& path, std::size_t maxBytes, QByteArray& bytes)
{
    // A cap past what a QByteArray holds is no cap: such a file is read up to what it holds.
    constexpr std::size_t Largest = static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()) - 1;
    return readFileStart(path, static_cast<qint64>(std::min(maxBytes, Largest)) + 1, bytes);
}

std::optional<QString> readFileStart(const QString& path, qint64 limit, QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before it is opened: opening a FIFO for reading waits for a writer, and opening a
    // device can act on it (a tape rewinds, a watchdog starts).
    struct stat status { };
    if (::stat(name.constData(), &status) != 0)
        return describe(errno);
    if (!S_ISREG(status.st_mode))
        return notAFile(status.st_mode);
    // Non-blocking, and looked at again once open, in case the path became a FIFO in between.
    int descriptor = -1;
    do
        descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        return describe(errno);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const QString reason = S_ISREG(status.st_mode) ? describe(errno) : notAFile(status.st_mode);
        closeDescriptor(descriptor);
        return reason;
    }
    QByteArray read;
    constexpr qint64 Chunk = 64 * 1024;
    while (read.size() < limit) {
        const qint64 want = std::min(Chunk, limit - read.size());
        const qsizetype start = read.size();
        read.resize(start + want);
        const ssize_t got = ::read(descriptor, read.data() + start, static_cast<size_t>(want));
        if (got < 0 && errno == EINTR) {
            read.resize(start);
            continue;
        }
        if (got < 0) {
            const QString reason = describe(errno);
            closeDescriptor(descriptor);
            return reason;
        }
        read.resize(start + got);
        if (got == 0)
            break;
    }
    closeDescriptor(descriptor);
    bytes = read;
    return std::nullopt;
}

FileWriter::FileWriter(QString path) : path(std::move(path)) { }

FileWriter::~FileWriter() { cancel(); }

bool FileWriter::open()
{
    if (const std::optional<int> named = namedDescriptor(path)) {
        if (::fcntl(*named, F_GETFD) == -1)
            return failWithErrno(errno);
        descriptor = *named;
        ownsDescriptor = false;
        return true;
    }
    bool inPlace = false;
    if (!openInPlace(inPlace))
        return false;
    if (inPlace)
        return true;
    saveFile = std::make_unique<QSaveFile>(path);
    // Unbuffered, so that every byte reaches the system in write() and its refusal is seen there.
    if (!saveFile->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString why = saveFile->errorString();
        saveFile.reset();
        return failWith(why);
    }
    return true;
}

bool FileWriter::openInPlace(bool& inPlace)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status { };
    // A path that does not exist yet, or a regular file (also through a symbolic link), is
    // replaced whole.
    if (::stat(name.constData(), &status) != 0 || S_ISREG(status.st_mode))
        return true;
    // Renaming a new file over a device or FIFO would replace the node itself (as root, the
    // system's /dev/null); it is written into instead. Opening a FIFO waits for its reader, as a
    // shell's redirection does.
    int opened = -1;
    do
        opened = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (opened < 0 && errno == EINTR);
    if (opened < 0)
        return failWithErrno(errno);
    if (::fstat(opened, &status) == 0 && S_ISREG(status.st_mode)) {
        // It became a regular file in between: replaced whole like any other.
        closeDescriptor(opened);
        return true;
    }
    descriptor = opened;
    ownsDescriptor = true;
    inPlace = true;
    return true;
}

bool FileWriter::write(const char* data, qint64 size)
{
    if (!reason.isEmpty())
        return false;
    if (!saveFile && descriptor < 0)
        return failWith(QStringLiteral("the file is not open"));
    while (size > 0) {
        if (saveFile) {
            // A short write is no error to Qt; the next call meets the cause and names it.
            const qint64 written = saveFile->write(data, size);
            if (written <= 0)
                return failWith(saveFile->error() != QFileDevice::NoError ? saveFile->errorString()
                                                                          : describe(errno));
            data += written;
            size -= written;
            continue;
        }
        const ssize_t written = ::write(descriptor, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return failWithErrno(errno);
        if (written == 0)
            return failWith(QStringLiteral("the file took no more bytes"));
        data += written;
        size -= written;
    }
    return true;
}

bool FileWriter::commit()
{
    if (!reason.isEmpty()) {
        cancel();
        return false;
    }
    if (!saveFile && descriptor < 0)
        return failWith(QStringLiteral("the file is not open"));
    // A file system may refuse the bytes only when they go to the disk (NFS, a quota, a failing
    // disk); the sync brings that out while the old file can still be kept.
    const int handle = saveFile ? saveFile->handle() : descriptor;
    int synced = 0;
    do
        synced = ::fsync(handle);
    while (synced != 0 && errno == EINTR);
    if (synced != 0 && !syncUnsupported(errno)) {
        const int error = errno;
        cancel();
        return failWithErrno(error);
    }
    if (saveFile) {
        // Everything is on disk, so commit() has nothing left to flush and only renames. (The
        // temporary file is closed after the rename; whatever close() could still report, the
        // sync has already reported.)
        const bool committed = saveFile->commit();
        const QString why = saveFile->errorString();
        saveFile.reset();
        return committed || failWith(why);
    }
    if (ownsDescriptor) {
        const int error = closeDescriptor(descriptor);
        descriptor = -1;
        if (error != 0)
            return failWithErrno(error);
    }
    descriptor = -1;
    return true;
}

bool FileWriter::failWith(const QString& why)
{
    if (reason.isEmpty())
        reason = why.isEmpty() ? QStringLiteral("the file could not be written") : why;
    return false;
}

bool FileWriter::failWithErrno(int error) { return failWith(describe(error)); }

void FileWriter::cancel()
{
    if (saveFile) {
        // The temporary file is removed; the old file was never touched.
        saveFile->cancelWriting();
        saveFile.reset();
    }
    if (descriptor >= 0 && ownsDescriptor)
        closeDescriptor(descriptor);
    descriptor = -1;
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    FileWriter file(path);
    if (file.open() && file.write(bytes) && file.commit())
        return std::nullopt;
    return file.errorString();
}

}  // namespace platform
