// Start-up: the dialog colours, then the title page as the main window, run modally by the page
// driver so that hand-overs neither deepen the call stack nor pile up hidden windows.
#include "app/quorvel.h"

#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QPixmapCache>
#include <memory>

#include "platform/page.h"

bool CQuorvelApp::initInstance()
{
    // Qt's pixmap cache files the style's drawings under the widget's palette, and every widget has a
    // palette of its own: each new page's trackbars would add entries whose keys are never dropped,
    // and a long run of Back and Submit would grow without end. The drawings are cheap to redo.
    QPixmapCache::setCacheLimit(0);
    platform::setDialogColors(QColor(180, 180, 230), QColor(200, 20, 30));
    // However the chain of pages ends, the run is over.
    platform::PageDriver::run(pages.title());
    return false;
}

QString applicationNameOf(const QString& executablePath)
{
    const QFileInfo file(executablePath);
    // Only the last extension goes: "quorvel.bin" is quorvel, "my.quorvel.bin" my.quorvel.
    const QString name = file.suffix().isEmpty() ? file.fileName() : file.completeBaseName();
    return name.isEmpty() ? QStringLiteral("quorvel") : name;
}

void nameApplicationAfterExecutable()
{
    QCoreApplication::setApplicationName(applicationNameOf(QCoreApplication::applicationFilePath()));
}
