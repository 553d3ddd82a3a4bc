// The title page (banner, looping clip, Continue, Help, the About item of its system menu) and
// the About box.
#pragma once

#include <QIcon>

#include "platform/page.h"

class Pages;
struct ProcessRecords;

namespace platform {
class ClipPlayer;
}

class CAboutDlg : public platform::Page {
    Q_OBJECT
public:
    CAboutDlg();
};

class CQuorvelDlg : public platform::Page {
    Q_OBJECT
public:
    CQuorvelDlg(ProcessRecords& records, Pages& pages);
    ~CQuorvelDlg() override;

    static constexpr int IDC_continue = 1000;
    static constexpr int IDC_ANIMATE1 = 1038;
    static constexpr int IDC_title = 1041;
    static constexpr int IDC_help = 1049;
    // System command of the About item; the window system keeps the low four bits for itself.
    static constexpr int IDM_ABOUTBOX = 0x0010;

    platform::ClipPlayer* clipPlayer() const { return clipPlayer_; }

protected:
    // No paint of its own: the desktop draws no minimised window, so the base's painting is all.
    bool onInitDialog() override;
    void onSysCommand(int id) override;

private:
    void onContinue();

    ProcessRecords& records_;
    Pages& pages_;
    platform::ClipPlayer* clipPlayer_ = nullptr;  // a child of the page, destroyed with its window
};

// The application icon (icon 128): both sizes, for captions, the task bar and the About box.
QIcon applicationIcon();
