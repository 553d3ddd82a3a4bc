// The process-wide records start as a fresh process has them: everything zero, the pens made.
#include "records/process_records.h"

ProcessRecords::ProcessRecords()
    : modelStorage(std::make_unique<LinkageModel>()), model(*modelStorage), pens(DrawingPens::standard())
{
}
