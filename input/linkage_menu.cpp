// Open and Save of the input page. Open takes nothing over until the whole file is accepted;
// Save writes through the platform's file writer, so a failure leaves the old file as it was.
#include "input/linkage_menu.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <utility>

#include "platform/file_choice.h"
#include "platform/page.h"

namespace {

// Adds Open and Save to the page's system menu and carries them out. Open passes the chosen file
// through a capped read and the parser to the caller's show; Save turns the caller's current
// linkage into bytes, asks for a path and writes them. The helpers tell their own failures in a
// message box and return nothing or false, so the menu items simply stop.
const QString LinkageFilter = QStringLiteral("Kelvara linkages (*.kelvara)");

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

void addLinkageMenu(platform::Page& page, LinkageMenuActions actions)
{
    if (!page.systemMenu())
        return;
    page.systemMenu()->addSeparator();
    // Both actions run long after this function returns, so they copy their callbacks; the page is
    // held by reference and must outlive its items.
    platform::addMenuItem(page, QStringLiteral("&Open linkage..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                          [&page, show = actions.show] {
                              const QString path = platform::openFileChooser()(
                                  {&page, QStringLiteral("Open linkage"), LinkageFilter,
                                   QString::fromLatin1(LinkageFileSuffix)});
                              if (path.isEmpty())
                                  return;
                              if (const std::optional<LinkageFile> file = openLinkageFile(path))
                                  show(*file);
                          });
    platform::addMenuItem(page, QStringLiteral("Save &linkage..."), QKeySequence(Qt::CTRL | Qt::Key_S),
                          [&page, current = actions.current] {
                              // The fields first, as Submit reads them: a refused field is told
                              // before any dialog.
                              const std::optional<LinkageFile> file = current();
                              if (!file)
                                  return;
                              // Made before the chooser opens, so a linkage that cannot be written
                              // is told before the user picks a name.
                              const std::optional<QByteArray> bytes = linkageFileBytes(*file);
                              if (!bytes)
                                  return;
                              const QString path = platform::saveFileChooser()(
                                  {&page, QStringLiteral("Save linkage"), LinkageFilter,
                                   QString::fromLatin1(LinkageFileSuffix)});
                              if (!path.isEmpty())
                                  saveLinkageFile(path, *bytes);
                          });
}

std::optional<LinkageFile> openLinkageFile(const QString& path)
{
    QByteArray bytes;
    // The returned optional holds the reason for a failure, so having a value means the read
    // failed.
    if (const auto reason = platform::readCappedFile(path, MaxLinkageFileBytes, bytes)) {
        // Both texts go into one arg call, which fills the places in a single pass: a file named
        // "a%2.kelvara" keeps its "%2" instead of having the reason put there.
        platform::messageBox(QStringLiteral("Cannot open %1: %2.").arg(fileName(path), *reason));
        return std::nullopt;
    }
    // The view borrows the buffer, which must stay alive and unchanged during the read; its
    // explicit length lets a zero byte reach the parser.
    LinkageFileReading read = readLinkageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read.file) {
        platform::messageBox(
            QStringLiteral("Cannot open %1: %2.").arg(fileName(path), QString::fromStdString(read.error)));
        return std::nullopt;
    }
    // A returned member is not moved by itself, so without std::move the file would be copied.
    return std::move(read.file);
}

std::optional<QByteArray> linkageFileBytes(const LinkageFile& file)
{
    const LinkageFileWriting written = writeLinkageFile(file);
    if (!written.error.empty()) {
        platform::messageBox(
            QStringLiteral("The linkage cannot be saved: %1.").arg(QString::fromStdString(written.error)));
        return std::nullopt;
    }
    return QByteArray::fromStdString(written.bytes);
}

bool saveLinkageFile(const QString& path, const QByteArray& bytes)
{
    if (const auto reason = platform::writeFileAtomically(path, bytes)) {
        platform::messageBox(QStringLiteral("Cannot save %1: %2.").arg(fileName(path), *reason));
        return false;
    }
    return true;
}
