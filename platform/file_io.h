// Reading and writing the user's files: a reader that takes nothing but a regular file and never
// waits on a pipe, and a writer that replaces a file whole or leaves it byte for byte as it was,
// and says why in words. Qt Core only, so that the command line and the pages share one set of
// rules.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

class QSaveFile;

namespace platform {

// Reads the first `limit` bytes of the file at `path` into `bytes`, so that a huge file is never
// read whole. Anything but a regular file (a folder, a FIFO, a device, a socket) is refused
// without being waited on. Gives the reason when the file cannot be read.
std::optional<QString> readFileStart(const QString& path, qint64 limit, QByteArray& bytes);

// Reads a user's file whose reader takes at most `maxBytes`: one byte more than that, which is
// enough for the reader to refuse a larger file in its own words, and never more, whatever the
// file's size. Every reader of a user's file (a linkage, a points file) reads through this.
std::optional<QString> readCappedFile(const QString& path, std::size_t maxBytes, QByteArray& bytes);

// Writes one file. A regular file (or a new one) goes through a temporary file that replaces it
// only at commit(), once every byte is written and on disk; after any failure the old file is
// untouched. An existing device or FIFO is written into in place, as a shell's ">" would, and
// "/dev/stdout", "/dev/stderr", "/dev/fd/N" and "/proc/self/fd/N" name the process's own
// descriptor. Every step gives false on failure, and errorString() says why ("No space left on
// device"); once a step has failed, the rest do nothing. Dropped without commit(), nothing is
// replaced.
class FileWriter {
public:
    explicit FileWriter(QString path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    bool commit();

    QString errorString() const { return reason; }

private:
    bool openInPlace(bool& inPlace);
    bool failWith(const QString& why);
    bool failWithErrno(int error);
    void cancel();

    QString path;
    std::unique_ptr<QSaveFile> saveFile;  // a regular file, replaced at commit
    int descriptor = -1;                  // a device, FIFO or named descriptor, written in place
    bool ownsDescriptor = false;
    QString reason;
};

// Writes bytes to path with a FileWriter, all or nothing. Gives the reason when it failed.
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

}  // namespace platform
