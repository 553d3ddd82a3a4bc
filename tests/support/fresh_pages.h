// A test's own records and page factory as the program has them when the title page hands over:
// the next input page starts from the default linkage.
//
//   FreshPages fresh;
//   auto& [records, pages] = fresh;
//   quorvel1 page(records, pages);
#pragma once

#include "app/application_pages.h"
#include "records/process_records.h"

struct FreshPages {
    ProcessRecords records;
    ApplicationPages pages{records};

    FreshPages() { records.pageMode = PageMode::Fresh; }
};
