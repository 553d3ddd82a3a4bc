// The pages as one page knows the others: a factory that the application object provides and
// hands to each page with the records. A page hands over to the next one, or opens help, through
// it, so no page includes another page's header; only the application's factory knows them all.
#pragma once

#include "platform/page.h"

#include <memory>

class Pages {
public:
    // A new dimension input page on the process records; records.pageMode decides what it shows.
    virtual std::unique_ptr<platform::Page> input() = 0;
    // A new animation page on the linkage that Submit has just assembled.
    virtual std::unique_ptr<platform::Page> animation() = 0;
    // A new help page.
    virtual std::unique_ptr<platform::Page> help() = 0;

protected:
    Pages() = default;
    Pages(const Pages&) = default;
    Pages& operator=(const Pages&) = default;
    ~Pages() = default;
};

// The one help handler of every page (its Help control 1049 and F1): runs a fresh help page above
// the active page and returns when it is closed. The page beneath keeps running meanwhile.
void openHelpPage(Pages& pages);

// Binds F1 on a page to openHelpPage(pages). The key belongs to the page's own window, so it does
// nothing while a help page or the About box is on top, and help pages never stack.
void bindHelpKey(platform::Page& page, Pages& pages);
