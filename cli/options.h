// The rules every command of the command line applies to its options.
#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>

namespace cli {

// An option given twice is refused rather than the last one winning, so that a script that builds
// its command line wrongly is told so. Gives "--NAME is given more than once" for the first such
// option (its short and long names count as one), or an empty text.
QString repeatedOption(const QCommandLineParser& parser, const QList<const QCommandLineOption*>& options);

}  // namespace cli
