// The modal page on QDialog: building from a template, the command table, exchange, timers, paint
// and mouse hooks, keys, the page's own size and place, the system menu and the hand-over to the next page.
#include "platform/page.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTimerEvent>
#include <QWindow>
#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/controls.h"
#include "platform/dialog_units.h"

namespace platform {

namespace {

int logicalDpiOf(const QWidget* widget)
{
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return std::isfinite(dpi) && dpi >= 1 && dpi <= 10000 ? static_cast<int>(std::lround(dpi)) : 96;
}

}  // namespace

Page::Page(const DialogTemplate& dialogTemplate, QWidget* parent) : QDialog(parent), template_(dialogTemplate)
{
    const unsigned style = template_.style;
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (style & Caption)
        flags |= Qt::WindowTitleHint;
    if (style & SystemMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & MinimizeBox)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & MaximizeBox)
        flags |= Qt::WindowMaximizeButtonHint;
    if (style & Topmost)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setWindowTitle(template_.caption);
    setFont(templateFont(template_.fontName, template_.pointSize));
    applyDialogColors(this);
    // The page paints its whole surface itself (paintEvent), so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setSizeGripEnabled(false);

    baseUnits_ = baseUnits(template_.fontName, template_.pointSize, logicalDpiOf(this));
    const QSize client = dialogUnitsToPixels(QSize(template_.width, template_.height), baseUnits_);
    creatable_
        = client.width() > 0 && client.height() > 0 && client.width() <= 32767 && client.height() <= 32767;
    if (creatable_) {
        if ((style & SizingBorder) == 0)
            setFixedSize(client);
        else
            resize(client);
    }
    buildControls();
    if (style & SystemMenu)
        buildSystemMenu();
}

Page::~Page()
{
    for (auto& [id, timer] : timers_)
        timer->stop();
}

void Page::buildControls()
{
    const ControlEvents events{[this](int id) { sendCommand(id); },
                               [this](int id, int code) { sendNotify(id, code); }};
    QWidget* previousTabStop = nullptr;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = buildControl(control, baseUnits_, this, events);
        if (!widget)
            continue;
        controls_.emplace(control.id, widget);  // the first control of an id wins, as lookups expect
        if (control.flags & TabStop) {
            if (previousTabStop)
                setTabOrder(previousTabStop, widget);
            previousTabStop = widget;
        }
    }
}

void Page::buildSystemMenu()
{
    systemMenu_ = new QMenu(this);
    applyDialogColors(systemMenu_);
    const unsigned style = template_.style;
    struct Item {
        const char* text;
        int id;
        bool available;
    };
    const Item items[] = {
        {"&Restore", SC_RESTORE, (style & (MinimizeBox | MaximizeBox)) != 0},
        {"&Move", SC_MOVE, true},
        {"&Size", SC_SIZE, (style & SizingBorder) != 0},
        {"Mi&nimize", SC_MINIMIZE, (style & MinimizeBox) != 0},
        {"Ma&ximize", SC_MAXIMIZE, (style & MaximizeBox) != 0},
    };
    for (const Item& item : items) {
        QAction* action = systemMenu_->addAction(QString::fromLatin1(item.text));
        action->setData(item.id);
        action->setEnabled(item.available);
    }
    systemMenu_->addSeparator();
    QAction* close = systemMenu_->addAction(QStringLiteral("&Close"));
    close->setData(SC_CLOSE);
    close->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F4));
    // Items a page appends later reach onSysCommand the same way.
    connect(systemMenu_, &QMenu::triggered, this, [this](QAction* action) {
        bool ok = false;
        const int id = action->data().toInt(&ok);
        if (ok)
            onSysCommand(id);
    });
    connect(systemMenu_, &QMenu::aboutToShow, this, [this, style] {
        const bool sizedAway = isMinimized() || isMaximized();
        for (QAction* action : systemMenu_->actions()) {
            const int id = action->data().toInt();
            if (id == SC_RESTORE)
                action->setEnabled(sizedAway);
            if (id == SC_MAXIMIZE)
                action->setEnabled((style & MaximizeBox) && !isMaximized());
            if (id == SC_MINIMIZE)
                action->setEnabled((style & MinimizeBox) && !isMinimized());
            if (id == SC_SIZE)
                action->setEnabled((style & SizingBorder) && !sizedAway);
            if (id == SC_MOVE)
                action->setEnabled(!sizedAway);
        }
    });
}

QAction* addMenuItem(Page& page, const QString& text, const QKeySequence& shortcut, std::function<void()> act)
{
    QMenu* menu = page.systemMenu();
    if (!menu)
        return nullptr;
    QAction* action = menu->addAction(text);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The page holds the action too, so the shortcut works while the menu is closed.
        page.addAction(action);
    }
    QObject::connect(action, &QAction::triggered, &page, [act = std::move(act)] { act(); });
    return action;
}

void Page::place()
{
    const QSize base = baseUnits_;
    if (QWidget* beneath = pageBeneath(this);
        beneath && (!(template_.style & Visible) || (template_.style & Centered))) {
        // A box opens centred over the page it belongs to, and stays above it.
        create();
        if (windowHandle() && beneath->windowHandle())
            windowHandle()->setTransientParent(beneath->windowHandle());
        centreOverPage(this, beneath);
        return;
    }
    if (template_.style & Centered) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QSize outer = outerSize();
            move(screen->geometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
            return;
        }
    }
    move(mulDiv(template_.x, base.width(), 4), mulDiv(template_.y, base.height(), 8));
}

QSize Page::outerSize() const { return outerFrameSize(this); }

void Page::fitOuterSize(QSize outer)
{
    const QSize frame = outerSize() - size();
    const QSize client(std::max(1, outer.width() - frame.width()),
                       std::max(1, outer.height() - frame.height()));
    if (template_.style & SizingBorder)
        resize(client);
    else
        setFixedSize(client);
}

void Page::keepMinimumHeight()
{
    const QSize minimumOuter(MinimumOuterWidth, MinimumOuterHeight);
    if (outerSize().height() >= minimumOuter.height())
        return;
    const QPoint at = pos();
    fitOuterSize(minimumOuter);
    // Before the window is shown the frame is only a nominal one; the size is made exact once the
    // window system reports the real frame.
    pendingOuter_ = frameKnown(this) ? QSize() : minimumOuter;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    move(at);
    // Changing a window flag hides the window; a shown page stays shown.
    if (wasVisible)
        show();
}

void Page::refitOuterSize()
{
    if (!pendingOuter_.isValid() || !frameKnown(this))
        return;
    const QSize outer = pendingOuter_;
    pendingOuter_ = QSize();
    fitOuterSize(outer);
}

void Page::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    refitOuterSize();
    // Some window systems report the frame only after the window is mapped.
    if (pendingOuter_.isValid())
        QTimer::singleShot(0, this, [this] { refitOuterSize(); });
}

void Page::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    refitOuterSize();
}

void Page::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    refitOuterSize();
}

int Page::doModal()
{
    if (!creatable_ || running_)
        return -1;
    running_ = true;
    ended_ = false;
    setResult(0);
    setWindowModality(Qt::ApplicationModal);
    const QPointer<QWidget> beneath(pageBeneath(this));
    place();
    const bool focusFirst = onInitDialog();
    if (!ended_) {
        show();
        activateWindow();
        if (focusFirst) {
            for (const ControlTemplate& c : template_.controls) {
                QWidget* widget = control(c.id);
                if ((c.flags & TabStop) && widget && widget->isEnabled() && widget->isVisible()) {
                    widget->setFocus(Qt::TabFocusReason);
                    if (auto* line = qobject_cast<QLineEdit*>(widget))
                        line->selectAll();
                    break;
                }
            }
        }
        QDialog::exec();
    }
    const int ended = result();
    destroyWindow();
    running_ = false;
    // A box hands the activation back to the page it was opened above.
    if (beneath && beneath->isVisible())
        beneath->activateWindow();
    // Run directly rather than by a PageDriver: the page handed over to runs now, after this page's
    // loop has returned, and this call returns when that chain ends, as a nested run would.
    if (next_ && !driven_)
        PageDriver::run(std::move(next_));
    return ended;
}

void Page::endDialog(int result)
{
    ended_ = true;
    setResult(result);
    if (running_)
        QDialog::done(result);
}

void Page::destroyWindow()
{
    for (auto& [id, timer] : timers_)
        timer->stop();
    onDestroy();
    hide();
}

bool Page::updateData(bool saveAndValidate)
{
    DataExchange exchange([this](int id) { return control(id); }, template_.caption, saveAndValidate);
    doDataExchange(exchange);
    return !exchange.failed();
}

void Page::onCommand(int id, Handler handler) { commands_[id] = std::move(handler); }

void Page::onNotify(int controlId, int code, Handler handler)
{
    notifications_[{controlId, code}] = std::move(handler);
}

void Page::sendCommand(int id)
{
    if (auto it = commands_.find(id); it != commands_.end() && it->second) {
        // A copy, so that a handler that replaces its own entry keeps running safely.
        Handler handler = it->second;
        handler();
        return;
    }
    if (id == IDOK)
        onOK();
    if (id == IDCANCEL)
        onCancel();
}

void Page::sendNotify(int controlId, int code)
{
    if (auto it = notifications_.find({controlId, code}); it != notifications_.end() && it->second) {
        Handler handler = it->second;
        handler();
    }
}

void Page::handOver(const std::function<std::unique_ptr<Page>()>& makeNext)
{
    // The next page is made first: its constructor reads what the handler has just set.
    std::unique_ptr<Page> next = makeNext ? makeNext() : nullptr;
    onOK();
    if (!next)
        return;
    if (ended_ && running_) {
        next_ = std::move(next);
        return;
    }
    // This page is still running (its fields were refused): the next page runs above it.
    PageDriver::run(std::move(next));
}

QWidget* Page::control(int id) const
{
    if (auto it = controls_.find(id); it != controls_.end())
        return it->second;
    // The controls are fixed by the template, so asking for an id it does not have is a mistake in
    // the page's code; it is said, not passed over.
    const auto& controls = template_.controls;
    if (std::none_of(controls.begin(), controls.end(), [id](const ControlTemplate& c) { return c.id == id; }))
        qWarning("platform::Page: no control %d in the template \"%s\"", id,
                 qUtf8Printable(template_.caption));
    return nullptr;
}
QLineEdit* Page::edit(int id) const { return qobject_cast<QLineEdit*>(control(id)); }
EditBox* Page::editBox(int id) const { return qobject_cast<EditBox*>(control(id)); }
QPushButton* Page::button(int id) const { return qobject_cast<QPushButton*>(control(id)); }
Trackbar* Page::trackbar(int id) const { return qobject_cast<Trackbar*>(control(id)); }
Picture* Page::picture(int id) const { return qobject_cast<Picture*>(control(id)); }
QLabel* Page::label(int id) const { return qobject_cast<QLabel*>(control(id)); }
QWidget* Page::clipPlayerSlot(int id) const
{
    for (const ControlTemplate& c : template_.controls)
        if (c.id == id && c.kind == ControlKind::ClipPlayer)
            return control(id);
    return nullptr;
}

void Page::setTimer(int id, int milliseconds)
{
    QTimer*& timer = timers_[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setTimerType(Qt::CoarseTimer);
        connect(timer, &QTimer::timeout, this, [this, id] { onTimer(id); });
    }
    // The window system raises shorter periods to 10 ms and caps none below INT_MAX.
    timer->start(std::clamp(milliseconds, 10, INT_MAX));
}

void Page::killTimer(int id)
{
    if (auto it = timers_.find(id); it != timers_.end())
        it->second->stop();
}

bool Page::fireTimer(int id)
{
    auto it = timers_.find(id);
    if (it == timers_.end() || !it->second->isActive())
        return false;
    QTimerEvent tick(it->second->timerId());
    QCoreApplication::sendEvent(it->second, &tick);
    return true;
}

bool Page::hasTimer(int id) const
{
    auto it = timers_.find(id);
    return it != timers_.end() && it->second->isActive();
}

void Page::invalidate()
{
    invalidated_ = true;
    update();
}

void Page::updateWindow()
{
    // Paints only when something is waiting to be painted, and paints it now.
    if (invalidated_ && isVisible())
        repaint();
}

void Page::onOK()
{
    if (updateData(true))
        endDialog(IDOK);
}

void Page::onCancel() { endDialog(IDCANCEL); }

bool Page::onInitDialog()
{
    updateData(false);
    return true;
}

void Page::doDataExchange(DataExchange&) { }
void Page::onPaint(QPainter&) { }
void Page::onLButtonDown(QPoint) { }
void Page::onLButtonUp(QPoint) { }
void Page::onTimer(int) { }
void Page::onDestroy() { }

void Page::onSysCommand(int id)
{
    switch (id & 0xFFF0) {
    case SC_MINIMIZE: showMinimized(); break;
    case SC_MAXIMIZE: showMaximized(); break;
    case SC_RESTORE: showNormal(); break;
    case SC_CLOSE: sendCommand(IDCANCEL); break;
    case SC_MOVE:
        if (QWindow* window = windowHandle())
            window->startSystemMove();
        break;
    case SC_SIZE:
        if (QWindow* window = windowHandle())
            window->startSystemResize(Qt::BottomEdge | Qt::RightEdge);
        break;
    default: break;
    }
}

void Page::accept() { sendCommand(IDOK); }
void Page::reject() { sendCommand(IDCANCEL); }

void Page::paintEvent(QPaintEvent* event)
{
    invalidated_ = false;
    QPainter painter(this);
    // Stands in for the window system's erase on exposure; Qt composes the frame off-screen, so the
    // page's own painting on top never flickers.
    painter.fillRect(event->rect(), dialogBackgroundColor());
    onPaint(painter);
}

void Page::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        onLButtonDown(event->position().toPoint());
    event->accept();
}

void Page::mouseReleaseEvent(QMouseEvent* event)
{
    // The window system hands a button-up to the window under the pointer: over a control that
    // takes the mouse (a clickable picture, a trackbar) the page sees no release, and the control,
    // which never saw the press, does nothing with it. Label pictures and texts let it through.
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !childAt(point))
        onLButtonUp(point);
    event->accept();
}

void Page::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        event->accept();
        auto* focused = qobject_cast<QPushButton*>(focusWidget());
        if (focused) {
            sendCommand(focused->objectName().toInt());
        } else if (QPushButton* button = defaultButton()) {
            sendCommand(button->objectName().toInt());
        } else {
            sendCommand(IDOK);
        }
        return;
    }
    if (key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        sendCommand(IDCANCEL);
        return;
    }
    if (systemMenu_
        && (key == Qt::Key_Menu || (key == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier))) {
        event->accept();
        systemMenu_->popup(mapToGlobal(QPoint(0, 0)));
        return;
    }
    // Past QDialog on purpose: its own Escape and Enter handling is replaced by the lines above.
    QWidget::keyPressEvent(event);  // NOLINT(bugprone-parent-virtual-call)
}

void Page::contextMenuEvent(QContextMenuEvent* event)
{
    if (!systemMenu_) {
        event->ignore();
        return;
    }
    event->accept();
    systemMenu_->popup(event->globalPos());
}

QPushButton* Page::defaultButton() const
{
    for (const ControlTemplate& c : template_.controls)
        if (c.kind == ControlKind::PushButton && (c.flags & DefaultButton))
            if (QPushButton* b = button(c.id); b && b->isEnabled())
                return b;
    return nullptr;
}

int PageDriver::run(std::unique_ptr<Page> page)
{
    int result = -1;
    while (page) {
        page->driven_ = true;
        result = page->doModal();
        std::unique_ptr<Page> next = std::move(page->next_);
        // The ended page goes before the next one shows, so hidden pages never pile up.
        page.reset();
        page = std::move(next);
    }
    return result;
}

}  // namespace platform
