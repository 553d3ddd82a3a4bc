// The application's page factory: the one place that knows every page. The application object
// owns one over its records; a test or a tool that runs pages on records of its own makes its own.
#pragma once

#include "records/pages.h"
#include "records/process_records.h"

class ApplicationPages final : public Pages {
public:
    explicit ApplicationPages(ProcessRecords& records) : records_(records) { }

    // The title page, the first page of the program.
    std::unique_ptr<platform::Page> title();

    std::unique_ptr<platform::Page> input() override;
    std::unique_ptr<platform::Page> animation() override;
    std::unique_ptr<platform::Page> help() override;

private:
    ProcessRecords& records_;
};
