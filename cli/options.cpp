// The rules every command of the command line applies to its options.
#include "cli/options.h"

namespace cli {

QString repeatedOption(const QCommandLineParser& parser, const QList<const QCommandLineOption*>& options)
{
    const QStringList found = parser.optionNames();
    for (const QCommandLineOption* option : options) {
        qsizetype times = 0;
        for (const QString& name : option->names())
            times += found.count(name);
        if (times > 1)
            return QStringLiteral("--%1 is given more than once").arg(option->names().last());
    }
    return {};
}

}  // namespace cli
