// The quorvel executable: one application object; the pages' own modal loops are the only loops.
#include <QApplication>

#include "app/quorvel.h"
#include "app/quorvelDlg.h"
#include "app/version.h"
#include "cli/command_line.h"

int main(int argc, char* argv[])
{
    // --help, --version, `quorvel curve` and `quorvel fit` are answered before any window exists, so
    // they need no display; every other command line starts the pages as before.
    if (const std::optional<int> exitCode = cli::dispatch(argc, argv))
        return *exitCode;
    QApplication application(argc, argv);
    // The executable's name captions every message box; the product name Kelvara lives in the
    // About box.
    nameApplicationAfterExecutable();
    QApplication::setApplicationVersion(QString::fromLatin1(QuorvelVersion));
    // Lets the desktop match the running window with its installed entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorvel.Kelvara"));
    // A hand-over hides the ended page before the next one shows; that moment without a visible
    // window must not end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());

    CQuorvelApp theApp;
    // The first argument that is not an option, once Qt has taken out its own (-platform, -style).
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (!argument.startsWith(QLatin1Char('-'))) {
            theApp.records.startupLinkage = argument;
            break;
        }
    }
    theApp.initInstance();
    return 0;
}
