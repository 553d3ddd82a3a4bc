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

const QString LinkageFilter = QStringLiteral("Kelvara linkages (*.kelvara)");

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

void addLinkageMenu(platform::Page& page, LinkageHistory& history, LinkageMenuActions actions)
{
    if (!page.systemMenu())
        return;
    page.systemMenu()->addSeparator();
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
    addSaveLinkageItem(page, history, std::move(actions.current));
}

std::optional<LinkageFile> openLinkageFile(const QString& path)
{
    QByteArray bytes;
    if (const auto reason = platform::readCappedFile(path, MaxLinkageFileBytes, bytes)) {
        platform::messageBox(QStringLiteral("Cannot open %1: %2.").arg(fileName(path), *reason));
        return std::nullopt;
    }
    LinkageFileReading read = readLinkageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read.file) {
        platform::messageBox(
            QStringLiteral("Cannot open %1: %2.").arg(fileName(path), QString::fromStdString(read.error)));
        return std::nullopt;
    }
    return std::move(read.file);
}
