// The modal page: a dialog built from a DialogTemplate, with the command table, the exchange,
// window timers, paint and mouse hooks, the system menu, and the hand-over to the next page.
//
// How a page is written:
//
//   const platform::DialogTemplate FormTemplate{
//       "Caption", "MS Sans Serif", 8, 0, 0, 442, 287,
//       platform::Visible | platform::Caption | platform::SystemMenu | platform::ModalFrame,
//       {{1052, platform::ControlKind::Edit, 307, 145, 36, 12, {}, platform::TabStop | platform::Border},
//        {1002, platform::ControlKind::ClickablePicture, 16, 256, 53, 18, ":/images/submit.png",
//         platform::NotifyClicks}}};
//
//   class Form : public platform::Page {
//    public:
//     Form() : Page(FormTemplate) {
//       onCommand(1002, [this] { onSubmit(); });             // the message map
//       onNotify(1007, platform::NM_RELEASEDCAPTURE, [this] { onSpeedReleased(); });
//     }
//    protected:
//     void doDataExchange(platform::DataExchange& dx) override { dx.text(1052, a); }
//     bool onInitDialog() override { Page::onInitDialog(); keepMinimumHeight(); return true; }
//     void onPaint(QPainter& p) override { ... }
//     void onTimer(int id) override { ...; invalidate(); updateWindow(); }
//    private:
//     void onSubmit() { if (!updateData(true)) return; handOver([] { return std::make_unique<Next>(); }); }
//     double a = 2;
//   };
//
//   platform::PageDriver::run(std::make_unique<Title>());   // start-up
//   Box box; box.doModal();                                  // a box above the running page
#pragma once

#include <QDialog>
#include <QPoint>
#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/dialog_colors.h"
#include "platform/dialog_template.h"
#include "platform/exchange.h"
#include "platform/placement.h"

class QAction;
class QKeySequence;
class QLabel;
class QLineEdit;
class QMenu;
class QPainter;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace platform {

class EditBox;
class Picture;
class Trackbar;

// The rule for full-window pages (Page::keepMinimumHeight): an outer size under this height grows
// to this width and height.
inline constexpr int MinimumOuterWidth = 640;
inline constexpr int MinimumOuterHeight = 480;

class Page : public QDialog {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    // Builds the page's window and controls from the template. The template is copied.
    explicit Page(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
    ~Page() override;

    // Runs the page's own modal loop and returns the result it was ended with (IDOK, IDCANCEL, any
    // value given to endDialog), or -1 when its window cannot be created (a template with no size).
    // When it returns, the window has been hidden, its timers stopped and onDestroy() run.
    virtual int doModal();
    // Ends the page: hides it at once; doModal returns once the running handler has returned.
    void endDialog(int result);
    bool isEnded() const { return ended_; }

    // Runs doDataExchange from the controls to the data (true) or from the data to the controls.
    // Returns false when a field was refused (the user has been told, focus is on that field).
    bool updateData(bool saveAndValidate = true);

    // The command table. A command with no entry: IDOK -> onOK(), IDCANCEL -> onCancel().
    void onCommand(int id, Handler handler);
    void onNotify(int controlId, int code, Handler handler);
    // Delivers a command or notification as a control would (also usable by tests).
    void sendCommand(int id);
    void sendNotify(int controlId, int code);

    // The hand-over to the next page, in this order: makeNext() constructs the next page, this page's
    // onOK() runs, and then the next page runs. If onOK() ended this page, the next page is run by
    // the PageDriver after this page's doModal has returned; otherwise it runs nested, here.
    void handOver(const std::function<std::unique_ptr<Page>()>& makeNext);

    // Controls by id (nullptr when absent or of another kind).
    QWidget* control(int id) const;
    QLineEdit* edit(int id) const;
    EditBox* editBox(int id) const;
    QPushButton* button(int id) const;
    Trackbar* trackbar(int id) const;
    Picture* picture(int id) const;
    QLabel* label(int id) const;  // static text, icon or picture
    // The placeholder of a ClipPlayer control: an empty QWidget at the template position whose object
    // name is the id. Put the player inside it (setParent(slot) + show()) or replace it.
    QWidget* clipPlayerSlot(int id) const;
    const DialogTemplate& dialogTemplate() const { return template_; }
    QSize baseUnitSize() const { return baseUnits_; }

    // Window timers: a new setTimer of the same id replaces it; all stop when the window is destroyed.
    void setTimer(int id, int milliseconds);
    void killTimer(int id);
    bool hasTimer(int id) const;
    // Delivers one tick of running timer `id` now, through the same path as its period would; false
    // when it is not running. For tools that drive an animation back to back instead of in real time.
    bool fireTimer(int id);

    // Request a repaint without erasing; repaint at once, synchronously.
    void invalidate();
    void updateWindow();

    // The system menu of a page whose template has the SystemMenu style (nullptr otherwise): Restore,
    // Move, Size, Minimise, Maximise, Close; each action's data() is its command id, and choosing it
    // calls onSysCommand(id). A page may append its own items. Shown on a right-click in the page and
    // on the menu key or Shift+F10.
    QMenu* systemMenu() const { return systemMenu_; }

    // The rule for full-window pages: a window whose outer height (client + frame) is under
    // MinimumOuterHeight pixels becomes MinimumOuterWidth x MinimumOuterHeight outer at the same place
    // and stays above ordinary windows.
    void keepMinimumHeight();
    // Outer (frame) size as the window system reports it, with the nominal frame where it reports none.
    QSize outerSize() const;

    // Virtual operations a page overrides.
    virtual void onOK();          // if (updateData(true)) endDialog(IDOK);
    virtual void onCancel();      // endDialog(IDCANCEL);
    virtual bool onInitDialog();  // updateData(false); true: focus to the first tab stop
    virtual void doDataExchange(DataExchange& exchange);
    virtual void onPaint(QPainter& painter);
    virtual void onLButtonDown(QPoint point);
    virtual void onLButtonUp(QPoint point);
    virtual void onTimer(int id);
    virtual void onSysCommand(int id);
    virtual void onDestroy();

    // Only for QDialog's own callers: both go through the command table.
    void accept() override;
    void reject() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class PageDriver;
    void buildControls();
    void buildSystemMenu();
    void place();
    void destroyWindow();
    void fitOuterSize(QSize outer);
    void refitOuterSize();
    QPushButton* defaultButton() const;

    DialogTemplate template_;
    QSize baseUnits_;
    bool creatable_ = true;
    bool ended_ = false;
    bool running_ = false;
    bool driven_ = false;       // run by a PageDriver, which runs the next page itself
    bool invalidated_ = false;  // a repaint is waiting
    QSize pendingOuter_;        // outer size to refit once the window system reports the frame
    std::map<int, QWidget*> controls_;
    std::map<int, Handler> commands_;
    std::map<std::pair<int, int>, Handler> notifications_;
    std::map<int, QTimer*> timers_;
    QMenu* systemMenu_ = nullptr;
    std::unique_ptr<Page> next_;  // the page handed over to, run once this page's loop has returned
};

// Appends an item to the page's system menu that runs `act` when chosen; a shortcut, when one is
// given, works on the page while the menu is closed too. Nothing for a page without a system menu.
QAction* addMenuItem(Page& page, const QString& text, const QKeySequence& shortcut,
                     std::function<void()> act);

// Runs pages one after the other: each page's doModal, then the page it handed over to, until a
// page ends without handing over. The chain of pages therefore grows neither the call stack nor the
// set of hidden windows. Returns the result of the last page.
class PageDriver {
public:
    static int run(std::unique_ptr<Page> first);
};

}  // namespace platform
