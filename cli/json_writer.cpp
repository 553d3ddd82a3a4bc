// The command line's JSON strings and clicks; see json_writer.h.
#include "cli/json_writer.h"

#include "files/number_format.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

namespace cli {

void appendJsonString(std::string& out, std::string_view text)
{
    // Qt's writer escapes the string as JSON wants it; the array's brackets are dropped.
    const QByteArray quoted
        = QJsonDocument(QJsonArray{QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))})
              .toJson(QJsonDocument::Compact);
    out.append(quoted.constData() + 1, static_cast<std::size_t>(quoted.size() - 2));
}

void appendClicks(std::string& out, const InputSketch& sketch)
{
    out += "\"clicks\": [";
    for (int joint = 1; joint <= JointCount; ++joint) {
        out += joint > 1 ? ", [" : "[";
        appendNumber(out, static_cast<int>(sketch.clickX[joint]));
        out += ", ";
        appendNumber(out, static_cast<int>(sketch.clickY[joint]));
        out += ']';
    }
    out += ']';
}

}  // namespace cli
