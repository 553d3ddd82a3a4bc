// Open and Save of the input page. Open takes nothing over until the whole file is accepted;
// Save writes through QSaveFile, so a failure leaves no half-written file.
#include "input/linkage_menu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <functional>
#include <utility>

#include "files/linkage_file.h"
#include "input/quorvel1.h"
#include "platform/file_choice.h"

namespace {

const QString LinkageFilter = QStringLiteral("Kelvara linkages (*.kelvara)");

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

void addItem(quorvel1& page, const QString& text, const QKeySequence& shortcut, std::function<void()> act)
{
    QAction* action = page.systemMenu()->addAction(text);
    action->setShortcut(shortcut);
    // The page holds the action too, so the shortcut works while the menu is closed.
    page.addAction(action);
    QObject::connect(action, &QAction::triggered, &page, [act = std::move(act)] { act(); });
}

}  // namespace

void addLinkageMenu(quorvel1& page, ProcessRecords& records)
{
    if (!page.systemMenu())
        return;
    page.systemMenu()->addSeparator();
    addItem(page, QStringLiteral("&Open linkage..."), QKeySequence(Qt::CTRL | Qt::Key_O), [&page] {
        const QString path = platform::openFileChooser()(
            {&page, QStringLiteral("Open linkage"), LinkageFilter, QString::fromLatin1(LinkageFileSuffix)});
        if (!path.isEmpty())
            openLinkageFile(page, path);
    });
    addItem(page, QStringLiteral("Save &linkage..."), QKeySequence(Qt::CTRL | Qt::Key_S), [&page, &records] {
        // The fields first, as Submit reads them: a refused field is told before any dialog.
        if (!page.updateData(true))
            return;
        const LinkageFileWriting check = writeLinkageFile(linkageFileOf(page.dimensionSet(), records.sketch));
        if (!check.error.empty()) {
            platform::messageBox(
                QStringLiteral("The linkage cannot be saved: %1.").arg(QString::fromStdString(check.error)));
            return;
        }
        const QString path = platform::saveFileChooser()(
            {&page, QStringLiteral("Save linkage"), LinkageFilter, QString::fromLatin1(LinkageFileSuffix)});
        if (!path.isEmpty())
            saveLinkageFile(page, records, path);
    });
}

bool openLinkageFile(quorvel1& page, const QString& path)
{
    QByteArray bytes;
    // One byte past the limit is enough for the reader to refuse a file that is too large.
    if (const auto reason = platform::readFileStart(path, qint64(MaxLinkageFileBytes) + 1, bytes)) {
        platform::messageBox(QStringLiteral("Cannot open %1: %2.").arg(fileName(path), *reason));
        return false;
    }
    const LinkageFileReading read
        = readLinkageFile(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!read.file) {
        platform::messageBox(
            QStringLiteral("Cannot open %1: %2.").arg(fileName(path), QString::fromStdString(read.error)));
        return false;
    }
    page.showLinkage(read.file->dimensions, assemblySketch(*read.file));
    return true;
}

bool saveLinkageFile(quorvel1& page, const ProcessRecords& records, const QString& path)
{
    if (!page.updateData(true))
        return false;
    const LinkageFileWriting written = writeLinkageFile(linkageFileOf(page.dimensionSet(), records.sketch));
    if (!written.error.empty()) {
        platform::messageBox(
            QStringLiteral("The linkage cannot be saved: %1.").arg(QString::fromStdString(written.error)));
        return false;
    }
    if (const auto reason = platform::writeFileAtomically(path, QByteArray::fromStdString(written.bytes))) {
        platform::messageBox(QStringLiteral("Cannot save %1: %2.").arg(fileName(path), *reason));
        return false;
    }
    return true;
}
