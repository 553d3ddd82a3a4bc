// What the command line says: one line on standard error for a failure, and texts on standard
// output written as strictly as an output file.
#pragma once

#include <QByteArray>
#include <QString>

namespace cli {

// The text with each control character written as an escape (\n, \t, \x1b, \u009b), so that no
// input echoed in a message breaks its one line or acts on the terminal.
QString escapeControls(const QString& text);

// Input quoted in a message: cut to a few dozen characters, what does not print escaped, in double
// quotes (the files' rule, quotedInput).
QString quoted(const QString& text);
// The same without the quotes, for input shown as name=value.
QString shown(const QString& text);

// "program: message" and a newline on standard error, the message's control characters escaped.
void printError(const char* program, const QString& message);

// Writes the text to standard output. Gives 0, or 1 after saying on standard error why standard
// output did not take it (closed, a full disk).
int printToStandardOutput(const QByteArray& text, const char* program);

}  // namespace cli
