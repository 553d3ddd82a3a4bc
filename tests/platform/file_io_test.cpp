// The file layer under injected failures (the failing-writes library preloaded): a write, a sync
// or a close that the disk refuses, for small and large files written at once or in pieces, leaves
// the old file byte for byte and names the cause; devices, FIFOs and descriptors are written in
// place; and the reader refuses anything but a regular file without waiting on it.
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

bool failuresInjectable() { return dlsym(RTLD_DEFAULT, "quorvel_failing_writes") != nullptr; }

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Text that differs from byte to byte, so that a file cut short or shifted shows.
QByteArray numberedText(qsizetype size)
{
    QByteArray text;
    for (int line = 0; text.size() < size; ++line)
        text += QByteArray::number(line) + ",0.25,-1e-7\n";
    text.truncate(size);
    return text;
}

// The failure to inject into files opened under `folder` from now until it goes out of scope.
class Injected {
public:
    Injected(const QString& folder, const char* call, long long after, const char* error)
    {
        setenv("QUORVEL_FAIL_UNDER", QFile::encodeName(folder).constData(), 1);
        setenv("QUORVEL_FAIL_CALL", call, 1);
        setenv("QUORVEL_FAIL_AFTER", std::to_string(after).c_str(), 1);
        setenv("QUORVEL_FAIL_ERRNO", error, 1);
    }
    ~Injected()
    {
        for (const char* name :
             {"QUORVEL_FAIL_UNDER", "QUORVEL_FAIL_CALL", "QUORVEL_FAIL_AFTER", "QUORVEL_FAIL_ERRNO"})
            unsetenv(name);
    }
};

// Writes the bytes in `pieces` writes, as the batch streams its lines, and commits.
bool writeInPieces(platform::FileWriter& writer, const QByteArray& bytes, int pieces)
{
    if (!writer.open())
        return false;
    const qsizetype piece = (bytes.size() + pieces - 1) / pieces;
    for (qsizetype start = 0; start < bytes.size(); start += piece) {
        if (!writer.write(bytes.constData() + start, std::min(piece, bytes.size() - start)))
            return false;
    }
    return writer.commit();
}

TEST(FileWriter, AFailedWriteLeavesTheOldFileAndSaysWhy)
{
    if (!failuresInjectable())
        GTEST_SKIP() << "needs the failing-writes library preloaded (ctest runs it so)";
    const struct {
        const char* what;
        const char* call;
        long long after;
        const char* error;
        qsizetype size;
        int pieces;
        int cause;  // the errno whose words the writer gives, in the user's language
    } cases[] = {
        // The case of a full disk that emptied the old file: a few bytes, refused at once.
        {"small, disk full", "write", 0, "ENOSPC", 12, 1, ENOSPC},
        {"small, failing disk", "write", 0, "EIO", 12, 1, EIO},
        {"small, full after some bytes", "write", 5, "ENOSPC", 12, 1, ENOSPC},
        // A write cut short and the next one refused: the cause, not "Unknown error".
        {"large, full part way", "write", 20000, "ENOSPC", 300000, 1, ENOSPC},
        {"large in pieces, full part way", "write", 150001, "ENOSPC", 300000, 40, ENOSPC},
        {"large, full at once", "write", 0, "ENOSPC", 300000, 1, ENOSPC},
        // Written, but the disk refuses the bytes when they go out.
        {"small, sync fails", "fsync", 0, "EIO", 12, 1, EIO},
        {"large, sync finds the disk full", "fsync", 0, "ENOSPC", 300000, 7, ENOSPC},
    };
    for (const auto& c : cases) {
        for (const bool existing : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (existing ? ", over an old file" : ", a new file"));
            QTemporaryDir folder;
            ASSERT_TRUE(folder.isValid());
            const QString path = folder.filePath(QStringLiteral("keep.csv"));
            const QByteArray old = "old content\n";
            if (existing)
                putFile(path, old);
            const QStringList before
                = QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

            platform::FileWriter writer(path);
            {
                const Injected injected(folder.path(), c.call, c.after, c.error);
                EXPECT_FALSE(writeInPieces(writer, numberedText(c.size), c.pieces));
            }
            EXPECT_EQ(writer.errorString(), qt_error_string(c.cause));
            // A later commit does not replace the file either.
            EXPECT_FALSE(writer.commit());
            if (existing) {
                EXPECT_EQ(fileBytes(path), old);
            }
            EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      before);
        }
    }
}

TEST(FileWriter, ACloseThatFailsAfterTheSyncKeepsTheWholeNewFile)
{
    if (!failuresInjectable())
        GTEST_SKIP() << "needs the failing-writes library preloaded (ctest runs it so)";
    // close() reports what the write-back found; the sync before it has written every byte and
    // found nothing, so the new file is whole and replaces the old one.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("keep.csv"));
    putFile(path, "old content\n");
    const QByteArray text = numberedText(100000);
    const Injected injected(folder.path(), "close", 0, "EIO");
    EXPECT_EQ(platform::writeFileAtomically(path, text), std::nullopt);
    EXPECT_EQ(fileBytes(path), text);
}

TEST(FileWriter, RegularFilesAreReplacedWhole)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("curve.csv"));
    const QByteArray large = numberedText(300000);
    EXPECT_EQ(platform::writeFileAtomically(path, "first\n"), std::nullopt);
    EXPECT_EQ(fileBytes(path), "first\n");
    platform::FileWriter streamed(path);
    EXPECT_TRUE(writeInPieces(streamed, large, 97));
    EXPECT_EQ(fileBytes(path), large);

    // A symbolic link stays a link; the file it points to is replaced.
    const QString link = folder.filePath(QStringLiteral("link.csv"));
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(platform::writeFileAtomically(link, "through the link\n"), std::nullopt);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(fileBytes(path), "through the link\n");
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"curve.csv", "link.csv"}));
}

TEST(FileWriter, DevicesFifosAndDescriptorsAreWrittenInPlace)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray text = numberedText(300000);

    // /dev/null takes the bytes and stays the device.
    EXPECT_EQ(platform::writeFileAtomically(QStringLiteral("/dev/null"), text), std::nullopt);
    struct stat status { };
    ASSERT_EQ(::stat("/dev/null", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));

    // A FIFO's reader gets every byte, and the FIFO stays a FIFO.
    const QString fifo = folder.filePath(QStringLiteral("curve.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QByteArray received;
    std::thread reader([&] {
        QFile end(fifo);
        if (end.open(QIODevice::ReadOnly))
            received = end.readAll();
    });
    EXPECT_EQ(platform::writeFileAtomically(fifo, text), std::nullopt);
    reader.join();
    EXPECT_EQ(received, text);
    ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // "/dev/fd/N" is descriptor N itself, left open for its owner.
    int ends[2] = {-1, -1};
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(platform::writeFileAtomically(QStringLiteral("/dev/fd/%1").arg(ends[1]), "into the pipe\n"),
              std::nullopt);
    EXPECT_EQ(::write(ends[1], "after\n", 6), 6);
    ::close(ends[1]);
    char buffer[64] = {};
    EXPECT_EQ(std::string(buffer, std::size_t(::read(ends[0], buffer, sizeof buffer))),
              "into the pipe\nafter\n");
    ::close(ends[0]);

    // Folders and closed descriptors are refused with the system's words.
    EXPECT_EQ(platform::writeFileAtomically(folder.path(), text), qt_error_string(EISDIR));
    EXPECT_EQ(platform::writeFileAtomically(QStringLiteral("/dev/fd/%1").arg(ends[1]), text),
              qt_error_string(EBADF));
}

TEST(FileReader, AnythingButARegularFileIsRefusedAtOnce)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString regular = folder.filePath(QStringLiteral("linkage.kelvara"));
    putFile(regular, numberedText(1000));
    const QString fifo = folder.filePath(QStringLiteral("fifo.kelvara"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = folder.filePath(QStringLiteral("socket.kelvara"));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketName = QFile::encodeName(socketPath);
    ASSERT_LT(std::size_t(socketName.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketName.constData(), std::size_t(socketName.size()));
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    const struct {
        const char* what;
        QString path;
        qint64 limit;
        std::optional<QString> refusal;
        QByteArray bytes;
    } cases[] = {
        {"a regular file", regular, 5000, std::nullopt, numberedText(1000)},
        {"its start only", regular, 10, std::nullopt, numberedText(10)},
        {"no such file", folder.filePath(QStringLiteral("missing")), 10, "No such file or directory",
         "before"},
        {"a folder", folder.path(), 10, "it is a folder, not a file", "before"},
        // With no writer, opening it to read would wait for ever.
        {"a FIFO", fifo, 10, "it is a named pipe, not a file", "before"},
        {"a device", QStringLiteral("/dev/null"), 10, "it is a device, not a file", "before"},
        {"a socket", socketPath, 10, "it is a socket, not a file", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = "before";
        EXPECT_EQ(platform::readFileStart(c.path, c.limit, bytes), c.refusal);
        EXPECT_EQ(bytes, c.bytes);
    }
    ::close(listening);
}

// A reader's cap reads one byte past it, enough to refuse a larger file, and no more; a cap
// beyond what memory holds reads the file whole.
TEST(FileReader, ACappedReadTakesOneBytePastTheCap)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("points.csv"));
    putFile(path, numberedText(1000));
    for (const std::size_t cap : {std::size_t(10), std::size_t(999), std::size_t(1000), SIZE_MAX}) {
        SCOPED_TRACE(cap);
        QByteArray bytes;
        EXPECT_EQ(platform::readCappedFile(path, cap, bytes), std::nullopt);
        EXPECT_EQ(bytes, numberedText(cap < 1000 ? qsizetype(cap) + 1 : 1000));
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
