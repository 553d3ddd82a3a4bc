// The exchange between controls and data, and the "C"-convention number conversions.
#include "platform/exchange.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

#include <QLabel>
#include <QLineEdit>

#include <utility>

#include "platform/controls.h"
#include "platform/dialog_colors.h"

namespace platform {

namespace {

// The "C" numeric convention as a locale object, so that conversions never depend on the process
// locale that Qt takes from the desktop (a German desktop would otherwise read "2,5" as 2.5).
locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool parseDouble(std::string_view text, double& out)
{
    // The whole text is read: a limit on its length would read a longer text as another number.
    const std::string copy(text);
    std::size_t start = 0;
    while (start < copy.size() && isBlank(copy[start]))
        ++start;
    const char* begin = copy.c_str() + start;
    char* end = nullptr;
    const double value = strtod_l(begin, &end, cLocale());
    std::size_t rest = static_cast<std::size_t>(end - copy.c_str());
    while (rest < copy.size() && isBlank(copy[rest]))
        ++rest;
    // Embedded NULs count as text that is not a number, hence the comparison with the full size.
    if (rest != copy.size())
        return false;
    // strtod answers 0 both for a zero and for no number at all (and for an underflow); only a text
    // that starts with the digit 0 is taken as a zero.
    if (value == 0.0 && (start >= copy.size() || copy[start] != '0'))
        return false;
    out = value;
    return true;
}

std::string formatDouble(double value)
{
    char buffer[64];
    const locale_t previous = uselocale(cLocale());
    const int n = std::snprintf(buffer, sizeof buffer, "%.*g", 15, value);
    uselocale(previous);
    if (n < 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

DataExchange::DataExchange(std::function<QWidget*(int)> controlOf, QString caption, bool saveAndValidate)
    : controlOf_(std::move(controlOf)), caption_(std::move(caption)), saveAndValidate_(saveAndValidate)
{
}

namespace {

// A page exchanges only with controls its template has, of a kind the call can read and write; any
// other call is a mistake in the page's doDataExchange. Debug builds stop on it, others say so and
// go on without the field.
void misuse(const QString& caption, int controlId, const char* kind)
{
    qWarning("platform::DataExchange: control %d of \"%s\" is missing or not %s", controlId,
             qUtf8Printable(caption), kind);
    Q_ASSERT_X(false, "platform::DataExchange", "exchange with a control the template does not have");
}

bool readText(QWidget* control, QString& out)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        out = line->text();
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        out = box->toPlainText();
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        out = label->text();
    } else {
        return false;
    }
    return true;
}

bool writeText(QWidget* control, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        line->setText(text);
        // Shows the beginning of a text wider than the field, as a fresh field does.
        line->setCursorPosition(0);
    } else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) {
        box->setPlainText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(text);
    } else {
        return false;
    }
    return true;
}

}  // namespace

void DataExchange::text(int controlId, double& value)
{
    if (failed_)
        return;
    QWidget* control = controlOf_(controlId);
    if (!saveAndValidate_) {
        if (!writeText(control, QString::fromStdString(formatDouble(value))))
            misuse(caption_, controlId, "a text");
        return;
    }
    QString text;
    if (!readText(control, text)) {
        misuse(caption_, controlId, "a text");
        return;
    }
    double parsed = 0;
    if (!parseDouble(text.toStdString(), parsed)) {
        refuse(controlId, QString::fromLatin1(NotANumberMessage));
        return;
    }
    value = parsed;
}

void DataExchange::text(int controlId, QString& value, int maxChars)
{
    if (failed_)
        return;
    QWidget* control = controlOf_(controlId);
    if (!saveAndValidate_) {
        if (!writeText(control, value)) {
            misuse(caption_, controlId, "a text");
            return;
        }
        if (maxChars >= 0) {
            // A limit of 0 means the largest limit to the window system; Qt's default is its largest.
            if (auto* line = qobject_cast<QLineEdit*>(control))
                line->setMaxLength(maxChars > 0 ? maxChars : 32767);
            if (auto* box = qobject_cast<EditBox*>(control))
                box->setMaxLength(maxChars);
        }
        return;
    }
    QString text;
    if (!readText(control, text)) {
        misuse(caption_, controlId, "a text");
        return;
    }
    if (maxChars >= 0 && text.size() > maxChars) {
        refuse(controlId, QStringLiteral("Please enter no more than %1 characters.").arg(maxChars));
        return;
    }
    value = text;
}

void DataExchange::slider(int controlId, int& position)
{
    if (failed_)
        return;
    auto* bar = qobject_cast<QSlider*>(controlOf_(controlId));
    if (!bar) {
        misuse(caption_, controlId, "a trackbar");
        return;
    }
    if (saveAndValidate_)
        position = bar->value();
    else
        bar->setValue(position);
}

void DataExchange::refuse(int controlId, const QString& message)
{
    failed_ = true;
    messageBox(message);
    // The user's next keystroke replaces the refused text.
    QWidget* control = controlOf_(controlId);
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
    if (auto* box = qobject_cast<QPlainTextEdit*>(control))
        box->selectAll();
}

}  // namespace platform
