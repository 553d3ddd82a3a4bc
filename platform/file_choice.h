// File dialogs and atomic writes for the pages' file items. The dialog a page opens is a function
// object that a test replaces, so that no native dialog is driven in a test.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

struct FileQuestion {
    QWidget* parent;
    QString caption;
    QString filter;         // e.g. "Kelvara linkages (*.kelvara)"
    QString defaultSuffix;  // added to a name typed without one, e.g. "kelvara"
};

// The file the user chose, or an empty string when they cancelled. Both start in the user's
// documents folder.
using FileChooser = std::function<QString(const FileQuestion&)>;
FileChooser& openFileChooser();
FileChooser& saveFileChooser();

// Writes bytes to path through QSaveFile: the file appears whole or not at all. Returns the
// reason when it could not be written (folder not writable, disk full).
std::optional<QString> writeFileAtomically(const QString& path, const QByteArray& bytes);

// Reads the file's first limit bytes into bytes, so that a huge file is never read whole. Returns
// the reason when the file cannot be read.
std::optional<QString> readFileStart(const QString& path, qint64 limit, QByteArray& bytes);

}  // namespace platform
