// Saving the linkage and asking before unsaved work is dropped; see linkage_saving.h.
#include "records/linkage_saving.h"

#include "platform/dialog_colors.h"
#include "platform/file_choice.h"
#include "platform/file_io.h"
#include "platform/page.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QSessionManager>

namespace {

const QString LinkageFilter = QStringLiteral("Kelvara linkages (*.kelvara)");

QString fileName(const QString& path) { return QFileInfo(path).fileName(); }

}  // namespace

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

bool saveLinkageAs(platform::Page& page, LinkageHistory& history, const CurrentLinkage& current)
{
    // The fields first, as Submit reads them: a refused field is told before any dialog.
    const std::optional<LinkageFile> file = current();
    if (!file)
        return false;
    const std::optional<QByteArray> bytes = linkageFileBytes(*file);
    if (!bytes)
        return false;
    const QString path = platform::saveFileChooser()(
        {&page, QStringLiteral("Save linkage"), LinkageFilter, QString::fromLatin1(LinkageFileSuffix)});
    if (path.isEmpty() || !saveLinkageFile(path, *bytes))
        return false;
    history.markSaved();
    return true;
}

void addSaveLinkageItem(platform::Page& page, LinkageHistory& history, CurrentLinkage current)
{
    platform::addMenuItem(
        page, QStringLiteral("Save &linkage..."), QKeySequence(Qt::CTRL | Qt::Key_S),
        [&page, &history, current = std::move(current)] { saveLinkageAs(page, history, current); });
}

bool mayEndWork(platform::Page& page, LinkageHistory& history, const CurrentLinkage& current)
{
    if (!history.unsaved())
        return true;
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("The linkage has changes that are not saved."),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, &page);
    box.setInformativeText(QStringLiteral("Save them before the program ends?"));
    // Letters of their own, so that the keyboard answers with one key (S, D) as with a mouse.
    box.button(QMessageBox::Save)->setText(QStringLiteral("&Save"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("&Discard"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Discard: return true;
    // A Save that did not write (the chooser cancelled, a full disk) keeps the program open, so
    // the work is still there to save another way.
    case QMessageBox::Save: return saveLinkageAs(page, history, current);
    default: return false;
    }
}

void keepWorkOnEnd(platform::Page& page, LinkageHistory& history, CurrentLinkage current)
{
    // Enter and Escape, Exit, the close box and the window manager reach the page as IDOK or
    // IDCANCEL commands; a hand-over calls onOK itself, past the command table, and is no end.
    page.onCommand(platform::IDOK, [&page, &history, current] {
        if (mayEndWork(page, history, current))
            page.onOK();
    });
    page.onCommand(platform::IDCANCEL, [&page, &history, current] {
        if (mayEndWork(page, history, current))
            page.onCancel();
    });
    // The desktop session ending asks too; a session manager that allows no question ends the
    // session over unsaved work, as it would over any program.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, &page,
                     [&page, &history, current](QSessionManager& manager) {
                         if (!history.unsaved())
                             return;
                         if (!manager.allowsInteraction()) {
                             return;
                         }
                         const bool mayEnd = mayEndWork(page, history, current);
                         manager.release();
                         if (!mayEnd)
                             manager.cancel();
                     });
}
