// The help page's template, its four stored texts and the exchange with the boxes.
#include "app/help.h"

#include "platform/accessibility.h"

using namespace platform;

namespace {

// The boxes take input (they are not read-only) but are reached only by clicking: no tab stop, so
// the focus starts on OK and Enter closes the page.
constexpr unsigned BoxStyle = Border | VerticalScroll | MultiLine | WantReturn;

// Not visible in the template and at 0, 0: the page is centred over the page that opened it.
const DialogTemplate HelpTemplate{
    QStringLiteral("Help"),
    QStringLiteral("Times New Roman"),
    12,
    0,
    0,
    340,
    206,
    Caption | SystemMenu | ModalFrame,
    {{help::IntroductionBox, ControlKind::MultiLineEdit, 7, 7, 159, 83, {}, BoxStyle},
     {IDOK, ControlKind::PushButton, 158, 188, 23, 10, QStringLiteral("OK"), DefaultButton | TabStop},
     {help::TitlePageBox, ControlKind::MultiLineEdit, 7, 98, 159, 83, {}, BoxStyle},
     {help::InputPageBox, ControlKind::MultiLineEdit, 174, 7, 159, 83, {}, BoxStyle},
     {help::AnimationPageBox, ControlKind::MultiLineEdit, 174, 98, 159, 83, {}, BoxStyle}}};

// Each box is named by the section of the guide it holds.
const AccessibleControl HelpControls[] = {
    {help::IntroductionBox, "Introduction"},
    {help::TitlePageBox, "Title page"},
    {help::InputPageBox, "Data input page"},
    {help::AnimationPageBox, "Animation page"},
};

}  // namespace

// Takes no records and no page factory, unlike the title, input and animation pages, so it can be
// opened from any of them and hands over to none. The constructor only fills the four fields; no
// box receives its text here. That happens when the base's initialisation calls doDataExchange, so
// a field left unset by then would show as an empty box.
help::help() : Page(HelpTemplate)
{
    // The boxes have no caption in the template, so these names are what tells them apart for a
    // screen reader. OK is not in the list because its caption already names it. The match is by
    // control id, so a box added to the template needs its own entry in HelpControls.
    describeControls(*this, HelpControls);
    // Each text is one line; the boxes wrap it. The spacing and spelling are the guide's own.
    introductionText = QStringLiteral(
        "1. INTRODUCTION:  This software is to animate a Stephenson III six-bar linkage with all "
        "seven joints that are revolute.  The software can also output the corresponding coupler "
        "curve for any input coupler point.  Well designed user interfaces allow users to input "
        "data by mouse-clicking or typing, pan and zoom screen, adjust animation speed and curve "
        "smoothness, and stop animation at any position.");
    // The compiler joins the adjacent literals into one string without adding anything between
    // them, so each piece has to carry the space that separates it from the next. The joint counts
    // agree with the introduction: three grounded and four floating make its seven.
    titlePageText = QStringLiteral(
        "2. TITLE PAGE (First Page):  In this page you will see a sample movie showing the "
        "animation of a six-bar linkage.  The blue lines represent the links of the six-bar "
        "linkage and small blue circles are joints.  There are three grounded joints (with "
        "double-circle) and four floating joints (with single-circle).  The coupler point traces "
        "a curve called the coupler curve, as the red curve shown in the movie.  To use this "
        "software, click 'Continue' button to enter the second page (data input page).");
    // The count of eight points is the sum given in the text: three ground joints, four floating
    // joints and one coupler point. The button names and the click rules are plain words here, so
    // a change to the input page must be repeated by hand.
    inputPageText = QStringLiteral(
        "3. DATA INPUT PAGE (Second Page):  This page is created for you to input the dimensions "
        "of a six-bar linkage.  You need to click eight points in the white square area to "
        "complete the input.  The eight points include three ground joints (double-circle), four "
        "floating joints (single-circle), and one coupler point (last input point).  The "
        "corresponding link dimensions will show in the boxes of right hand side (Referring to "
        "the upper right figure).  Of course you can also type link dimensions into boxes "
        "directly.  However, it is not recommended because the values you type in might not "
        "construct a six-bar linkage.  You can type data without mouse-clicking only if you are "
        "sure these data can construct a real six-bar linkage.  Once you click eight points on "
        "the screen, the six-bar linkage is constructed and any more clicks won't make any "
        "change.  You can click 'Submit' button to enter the third page (animation page).  If "
        "you want to change input data points, just click 'Clear' button any time, which will "
        "erase all current data points on the screen and you can restart your input.");
    // The longest of the four texts, at about 1200 characters. It refers to the sliders by
    // position: first scaling, second step size, third speed. Reordering them on the animation
    // page would make the guide wrong.
    animationPageText = QStringLiteral(
        "4. ANIMATION PAGE (Last Page): You will see the six-bar linkage and its corresponding "
        "coupler curve as this page pops out.  Click 'Animate' button to animate the linkage.  "
        "Drag the third 'Slider Control' button to adjust the animation speed.  This slider "
        "controls the time period bwtween any two consecutive stationary linkage configurations. "
        " You can click 'Stop' button to stop the animation at any position.  Clicking 'Animate' "
        "button again will resume the animation with the same speed.  Before or during the "
        "animation you may want to adjust the position and size of the linkage.  To move the "
        "linkage, just hold the left button, drag the mouse, and release the button at the new "
        "position.  The scaling of linkage is controled by the first 'Slider Control' button.  "
        "The second 'Slider Control' button adjusts the step size of linkage motion.  The small "
        "step size results in smooth coupler curve but slow animation speed.  The large step "
        "size results in rough coupler curve but fast animation speed.  You can click 'Back' "
        "button any time to back to the Data Input Page without restarting the program.  The "
        "screen will show the linkage you just input.  You can change linkage dimensions and "
        "resubmit data again.");
}

// Ties each box id to its field. The pairs must agree with HelpControls, or a text would appear
// under another section's spoken name. ApplicationPages::help makes a new page at every call and
// the constructor sets the fields again, so anything typed into a box is gone at the next opening.
void help::doDataExchange(DataExchange& exchange)
{
    Page::doDataExchange(exchange);
    // The limit holds for each box separately: the four texts together exceed 2000 characters, yet
    // each one fits.
    exchange.text(IntroductionBox, introductionText, MaxChars);
    exchange.text(TitlePageBox, titlePageText, MaxChars);
    exchange.text(InputPageBox, inputPageText, MaxChars);
    exchange.text(AnimationPageBox, animationPageText, MaxChars);
}
