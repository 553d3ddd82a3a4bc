// Accessible names and roles of a page's controls, the command pictures' Alt shortcuts, and the
// tooltip of a field whose text does not fit.
#include "platform/accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

#include "platform/controls.h"
#include "platform/page.h"

namespace platform {

namespace {

// The command picture's shortcut, kept on the picture for its accessible interface.
constexpr char ShortcutProperty[] = "platformShortcut";

QString shortcutText(const QWidget* widget)
{
    return widget->property(ShortcutProperty).value<QKeySequence>().toString(QKeySequence::NativeText);
}

// A command picture is a push button to a screen reader: Qt would describe it as the QLabel it is
// built on, a graphic that cannot be pressed.
class CommandPictureInterface : public QAccessibleWidget {
public:
    explicit CommandPictureInterface(Picture* picture) : QAccessibleWidget(picture, QAccessible::Button) { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Accelerator)
            return shortcutText(widget());
        return QAccessibleWidget::text(kind);
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    // Pressed by an assistive tool: the picture reports the click it would report to the mouse.
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            auto* picture = static_cast<Picture*>(widget());
            if (picture->isEnabled())
                emit picture->clicked();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction()) {
            const QString keys = shortcutText(widget());
            return keys.isEmpty() ? QStringList() : QStringList(keys);
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

QAccessibleInterface* controlInterface(const QString& className, QObject* object)
{
    if (className == QLatin1String("platform::Picture")) {
        auto* picture = qobject_cast<Picture*>(object);
        // A label picture stays the graphic that Qt's own interface for labels describes.
        if (picture && picture->notifiesClicks())
            return new CommandPictureInterface(picture);
    }
    if (className == QLatin1String("platform::ClipPlayer")) {
        if (auto* player = qobject_cast<QWidget*>(object))
            return new QAccessibleWidget(player, QAccessible::Animation);
    }
    return nullptr;
}

void installInterfaces()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)installed;
}

bool textFits(const QLineEdit* field)
{
    // The room QLineEdit gives its text (its paint event's line rectangle): the contents less the
    // text margins and its own 2 pixels a side. The text scrolls once it needs more than that, with
    // one pixel and the font's overhangs on both sides besides.
    QStyleOptionFrame option;
    option.initFrom(field);
    option.rect = field->contentsRect();
    option.lineWidth
        = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    constexpr int LineEditMargin = 2;
    const int room = contents.width() - margins.left() - margins.right() - 2 * LineEditMargin;
    const QFontMetrics metrics = field->fontMetrics();
    const int overhangs = std::max(0, -metrics.minLeftBearing()) + std::max(0, -metrics.minRightBearing());
    return metrics.horizontalAdvance(field->text()) + 1 + overhangs <= room;
}

}  // namespace

void showClippedTextInToolTip(QLineEdit* field)
{
    if (!field)
        return;
    const auto update = [field] { field->setToolTip(textFits(field) ? QString() : field->text()); };
    QObject::connect(field, &QLineEdit::textChanged, field, update);
    update();
}

void describeControls(Page& page, std::span<const AccessibleControl> controls)
{
    installInterfaces();
    for (const AccessibleControl& control : controls) {
        QWidget* widget = page.control(control.id);
        if (!widget)
            continue;
        const QString name = QString::fromUtf8(control.name);
        widget->setAccessibleName(name);
        if (auto* field = qobject_cast<QLineEdit*>(widget))
            showClippedTextInToolTip(field);

        Picture* picture = page.picture(control.id);
        if (control.key == 0 || !picture || !picture->notifiesClicks())
            continue;
        const QChar letter = QChar::fromLatin1(control.key).toUpper();
        const QKeySequence keys(QKeyCombination(Qt::AltModifier, static_cast<Qt::Key>(letter.unicode())));
        picture->setProperty(ShortcutProperty, keys);
        picture->setToolTip(QStringLiteral("%1 (%2)").arg(name, keys.toString(QKeySequence::NativeText)));
        // A shortcut of the page's window, as F1 is: it does nothing while a box is open above the page.
        // Held down it fires once, as a click does.
        auto* shortcut = new QShortcut(keys, &page);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(false);
        QObject::connect(shortcut, &QShortcut::activated, picture, [picture] {
            if (picture->isEnabled() && picture->isVisible())
                emit picture->clicked();
        });
    }
}

}  // namespace platform
