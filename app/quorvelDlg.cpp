// The title page and the About box: their templates, the system-menu About item, the clip and
// the hand-over to the first input page.
#include "app/quorvelDlg.h"

#include <QAction>
#include <QMenu>
#include <memory>

#include "platform/accessibility.h"
#include "platform/clip_player.h"
#include "records/pages.h"
#include "records/process_records.h"

using namespace platform;

namespace {

// The window system's text for the About item (string 101); '&' marks the access key.
const QString AboutItemText = QStringLiteral("&About quorvel...");

// Visible and at 0, 0: the title page opens at the top-left corner of the screen, not centred.
const DialogTemplate TitleTemplate{QStringLiteral("Animation of Stephenson III Six-bar Linkages"),
                                   QStringLiteral("Times New Roman MT Extra Bold"),
                                   10,
                                   0,
                                   0,
                                   314,
                                   253,
                                   Visible | Caption | SystemMenu | SizingBorder | MinimizeBox | MaximizeBox,
                                   {{CQuorvelDlg::IDC_continue, ControlKind::ClickablePicture, 217, 93, 75,
                                     21, QStringLiteral(":/images/161.png"), NotifyClicks},
                                    {CQuorvelDlg::IDC_ANIMATE1, ControlKind::ClipPlayer, 14, 43, 139, 152,
                                     QStringLiteral("Animate1"), Border | TabStop},
                                    {CQuorvelDlg::IDC_title, ControlKind::LabelPicture, 7, 7, 300, 32,
                                     QStringLiteral(":/images/154.png"), 0},
                                    {CQuorvelDlg::IDC_help, ControlKind::ClickablePicture, 229, 153, 50, 21,
                                     QStringLiteral(":/images/163.png"), NotifyClicks}}};

// Not visible in its template and at 0, 0: the box is centred over the title page.
const DialogTemplate AboutTemplate{
    QStringLiteral("About Kelvara"),
    QStringLiteral("MS Sans Serif"),
    8,
    0,
    0,
    235,
    79,
    Caption | SystemMenu | ModalFrame,
    {{-1, ControlKind::Icon, 11, 11, 20, 20, QStringLiteral(":/icons/128-32.png"), 0},
     {-1, ControlKind::StaticText, 40, 10, 119, 8, QStringLiteral("Kelvara Version 1.0"), Group},
     {IDOK, ControlKind::PushButton, 178, 7, 50, 14, QStringLiteral("OK"), DefaultButton | Group | TabStop}}};

// What a screen reader calls the title page's controls, and the command pictures' Alt keys.
const AccessibleControl TitleControls[] = {
    {CQuorvelDlg::IDC_continue, "Continue", 'C'},
    {CQuorvelDlg::IDC_help, "Help", 'H'},
    {CQuorvelDlg::IDC_ANIMATE1, "Sample movie of a six-bar linkage"},
    {CQuorvelDlg::IDC_title, "Animation of Stephenson-III Six-bar Linkages"},
};

}  // namespace

QIcon applicationIcon()
{
    QIcon icon(QStringLiteral(":/icons/128.ico"));
    // Without Qt's ICO reader the two sizes come from their own images.
    if (icon.isNull() || icon.availableSizes().isEmpty()) {
        icon = QIcon();
        icon.addFile(QStringLiteral(":/icons/128-32.png"), QSize(32, 32));
        icon.addFile(QStringLiteral(":/icons/128-16.png"), QSize(16, 16));
    }
    return icon;
}

CAboutDlg::CAboutDlg() : Page(AboutTemplate) { }

CQuorvelDlg::CQuorvelDlg(ProcessRecords& records, Pages& pages)
    : Page(TitleTemplate), records_(records), pages_(pages)
{
    onCommand(IDC_continue, [this] { onContinue(); });
    onCommand(IDC_help, [this] { openHelpPage(pages_); });
    bindHelpKey(*this, pages);
    describeControls(*this, TitleControls);

    if (QWidget* slot = clipPlayerSlot(IDC_ANIMATE1)) {
        clipPlayer_ = new ClipPlayer(slot->parentWidget());
        clipPlayer_->setObjectName(slot->objectName());
        clipPlayer_->setBorder(true);
        clipPlayer_->setAutoplay(true);
        clipPlayer_->setFocusPolicy(slot->focusPolicy());
        clipPlayer_->move(slot->pos());
        clipPlayer_->resize(slot->size());
        clipPlayer_->setAccessibleName(slot->accessibleName());
        // The player takes the slot's place in the tab order and then the slot goes.
        setTabOrder(slot, clipPlayer_);
        slot->hide();
    }
}

CQuorvelDlg::~CQuorvelDlg() = default;

bool CQuorvelDlg::onInitDialog()
{
    Page::onInitDialog();

    if (QMenu* menu = systemMenu()) {
        menu->addSeparator();
        menu->addAction(AboutItemText)->setData(IDM_ABOUTBOX);
    }

    setWindowIcon(applicationIcon());
    keepMinimumHeight();

    // A clip that cannot be opened leaves the control empty; the page works on without it.
    if (clipPlayer_)
        clipPlayer_->open(QStringLiteral(":/clip/1038.avi"));
    return true;
}

void CQuorvelDlg::onSysCommand(int id)
{
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg about;
        about.doModal();
        return;
    }
    Page::onSysCommand(id);
}

void CQuorvelDlg::onContinue()
{
    records_.pageMode = PageMode::Fresh;
    // Set before the input page is made: its constructor reads it to start from the defaults.
    handOver([this] { return pages_.input(); });
}
