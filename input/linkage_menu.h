// The input page's file items in its system menu: Open linkage... (Ctrl+O) and Save linkage...
// (Ctrl+S), reading and writing *.kelvara files.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "files/linkage_file.h"
#include "records/linkage_saving.h"

namespace platform {
class Page;
}

// What the items need of the page they are on.
struct LinkageMenuActions {
    // Shows an opened file's linkage on the page.
    std::function<void(const LinkageFile&)> show;
    // The page's linkage, its fields read with the form's rules; none when a field is refused (the
    // user has been told).
    CurrentLinkage current;
};

// Appends the two items, after a separator, and makes their shortcuts work on the page; a saved
// linkage counts as saved in the history.
void addLinkageMenu(platform::Page& page, LinkageHistory& history, LinkageMenuActions actions);

// Reads the file as Open does, taking nothing over until the whole file is accepted. A file that
// cannot be read or is refused is named in a message box, and nothing is returned.
std::optional<LinkageFile> openLinkageFile(const QString& path);
