// The platform's file dialogs, started in the documents folder.
#include "platform/file_choice.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace platform {

namespace {

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// Runs the dialog modally and blocks until it closes; both choosers below differ only in the mode
// they pass.
QString ask(const FileQuestion& question, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(question.parent, question.caption, documentsFolder(), question.filter);
    dialog.setAcceptMode(mode);
    // A save must accept a name that does not exist yet, which ExistingFile would refuse.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // With "kelvara" set, a typed "arm" comes back as "arm.kelvara".
    if (!question.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(question.defaultSuffix);
    // The emptiness test also keeps constFirst() below from running on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

}  // namespace

FileChooser& openFileChooser()
{
    // Built on the first call and shared afterwards, so assigning through the returned reference
    // changes the dialog for every later caller.
    static FileChooser chooser = [](const FileQuestion& q) { return ask(q, QFileDialog::AcceptOpen); };
    return chooser;
}

FileChooser& saveFileChooser()
{
    static FileChooser chooser = [](const FileQuestion& q) { return ask(q, QFileDialog::AcceptSave); };
    return chooser;
}

}  // namespace platform
