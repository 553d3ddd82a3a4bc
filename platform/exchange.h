// The exchange between a page's controls and its data members: doubles, strings and trackbar
// positions, and the plain number conversions it is built on.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace platform {

// Reads a whole text as a number in the "C" numeric convention, whatever the process locale:
// optional blanks or tabs, a number as the C library's strtod reads it (so "1e3", "0x10", "inf",
// "nan", "1e999" are numbers), optional blanks or tabs. A zero value is accepted only when the text
// after the leading blanks or tabs begins with the digit '0' ("-0", ".0", "+0" are refused).
// Returns false (and leaves out unchanged) when the text is not such a number.
bool parseDouble(std::string_view text, double& out);

// C's "%.*g" at precision 15 in the "C" numeric convention: 2 -> "2", 0.5 -> "0.5".
std::string formatDouble(double value);

// The message shown when a field holds no number.
inline constexpr const char* NotANumberMessage = "Please enter a number.";

// One run of the exchange. Created by Page::updateData and handed to doDataExchange; once a field
// is refused, the exchange has failed and every later call does nothing, so later fields are not
// read or written.
class DataExchange {
public:
    // controlOf finds the page's control of an id (nullptr when it has none); caption names the
    // page in the warning about a control the exchange cannot use.
    DataExchange(std::function<QWidget*(int)> controlOf, QString caption, bool saveAndValidate);

    bool saveAndValidate() const { return saveAndValidate_; }
    bool failed() const { return failed_; }

    // Text of an edit field (or static text) <-> double.
    void text(int controlId, double& value);
    // Text of an edit field, edit box or static text <-> string. maxChars >= 0 limits the control
    // when writing and is checked when reading.
    void text(int controlId, QString& value, int maxChars = -1);
    // Trackbar position <-> int.
    void slider(int controlId, int& position);

    // Marks the exchange failed after the page has told the user; for page-specific checks.
    void fail() { failed_ = true; }

private:
    void refuse(int controlId, const QString& message);

    std::function<QWidget*(int)> controlOf_;
    QString caption_;
    bool saveAndValidate_;
    bool failed_ = false;
};

}  // namespace platform
