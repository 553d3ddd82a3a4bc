// The application object: owns the process-wide records and runs the chain of pages from the
// title page until the visible page ends.
#pragma once

#include "app/application_pages.h"
#include "records/process_records.h"

#include <QString>

class CQuorvelApp {
public:
    CQuorvelApp() = default;
    CQuorvelApp(const CQuorvelApp&) = delete;
    CQuorvelApp& operator=(const CQuorvelApp&) = delete;

    // Sets the dialog colours and runs the title page and every page it hands over to. Always false:
    // there is no message loop of our own to enter afterwards, so the process ends.
    bool initInstance();

    ProcessRecords records;
    ApplicationPages pages{records};
};

// The application's name, as the platform gives an application that names none of its own: the
// executable file's name without its extension, so that a copy run under another name captions
// its message boxes with that name. A name left empty by the rule falls back to "quorvel".
QString applicationNameOf(const QString& executablePath);

// Names the running application after its executable file (start-up does this first).
void nameApplicationAfterExecutable();
