// File dialogs for the pages' file items. The dialog a page opens is a function object that a test
// replaces, so that no native dialog is driven in a test. The items read and write the chosen file
// through file_io.h.
#pragma once

#include <QString>
#include <functional>

#include "platform/file_io.h"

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

}  // namespace platform
