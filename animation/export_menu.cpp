// Export of the animation page: the curve's rows through the linkage_files text, the frame as the
// page shows it (the view square) or drawn again on an SVG generator, written whole or not at all.
#include "animation/export_menu.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QSvgGenerator>
#include <functional>
#include <utility>

#include "animation/frame_renderer.h"
#include "files/coupler_curve.h"
#include "platform/file_choice.h"
#include "platform/page.h"

namespace {

// The last extension alone decides the format, in any letter case: "curve.SVG" and "a.b.svg" are
// SVG, while "curve" and "svg" have no such suffix and are written as CSV or PNG.
bool isSvg(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0;
}

void save(const QString& path, const QByteArray& bytes)
{
    // Empty bytes come from frameImageBytes when there is no frame yet; stopping here keeps a file
    // already at the path from being replaced by an empty one.
    if (bytes.isEmpty())
        return;
    if (const auto reason = platform::writeFileAtomically(path, bytes))
        platform::messageBox(QStringLiteral("Cannot save %1: %2.").arg(QFileInfo(path).fileName(), *reason));
}

}  // namespace

QByteArray couplerCurveBytes(const LinkageModel& model, const QString& path)
{
    // The shown step goes into the SVG alone; the CSV is the same whichever row the page shows.
    const std::string text = isSvg(path) ? couplerCurveSvg(model, shownStep(model)) : couplerCurveCsv(model);
    return QByteArray::fromStdString(text);
}

QByteArray frameImageBytes(const ProcessRecords& records, const QString& path)
{
    const ViewState& view = records.view;
    // Checked before the format is known, so the SVG waits for a first frame too, although it is
    // drawn afresh and takes no pixels from the surface.
    if (view.surface.isNull())
        return {};
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which must therefore outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!isSvg(path)) {
        view.surface.save(&buffer, "PNG");
        return bytes;
    }
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(view.viewWidth, view.viewHeight));
    // The view box equals the size, so one SVG unit is one pixel of the view and drawFrame can use
    // the page's coordinates unchanged.
    svg.setViewBox(QRect(0, 0, view.viewWidth, view.viewHeight));
    svg.setTitle(QString::fromLatin1(FrameTitle));
    // At the scale and origin of the frame on show: a pending pan waits for the page's next frame.
    drawFrame(svg, records.model, view, records.pens, TitleLine::Shown);
    return bytes;
}

void copyFrame(const ProcessRecords& records)
{
    if (!records.view.surface.isNull())
        QGuiApplication::clipboard()->setImage(records.view.surface);
}

void addExportMenu(platform::Page& page, ProcessRecords& records)
{
    if (!page.systemMenu())
        return;
    page.systemMenu()->addSeparator();
    platform::addMenuItem(page, QStringLiteral("&Export coupler curve..."), {}, [&page, &records] {
        const QString path = platform::saveFileChooser()(
            {&page, QStringLiteral("Export coupler curve"),
             QStringLiteral("CSV files (*.csv);;SVG images (*.svg)"), QStringLiteral("csv")});
        // The bytes are made after the chooser has returned, from the records as they stand then.
        // An empty path writes nothing.
        if (!path.isEmpty())
            save(path, couplerCurveBytes(records.model, path));
    });
    platform::addMenuItem(page, QStringLiteral("Save &frame as image..."), {}, [&page, &records] {
        const QString path = platform::saveFileChooser()(
            {&page, QStringLiteral("Save frame as image"),
             QStringLiteral("PNG images (*.png);;SVG images (*.svg)"), QStringLiteral("png")});
        if (!path.isEmpty())
            save(path, frameImageBytes(records, path));
    });
    platform::addMenuItem(page, QStringLiteral("Co&py frame"), QKeySequence(Qt::CTRL | Qt::Key_C),
                          [&records] { copyFrame(records); });
}
