// Start-up: the dialog colours, then the title page as the main window, run modally by the page
// driver so that hand-overs neither deepen the call stack nor pile up hidden windows.
#include "app/quorvel.h"

#include <QColor>
#include <memory>

#include "app/quorvelDlg.h"
#include "platform/page.h"

bool CQuorvelApp::initInstance() {
  platform::setDialogColors(QColor(180, 180, 230), QColor(200, 20, 30));
  // However the chain of pages ends, the run is over.
  platform::PageDriver::run(std::make_unique<CQuorvelDlg>(records));
  return false;
}
