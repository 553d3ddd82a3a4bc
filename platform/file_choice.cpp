// The platform's file dialogs, started in the documents folder, and QSaveFile writes.
#include "platform/file_choice.h"

#include <QFile>
#include <QFileDialog>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

QString ask(const FileQuestion& question, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(question.parent, question.caption, documentsFolder(), question.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!question.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(question.defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

FileChooser& openFileChooser()
{
    static FileChooser chooser = [](const FileQuestion& q) { return ask(q, QFileDialog::AcceptOpen); };
    return chooser;
}

FileChooser& saveFileChooser()
{
    static FileChooser chooser = [](const FileQuestion& q) { return ask(q, QFileDialog::AcceptSave); };
    return chooser;
}

std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    // commit() flushes and renames; a full disk shows here at the latest, and the old file stays.
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> readFileStart(const QString& path, qint64 limit, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        return file.errorString();
    return std::nullopt;
}

}  // namespace platform
