// The start of every run the application tests take: Continue on the title page, then the figure
// pressed joint by joint on the fresh input page and Submit.
#pragma once

#include "app/quorvelDlg.h"
#include "input/quorvel1.h"
#include "tests/support/figure.h"
#include "tests/support/gui_kit.h"

namespace apptest {

inline void continueFromTheTitlePage(testkit::ModalScript& script)
{
    script.on<CQuorvelDlg>(
        "title page", [](CQuorvelDlg& title) { testkit::clickControl(title, CQuorvelDlg::IDC_continue); });
}

inline void submitTheFigure(testkit::ModalScript& script)
{
    script.on<quorvel1>("first input page", [](quorvel1& input) {
        for (QPoint joint : testkit::Figure)
            testkit::clickAt(input, joint);
        testkit::clickControl(input, quorvel1::IDC_submit);
    });
}

}  // namespace apptest
