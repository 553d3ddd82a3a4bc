// The dimension input page: eight joints clicked into a white area and sketched as they come, the
// form of thirteen dimensions, and Submit, which assembles the linkage and opens the animation page.
#pragma once

#include <QString>
#include <array>

#include "files/linkage_file.h"
#include "model/linkage.h"
#include "platform/page.h"
#include "records/pages.h"
#include "records/process_records.h"

// The template of the input page: caption, font, size and its 31 controls in template order.
const platform::DialogTemplate& inputPageTemplate();

// Width of the white area for a client of the given height: 80 % of it, truncated.
int inputAreaSizeFor(int clientHeight);

class quorvel1 : public platform::Page {
    Q_OBJECT
public:
    // The control ids of template 129.
    static constexpr int IDC_submit = 1002;
    static constexpr int IDC_help = 1049;
    static constexpr int IDC_clear = 1059;
    static constexpr int IDC_s3_1 = 1052;   // a
    static constexpr int IDC_s3_2 = 1012;   // Bx
    static constexpr int IDC_s3_3 = 1013;   // By
    static constexpr int IDC_s3_4 = 1014;   // c
    static constexpr int IDC_s3_5 = 1015;   // b
    static constexpr int IDC_s3_6 = 1016;   // d
    static constexpr int IDC_s3_7 = 1017;   // e
    static constexpr int IDC_s3_8 = 1018;   // Gx
    static constexpr int IDC_s3_9 = 1019;   // Gy
    static constexpr int IDC_s3_10 = 1020;  // f
    static constexpr int IDC_s3_11 = 1021;  // g
    static constexpr int IDC_s3_12 = 1022;  // h
    static constexpr int IDC_s3_13 = 1023;  // i

    // Takes the defaults when records.pageMode is PageMode::Fresh, otherwise restores the last submitted linkage
    // from the model and shows the stored sketch at once.
    quorvel1(ProcessRecords& records, Pages& pages);
    ~quorvel1() override;

    const DimensionSet& dimensionSet() const { return dimensions_; }

    // Shows a linkage from elsewhere (a file) as if the user had typed the dimensions and clicked
    // the sketch: the fields and the sketch show it, Submit assembles it with the sketch's branches.
    void showLinkage(const DimensionSet& shown, const InputSketch& sketch);

    // Opens a linkage file onto the page as Open does: the fields and the sketch show its linkage.
    // A file that cannot be read or is refused is named in a message box, and the page is left as
    // it was. Also for a file given at start-up.
    bool openLinkage(const QString& path);

protected:
    void doDataExchange(platform::DataExchange& exchange) override;
    bool onInitDialog() override;
    void onPaint(QPainter& painter) override;
    void onLButtonDown(QPoint point) override;

private:
    void showLinkage(const LinkageFile& file);
    // The linkage the page holds, whole, as an undo step keeps it.
    LinkageState linkageState() const;
    void showLinkageState(const LinkageState& state);
    // Records the step just made from `before` to what the page now holds.
    void recordStep(const QString& text, const LinkageState& before);
    void onFieldCommitted(int id, double DimensionSet::*value, const QString& name);
    // Whether the field still shows the text the page last wrote into it.
    bool textUnchanged(int id) const;
    void onSubmit();
    void onClear();

    ProcessRecords& records_;
    Pages& pages_;
    DimensionSet dimensions_{};
    // The texts the page last wrote into the thirteen fields, in exchange order.
    std::array<QString, 13> shownTexts_{};
};
