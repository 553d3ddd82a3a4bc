// The quorvel executable: one application object; the pages' own modal loops are the only loops.
#include <QApplication>

#include "app/quorvel.h"
#include "app/quorvelDlg.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  // The executable's name captions every message box; the product name Kelvara lives in the
  // About box.
  nameApplicationAfterExecutable();
  QApplication::setApplicationVersion(QStringLiteral("1.0.0.1"));
  // Lets the desktop match the running window with its installed entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.quorvel.Kelvara"));
  // A hand-over hides the ended page before the next one shows; that moment without a visible
  // window must not end the run.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(applicationIcon());

  CQuorvelApp theApp;
  theApp.initInstance();
  return 0;
}
