// The animation page's force arrows: each joint's force at the shown row drawn as an arrow from the
// joint, when the page's checkable "Force arrows" item asks for them.
#pragma once

#include "records/process_records.h"

class QPainter;

namespace platform {
class Page;
}

// Appends the checkable "Force arrows" to the page's window menu, off on every new page.
void addForceArrowsItem(platform::Page& page);

// Over the page's frame, when "Force arrows" is checked: each joint's force at the shown row as an
// arrow from the joint, one scale for the whole motion.
void paintForceArrows(QPainter& painter, platform::Page& page, const ProcessRecords& records);
