// The input page's file items in its system menu: Open linkage... (Ctrl+O) and Save linkage...
// (Ctrl+S), reading and writing *.kelvara files.
#pragma once

#include <QString>

#include "records/process_records.h"

class quorvel1;

// Appends the two items, after a separator, and makes their shortcuts work on the page.
void addLinkageMenu(quorvel1& page, ProcessRecords& records);

// Opens the file onto the page as Open does: the fields and the sketch show its linkage as if
// typed and clicked. A file that cannot be read or is refused is named in a message box, and the
// page is left as it was. Also for a file given at start-up.
bool openLinkageFile(quorvel1& page, const QString& path);

// Writes the page's linkage (fields read with the form's rules, the sketch when all eight joints
// are in) to path; a refusal or failure is told in a message box. The items call these after
// their file dialog.
bool saveLinkageFile(quorvel1& page, const ProcessRecords& records, const QString& path);
