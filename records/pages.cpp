// The help handler and the F1 binding every page shares; see pages.h.
#include "records/pages.h"

#include <QKeySequence>
#include <QShortcut>

void openHelpPage(Pages& pages)
{
    const std::unique_ptr<platform::Page> page = pages.help();
    page->doModal();
}

void bindHelpKey(platform::Page& page, Pages& pages)
{
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), &page);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, &page, [factory = &pages] { openHelpPage(*factory); });
}
