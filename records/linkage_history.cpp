// The linkage's undo history on Qt's QUndoStack; see linkage_history.h.
#include "records/linkage_history.h"

#include "platform/page.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

class LinkageStep : public QUndoCommand {
public:
    LinkageStep(LinkageHistory& history, const QString& text, LinkageState before, LinkageState after)
        : QUndoCommand(text), history_(history), before_(std::move(before)), after_(std::move(after))
    {
    }

    void undo() override
    {
        history_.markAdditionsWork();
        history_.show(before_);
    }
    void redo() override
    {
        // The push itself calls redo: the step is on show already, and showing it again would
        // sweep once more for nothing.
        if (std::exchange(pushed_, true)) {
            history_.markAdditionsWork();
            history_.show(after_);
        }
    }

private:
    LinkageHistory& history_;
    const LinkageState before_;
    const LinkageState after_;
    bool pushed_ = false;
};

// A field with the keyboard takes Ctrl+Z and Ctrl+Shift+Z for its own text undo, and one of the
// input page's fields always has it: those keys would never reach the linkage. The field lets them
// pass on to the page's actions; its text undo stays in its context menu.
class UndoKeysPassFields : public QObject {
public:
    explicit UndoKeysPassFields(QObject* parent, QList<QKeySequence> keys)
        : QObject(parent), keys_(std::move(keys))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QKeySequence pressed(key->keyCombination());
            // Left unaccepted, the override lets the shortcut map run the page's action.
            if (keys_.contains(pressed))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QKeySequence> keys_;
};

}  // namespace

std::vector<FitPoint> fitPointsOf(const LinkageFilePoints& given)
{
    std::vector<FitPoint> points;
    points.reserve(given.points.size());
    for (const CurvePoint& p : given.points)
        points.push_back({p.x - given.originX, p.y - given.originY});
    return points;
}

bool sameLinkage(const LinkageState& a, const LinkageState& b)
{
    // The structs are all doubles or all 32-bit ints, so they hold no padding. The bits are what
    // is meant: -0 typed over 0 shows as "-0", a step of its own, where == would call them equal.
    const auto samePoint = [](const FitPoint& p, const FitPoint& q) {
        return std::memcmp(&p, &q, sizeof p) == 0;  // NOLINT(bugprone-suspicious-memory-comparison)
    };
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    const bool sameDimensions = std::memcmp(&a.dimensions, &b.dimensions, sizeof a.dimensions) == 0;
    return sameDimensions && std::memcmp(&a.sketch, &b.sketch, sizeof a.sketch) == 0
        && a.fitPoints.size() == b.fitPoints.size()
        && std::equal(a.fitPoints.begin(), a.fitPoints.end(), b.fitPoints.begin(), samePoint)
        && a.fitGiven == b.fitGiven;
}

LinkageHistory::LinkageHistory() : stack_(std::make_unique<QUndoStack>())
{
    stack_->setUndoLimit(HistoryLimit);
}

LinkageHistory::~LinkageHistory() = default;

void LinkageHistory::record(const QString& text, const LinkageState& before, const LinkageState& after)
{
    if (!sameLinkage(before, after))
        stack_->push(new LinkageStep(*this, text, before, after));
}

void LinkageHistory::markSaved() { stack_->setClean(); }

// QUndoStack keeps where the linkage was last saved: undone back to there, nothing is lost.
bool LinkageHistory::unsaved() const { return additionsWork_ && !stack_->isClean(); }

void LinkageHistory::showOn(const void* page, std::function<void(const LinkageState&)> show)
{
    page_ = page;
    show_ = std::move(show);
}

void LinkageHistory::leave(const void* page)
{
    if (page_ != page)
        return;
    page_ = nullptr;
    show_ = nullptr;
}

void LinkageHistory::show(const LinkageState& state) const
{
    if (show_)
        show_(state);
}

void addUndoItems(platform::Page& page, LinkageHistory& history)
{
    QMenu* menu = page.systemMenu();
    if (!menu)
        return;
    menu->addSeparator();
    QAction* undo = history.stack().createUndoAction(&page, QStringLiteral("&Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = history.stack().createRedoAction(&page, QStringLiteral("Re&do"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {undo, redo}) {
        menu->addAction(action);
        // The page holds the action too, so its keys work while the menu is closed.
        page.addAction(action);
    }
    auto* pass = new UndoKeysPassFields(&page, undo->shortcuts() + redo->shortcuts());
    for (QLineEdit* field : page.findChildren<QLineEdit*>())
        field->installEventFilter(pass);
}
