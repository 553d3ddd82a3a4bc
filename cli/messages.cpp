// The command line's messages.
#include "cli/messages.h"

#include "model/message_text.h"
#include "platform/file_io.h"

#include <cstdio>

namespace cli {

// Works on the Unicode control category, which covers U+0000 to U+001F and U+007F to U+009F; all
// other characters pass unchanged.
QString escapeControls(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Control) {
            escaped += c;
            continue;
        }
        switch (c.unicode()) {
        case '\n': escaped += QLatin1String("\\n"); break;
        case '\r': escaped += QLatin1String("\\r"); break;
        case '\t': escaped += QLatin1String("\\t"); break;
        default:
            escaped += c.unicode() < 0x80 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                          : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return escaped;
}

QString quoted(const QString& text) { return QString::fromStdString(quotedInput(text.toStdString())); }

QString shown(const QString& text) { return QString::fromStdString(shownInput(text.toStdString())); }

void printError(const char* program, const QString& message)
{
    // The message is an argument, not the format, so a percent sign in it prints as it is. The
    // line's own newline is added after escaping and stays a real one.
    std::fprintf(stderr, "%s: %s\n", program, escapeControls(message).toLocal8Bit().constData());
}

int printToStandardOutput(const QByteArray& text, const char* program)
{
    platform::FileWriter out(QStringLiteral("/dev/stdout"));
    // Success needs all three steps, as a failure may show only at commit; the first that fails
    // skips the rest, and out.errorString() supplies the reason.
    if (out.open() && out.write(text) && out.commit())
        return 0;
    printError(program, QStringLiteral("cannot write standard output (%1)").arg(out.errorString()));
    return 1;
}

}  // namespace cli
