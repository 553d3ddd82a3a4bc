// Saving the entered linkage to a .kelvara file from either page, and the question that keeps
// unsaved work from being dropped when the program ends.
#pragma once

#include "files/linkage_file.h"
#include "records/linkage_history.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class Page;
}

// The page's linkage as a file holds it; none when it cannot be read (the user has been told).
using CurrentLinkage = std::function<std::optional<LinkageFile>()>;

// The text of the file to save; a linkage that cannot be written (a dimension that is not a
// finite number) is told in a message box, and nothing is returned.
std::optional<QByteArray> linkageFileBytes(const LinkageFile& file);

// Writes the bytes to path in one piece; a failure is told in a message box.
bool saveLinkageFile(const QString& path, const QByteArray& bytes);

// Save linkage...: the page's linkage, the file chooser, the write. True once the file is written,
// and the history then counts the linkage as saved.
bool saveLinkageAs(platform::Page& page, LinkageHistory& history, const CurrentLinkage& current);

// "Save &linkage..." (Ctrl+S) in the page's window menu.
void addSaveLinkageItem(platform::Page& page, LinkageHistory& history, CurrentLinkage current);

// Before the program ends: when the linkage holds work of the additions not yet saved, asks Save,
// Discard or Cancel. True when the program may end (nothing to lose, Discard, or Save that wrote
// the file); false leaves everything as it was.
bool mayEndWork(platform::Page& page, LinkageHistory& history, const CurrentLinkage& current);

// Makes the page's ways of ending the program (Escape, Enter, Exit, the close box, the window
// manager, the end of the desktop session) ask mayEndWork first. A page's own hand-over to the next
// page does not end the program and asks nothing.
void keepWorkOnEnd(platform::Page& page, LinkageHistory& history, CurrentLinkage current);
