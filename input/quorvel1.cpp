// The dimension input page: template 129, the defaults or the restored linkage, the exchange of
// the thirteen fields, point capture, the sketch, Clear and Submit.
#include "input/quorvel1.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "input/fit_dialog.h"
#include "input/linkage_menu.h"
#include "platform/accessibility.h"
#include "platform/exchange.h"
#include "platform/page.h"
#include "records/fit_memory.h"
#include "records/pages.h"
#include "records/view.h"

namespace {

using platform::ControlKind;

constexpr ControlKind Edit = ControlKind::Edit;
constexpr ControlKind Command = ControlKind::ClickablePicture;
constexpr ControlKind Label = ControlKind::LabelPicture;
constexpr unsigned Field = platform::TabStop | platform::Border;

// Ground joints get the large circle, the moving joints the small one.
constexpr int GroundRadius = 8;
constexpr int JointRadius = 4;

// The white area is this much taller than wide, so the prompt has room above a square sketch.
constexpr int AreaExtraHeight = 20;

constexpr char Prompt[] = "Please click eight points in this area.";

// A press always lands on the page, so stored joints are small; a circle whose box could not be
// formed in int is off every client anyway and is left out.
constexpr int DrawableLimit = 1 << 24;

// The exchange order, which is also the tab order of the fields.
struct FieldBinding {
    int id;
    double DimensionSet::*value;
};
constexpr FieldBinding ExchangeOrder[] = {
    {quorvel1::IDC_s3_1, &DimensionSet::a},  {quorvel1::IDC_s3_2, &DimensionSet::Bx},
    {quorvel1::IDC_s3_3, &DimensionSet::By}, {quorvel1::IDC_s3_4, &DimensionSet::c},
    {quorvel1::IDC_s3_5, &DimensionSet::b},  {quorvel1::IDC_s3_6, &DimensionSet::d},
    {quorvel1::IDC_s3_7, &DimensionSet::e},  {quorvel1::IDC_s3_8, &DimensionSet::Gx},
    {quorvel1::IDC_s3_9, &DimensionSet::Gy}, {quorvel1::IDC_s3_10, &DimensionSet::f},
    {quorvel1::IDC_s3_11, &DimensionSet::g}, {quorvel1::IDC_s3_12, &DimensionSet::h},
    {quorvel1::IDC_s3_13, &DimensionSet::i},
};

// What a screen reader calls the page's controls, and the command pictures' Alt keys; the fields
// are named by their dimension.
constexpr platform::AccessibleControl AccessibleControls[] = {
    {quorvel1::IDC_submit, "Submit", 'S'},
    {quorvel1::IDC_clear, "Clear", 'C'},
    {platform::IDCANCEL, "Exit", 'X'},
    {quorvel1::IDC_help, "Help", 'H'},
    {quorvel1::IDC_s3_1, "a"},
    {quorvel1::IDC_s3_2, "Bx"},
    {quorvel1::IDC_s3_3, "By"},
    {quorvel1::IDC_s3_4, "c"},
    {quorvel1::IDC_s3_5, "b"},
    {quorvel1::IDC_s3_6, "d"},
    {quorvel1::IDC_s3_7, "e"},
    {quorvel1::IDC_s3_8, "Gx"},
    {quorvel1::IDC_s3_9, "Gy"},
    {quorvel1::IDC_s3_10, "f"},
    {quorvel1::IDC_s3_11, "g"},
    {quorvel1::IDC_s3_12, "h"},
    {quorvel1::IDC_s3_13, "i"},
    {1040, "Figure of the linkage: joints 1 to 8 and its thirteen dimensions"},
};

// The sketch area is painted by the page, so the page itself says what it shows.
constexpr char AccessibleDescription[]
    = "On the left, the sketch area: click eight points in it to enter the linkage, three ground "
      "joints, four floating joints and then the coupler point; it shows the joints and links "
      "clicked so far. On the right, the thirteen dimensions.";

// Draws the sketch of the joints taken so far; the steps always run from the first, so the picture
// after k presses is the same however it was reached.
class SketchPainter {
public:
    SketchPainter(QPainter& painter, const InputSketch& sketch, const DrawingPens& pens)
        : painter_(painter), sketch_(sketch), pens_(pens)
    {
    }

    void step(int k)
    {
        switch (k) {
        case 1: ground(1); break;
        case 2:
            line(1, 2);
            joint(2);
            break;
        case 3: line(2, 3); break;
        case 4:
            ground(4);
            line(3, 4);
            joint(4);
            break;
        case 5:
            line(2, 5);
            line(5, 3);
            joint(2);
            joint(3);
            break;
        case 6: line(5, 6); break;
        case 7:
            ground(7);
            line(6, 7);
            joint(7);
            break;
        case 8:
            line(5, 8);
            line(8, 6);
            joint(5);
            joint(6);
            break;
        default: break;
        }
    }

private:
    QPoint at(int k) const { return {sketch_.clickX[k], sketch_.clickY[k]}; }

    void line(int from, int to)
    {
        const QPoint a = at(from);
        const QPoint b = at(to);
        // A line never covers its end point, so a line between coincident joints draws nothing.
        if (a == b)
            return;
        painter_.setPen(pens_.linkPen);
        painter_.drawLine(a, b);
    }

    // Filled white, so it hides the ends of the lines drawn into it before.
    void circle(int k, int radius)
    {
        const QPoint c = at(k);
        const auto drawable = [](int v) { return v >= -DrawableLimit && v <= DrawableLimit; };
        if (!drawable(c.x()) || !drawable(c.y()))
            return;
        painter_.setPen(pens_.jointPen);
        painter_.setBrush(Qt::white);
        // The box (x - r, y - r) to (x + r, y + r) leaves out its right and bottom edges, whereas
        // Qt's outline covers both edges of the rectangle it is given.
        painter_.drawEllipse(QRect(c.x() - radius, c.y() - radius, 2 * radius - 1, 2 * radius - 1));
    }

    void ground(int k) { circle(k, GroundRadius); }
    void joint(int k) { circle(k, JointRadius); }

    QPainter& painter_;
    const InputSketch& sketch_;
    const DrawingPens& pens_;
};

// What the Fit dialog opens with: as it was last left, unless the linkage on the page carries other
// points (a file opened with them), which it then starts from, asking what it last asked.
FitDialogMemory fitDialogStart(const ProcessRecords& records)
{
    FitDialogMemory start = records.fitDialog ? *records.fitDialog : FitDialogMemory{};
    if (!records.fitGiven)
        return start;
    const LinkageFilePoints& given = *records.fitGiven;
    const bool same = start.points.size() == given.points.size() && start.crankDegrees == given.crankDegrees
        && std::equal(given.points.begin(), given.points.end(), start.points.begin(),
                      [](const CurvePoint& p, const QPointF& q) { return p.x == q.x() && p.y == q.y(); });
    if (same)
        return start;
    FitDialogMemory fromLinkage;
    fromLinkage.asked = start.asked;
    for (const CurvePoint& p : given.points)
        fromLinkage.points.emplace_back(p.x, p.y);
    fromLinkage.crankDegrees = given.crankDegrees;
    return fromLinkage;
}

}  // namespace

const platform::DialogTemplate& inputPageTemplate()
{
    static const platform::DialogTemplate page{
        QStringLiteral("Dimensions of Stephenson III Six-bar Linkages"),
        QStringLiteral("MS Sans Serif"),
        8,
        0,
        0,
        442,
        287,
        platform::Visible | platform::Caption | platform::SystemMenu | platform::ModalFrame,
        {
            {quorvel1::IDC_s3_1, Edit, 307, 145, 36, 12, {}, Field},
            {quorvel1::IDC_submit, Command, 16, 256, 53, 18, QStringLiteral(":/images/167.png"),
             platform::NotifyClicks},
            {platform::IDCANCEL, Command, 192, 256, 40, 18, QStringLiteral(":/images/140.png"),
             platform::NotifyClicks},
            {1040, Label, 288, 7, 133, 122, QStringLiteral(":/images/187.png"), platform::DoubleBorder},
            {1043, Label, 272, 144, 33, 15, QStringLiteral(":/images/160.png"), 0},
            {1044, Label, 273, 218, 33, 15, QStringLiteral(":/images/156.png"), 0},
            {1045, Label, 274, 200, 33, 15, QStringLiteral(":/images/157.png"), 0},
            {1046, Label, 362, 182, 33, 15, QStringLiteral(":/images/158.png"), 0},
            {1047, Label, 361, 220, 33, 15, QStringLiteral(":/images/159.png"), 0},
            {quorvel1::IDC_help, Command, 364, 254, 67, 25, QStringLiteral(":/images/166.png"),
             platform::NotifyClicks},
            {quorvel1::IDC_s3_2, Edit, 307, 163, 36, 12, {}, Field},
            {quorvel1::IDC_s3_3, Edit, 307, 182, 36, 12, {}, Field},
            {quorvel1::IDC_s3_4, Edit, 307, 201, 36, 12, {}, Field},
            {quorvel1::IDC_s3_5, Edit, 307, 220, 36, 12, {}, Field},
            {quorvel1::IDC_s3_6, Edit, 307, 239, 36, 12, {}, Field},
            {quorvel1::IDC_s3_7, Edit, 307, 258, 36, 12, {}, Field},
            {quorvel1::IDC_s3_8, Edit, 396, 145, 36, 12, {}, Field},
            {quorvel1::IDC_s3_9, Edit, 397, 164, 36, 12, {}, Field},
            {quorvel1::IDC_s3_10, Edit, 397, 183, 36, 12, {}, Field},
            {quorvel1::IDC_s3_11, Edit, 397, 202, 36, 12, {}, Field},
            {quorvel1::IDC_s3_12, Edit, 397, 221, 36, 12, {}, Field},
            {quorvel1::IDC_s3_13, Edit, 397, 240, 36, 12, {}, Field},
            {1048, Label, 268, 162, 33, 15, QStringLiteral(":/images/173.png"), 0},
            {1050, Label, 268, 182, 33, 15, QStringLiteral(":/images/174.png"), 0},
            {1051, Label, 274, 237, 33, 15, QStringLiteral(":/images/175.png"), 0},
            {1053, Label, 274, 257, 33, 15, QStringLiteral(":/images/176.png"), 0},
            {1054, Label, 356, 143, 33, 15, QStringLiteral(":/images/178.png"), 0},
            {1055, Label, 356, 163, 33, 15, QStringLiteral(":/images/177.png"), 0},
            {1056, Label, 362, 202, 33, 15, QStringLiteral(":/images/179.png"), 0},
            {1057, Label, 364, 239, 33, 15, QStringLiteral(":/images/180.png"), 0},
            {quorvel1::IDC_clear, Command, 110, 256, 40, 18, QStringLiteral(":/images/183.png"),
             platform::NotifyClicks},
        }};
    return page;
}

int inputAreaSizeFor(int clientHeight)
{
    // A client height is at most Qt's widget limit, so 80 % of it always fits an int.
    return static_cast<int>(0.8 * clientHeight);
}

quorvel1::quorvel1(ProcessRecords& records, Pages& pages)
    : Page(inputPageTemplate()), records_(records), pages_(pages)
{
    if (records.pageMode == PageMode::Fresh) {
        dimensions_ = DefaultDimensions;
        records.sketch.clickCount = 0;
    } else {
        dimensions_ = assembledDimensions(records.model);
        records.sketch.clickCount = JointCount;
    }

    onCommand(IDC_submit, [this] { onSubmit(); });
    onCommand(IDC_help, [this] { openHelpPage(pages_); });
    onCommand(IDC_clear, [this] { onClear(); });
    bindHelpKey(*this, pages);
    platform::describeControls(*this, AccessibleControls);
    setAccessibleDescription(QString::fromLatin1(AccessibleDescription));
    records.history.showOn(this, [this](const LinkageState& state) { showLinkageState(state); });
    for (const platform::AccessibleControl& named : AccessibleControls) {
        for (const FieldBinding& field : ExchangeOrder) {
            if (field.id != named.id)
                continue;
            if (QLineEdit* line = edit(field.id)) {
                const QString name = QString::fromLatin1(named.name);
                connect(line, &QLineEdit::editingFinished, this,
                        [this, field, name] { onFieldCommitted(field.id, field.value, name); });
            }
        }
    }
}

quorvel1::~quorvel1() { records_.history.leave(this); }

LinkageState quorvel1::linkageState() const
{
    return {dimensions_, records_.sketch, records_.fitPoints, records_.fitGiven};
}

void quorvel1::showLinkageState(const LinkageState& state)
{
    carryFitPoints(records_, StepShown{state});
    showLinkage(state.dimensions, state.sketch);
}

void quorvel1::recordStep(const QString& text, const LinkageState& before)
{
    records_.history.record(text, before, linkageState());
}

void quorvel1::onFieldCommitted(int id, double DimensionSet::*value, const QString& name)
{
    // A field left as the page wrote it is no edit: it shows 15 significant digits, so reading it
    // back would round a fitted, opened or dragged value and record a step nobody made (and undoing
    // that step would show the same text, whose next focus change records it again).
    if (textUnchanged(id))
        return;
    // Only a number the form would take: a refused text is told by Submit, as ever.
    double typed = 0;
    if (!platform::parseDouble(edit(id)->text().toStdString(), typed) || typed == dimensions_.*value)
        return;
    const LinkageState before = linkageState();
    dimensions_.*value = typed;
    recordStep(QStringLiteral("edit of %1").arg(name), before);
}

void quorvel1::doDataExchange(platform::DataExchange& exchange)
{
    Page::doDataExchange(exchange);
    // Read into a copy: a refused field then leaves every dimension as it was, also those read
    // before it.
    DimensionSet values = dimensions_;
    for (const FieldBinding& field : ExchangeOrder)
        exchange.text(field.id, values.*field.value);
    if (!exchange.saveAndValidate()) {
        for (std::size_t k = 0; k < std::size(ExchangeOrder); ++k) {
            const QLineEdit* line = edit(ExchangeOrder[k].id);
            shownTexts_[k] = line ? line->text() : QString();
        }
        return;
    }
    if (exchange.failed())
        return;
    // A text the user left as the page wrote it keeps the value it shows to 15 digits, bit for bit:
    // a linkage opened, fitted or dragged is submitted as it is, not rounded by its own display.
    for (const FieldBinding& field : ExchangeOrder) {
        if (textUnchanged(field.id))
            values.*field.value = dimensions_.*field.value;
    }
    dimensions_ = values;
}

bool quorvel1::textUnchanged(int id) const
{
    for (std::size_t k = 0; k < std::size(ExchangeOrder); ++k) {
        if (ExchangeOrder[k].id == id) {
            const QLineEdit* line = edit(id);
            return line && !shownTexts_[k].isNull() && line->text() == shownTexts_[k];
        }
    }
    return false;
}

bool quorvel1::onInitDialog()
{
    Page::onInitDialog();
    keepMinimumHeight();
    const CurrentLinkage current = [this]() -> std::optional<LinkageFile> {
        if (!updateData(true))
            return std::nullopt;
        LinkageFile file = linkageFileOf(dimensions_, records_.sketch);
        file.fit = records_.fitGiven;
        return file;
    };
    addLinkageMenu(*this, records_.history,
                   {[this](const LinkageFile& file) { showOpenedLinkage(file); }, current});
    keepWorkOnEnd(*this, records_.history, current);
    platform::addMenuItem(*this, QStringLiteral("&Fit to points..."), QKeySequence(), [this] {
        FitDialog dialog(this);
        dialog.restore(fitDialogStart(records_));
        dialog.useAtlas(records_.atlas);
        const int answer = dialog.exec();
        records_.fitDialog = std::make_shared<FitDialogMemory>(dialog.memory());
        // Through the linkage file's own form, so the page shows the fit exactly as it would
        // show the file `quorvel fit -o` writes.
        if (answer == QDialog::Accepted && dialog.result().found) {
            InputSketch sketch = dialog.result().clicks;
            sketch.inputAreaSize = fit::FitSketchSize;
            const LinkageState before = linkageState();
            carryFitPoints(records_, FitUsed{dialog.result()});
            showLinkage(linkageFileOf(dialog.result().dimensions, sketch));
            recordStep(QStringLiteral("Fit to points"), before);
            records_.history.markAdditionsWork();
        }
    });
    addUndoItems(*this, records_.history);
    // A file named on the command line opens once the page shows, so that a refusal's message box
    // stands over the page as it does after Open.
    if (!records_.startupLinkage.isEmpty()) {
        QTimer::singleShot(0, this,
                           [this] { openLinkage(std::exchange(records_.startupLinkage, QString())); });
    }
    return true;
}

void quorvel1::onPaint(QPainter& painter)
{
    InputSketch& sketch = records_.sketch;
    const int size = inputAreaSizeFor(height());
    sketch.inputAreaSize = size;

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);

    // The white pen is two pixels wide and would spill one pixel past the area's right and bottom
    // edges; the area is exactly size x (size + 20) pixels.
    const QRect area(0, 0, size, size + AreaExtraHeight);
    painter.save();
    painter.setClipRect(area);
    painter.setPen(records_.pens.whitePen);
    painter.setBrush(Qt::white);
    painter.drawRect(area.adjusted(0, 0, -1, -1));
    painter.restore();

    painter.setFont(frameTitleFont());
    painter.setPen(QColor::fromRgb(FrameTitleColor));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    painter.drawText(QPoint(5, 5 + QFontMetrics(painter.font()).ascent()), QString::fromLatin1(Prompt));
    painter.setBackgroundMode(Qt::TransparentMode);

    SketchPainter sketchPainter(painter, sketch, records_.pens);
    const int joints = std::clamp(sketch.clickCount, 0, JointCount);
    for (int k = 1; k <= joints; ++k)
        sketchPainter.step(k);
}

void quorvel1::onLButtonDown(QPoint point)
{
    InputSketch& sketch = records_.sketch;
    // Once all eight joints are in, further presses are ignored until Clear, and nothing repaints.
    if (sketch.clickCount >= JointCount) {
        sketch.clickCount = JointCount;
        return;
    }
    const LinkageState before = linkageState();
    carryFitPoints(records_, SketchClicked{});
    // A linkage clicked anew is not the opened file's.
    records_.linkageFromFile = false;
    const int k = std::max(sketch.clickCount, 0) + 1;
    sketch.clickCount = k;
    sketch.clickX[k] = point.x();
    sketch.clickY[k] = point.y();
    if (k == JointCount) {
        // The clicked linkage is what its fields show, to 15 digits, as Submit has always read it;
        // only a linkage that comes whole from elsewhere keeps more bits than its fields show.
        const DimensionSet clicked = dimensionsFromSketch(sketch);
        for (const FieldBinding& field : ExchangeOrder) {
            double shown = clicked.*field.value;
            platform::parseDouble(platform::formatDouble(shown), shown);
            dimensions_.*field.value = shown;
        }
        updateData(false);
    }
    recordStep(QStringLiteral("click of joint %1").arg(k), before);
    invalidate();
}

void quorvel1::onClear()
{
    // The stored joints and the fields stay; the next press becomes joint 1 again.
    const LinkageState before = linkageState();
    records_.sketch.clickCount = 0;
    recordStep(QStringLiteral("Clear"), before);
    invalidate();
}

void quorvel1::showLinkage(const DimensionSet& shown, const InputSketch& sketch)
{
    dimensions_ = shown;
    records_.sketch = sketch;
    updateData(false);
    invalidate();
}

bool quorvel1::openLinkage(const QString& path)
{
    const std::optional<LinkageFile> file = openLinkageFile(path);
    if (file)
        showOpenedLinkage(*file);
    return file.has_value();
}

void quorvel1::showOpenedLinkage(const LinkageFile& file)
{
    const LinkageState before = linkageState();
    // A file with the fit's points shows them over its linkage, as the fit that wrote it did.
    carryFitPoints(records_, FileOpened{file});
    records_.linkageFromFile = true;
    showLinkage(file);
    recordStep(QStringLiteral("Open linkage"), before);
    // The file holds the linkage as it now stands: only a change after this is work to keep.
    records_.history.markAdditionsWork();
    records_.history.markSaved();
}

void quorvel1::showLinkage(const LinkageFile& file) { showLinkage(file.dimensions, assemblySketch(file)); }

void quorvel1::onSubmit()
{
    if (!updateData(true))
        return;
    assembleModel(records_.model, dimensions_, records_.sketch);
    // The animation page is made only now: its constructor reads the ground joint just assembled.
    handOver([this] { return pages_.animation(); });
}
