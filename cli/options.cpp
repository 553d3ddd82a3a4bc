// The rules every command of the command line applies to its options.
#include "cli/options.h"

#include "cli/messages.h"
#include "files/number_format.h"

#include <charconv>
#include <cstdlib>
#include <string>

namespace cli {

const Option HelpOption{{QStringLiteral("h"), QStringLiteral("help")},
                        {},
                        QStringLiteral("show this help and exit")};

namespace {

// The help's second column starts here, as the manual page lays out its options too.
constexpr qsizetype HelpColumn = 25;

template <typename Number> bool readWhole(const QString& text, Number& value)
{
    // Blanks around the value are refused as a plus sign is: the whole value is the number, so a
    // script that pads its numbers is told so rather than read one way here and another elsewhere.
    const std::string bytes = text.toStdString();
    const char* first = bytes.data();
    const char* last = first + bytes.size();
    Number read{};
    const auto [end, error] = std::from_chars(first, last, read);
    if (bytes.empty() || error != std::errc() || end != last)
        return false;
    value = read;
    return true;
}

QString numberText(double value) { return QString::fromStdString(formatNumber(value)); }
QString numberText(int value) { return QString::number(value); }
QString numberText(std::uint64_t value) { return QString::number(value); }

}  // namespace

QString optionsHelp(const std::vector<const Option*>& options)
{
    QString text;
    for (const Option* option : options) {
        QString names;
        for (const QString& name : option->names)
            names += (names.isEmpty() ? QString() : QStringLiteral(", "))
                + (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        if (!option->valueName.isEmpty())
            names += QLatin1Char(' ') + option->valueName;
        QString line = QStringLiteral("  ") + names;
        line = line.leftJustified(HelpColumn - 1) + QLatin1Char(' ');
        text += line
            + QString(option->help)
                  .replace(QLatin1Char('\n'), QLatin1Char('\n') + QString(HelpColumn, QLatin1Char(' ')))
            + QLatin1Char('\n');
    }
    return text;
}

bool readWholeText(const QString& text, int& value) { return readWhole(text, value); }
bool readWholeText(const QString& text, std::uint64_t& value) { return readWhole(text, value); }
bool readWholeText(const QString& text, double& value) { return readWhole(text, value); }

QString wordsText(const QStringList& words)
{
    if (words.size() < 2)
        return words.join(QString());
    return words.mid(0, words.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + words.last();
}

template <typename Number> QString limitsText(const NumberLimits<Number>& limits)
{
    QString text = std::is_integral_v<Number> ? QStringLiteral("a whole number") : QStringLiteral("a number");
    if (limits.unit)
        text += QStringLiteral(" of ") + QLatin1String(limits.unit);
    const QString range = limits.lowestExcluded ? QStringLiteral(" above %1 and at most %2")
                                                : QStringLiteral(" from %1 to %2");
    return text + range.arg(numberText(limits.lowest), numberText(limits.highest));
}

template <typename Number>
QString readNumber(const QString& optionName, const QString& text, const NumberLimits<Number>& limits,
                   Number& value)
{
    Number read{};
    const auto inRange = [&] {
        // Written so that NaN, which from_chars reads, fails every comparison and is refused.
        const bool aboveLowest = limits.lowestExcluded ? read > limits.lowest : read >= limits.lowest;
        return aboveLowest && read <= limits.highest;
    };
    if (!readWholeText(text, read) || !inRange())
        return QStringLiteral("%1 %2 is not %3").arg(optionName, quoted(text), limitsText(limits));
    value = read;
    return {};
}

template QString limitsText(const NumberLimits<int>&);
template QString limitsText(const NumberLimits<std::uint64_t>&);
template QString limitsText(const NumberLimits<double>&);
template QString readNumber(const QString&, const QString&, const NumberLimits<int>&, int&);
template QString readNumber(const QString&, const QString&, const NumberLimits<std::uint64_t>&,
                            std::uint64_t&);
template QString readNumber(const QString&, const QString&, const NumberLimits<double>&, double&);

CommandLine::CommandLine(const char* program, std::vector<const Option*> options)
    : program_(program), options_(std::move(options))
{
    for (const Option* option : options_) {
        // The help texts are the program's own (printHelp); Qt's parser needs one of its own only
        // to hold the option.
        parserOptions_.emplace_back(option->names, option->help, option->valueName);
    }
    for (const QCommandLineOption& option : parserOptions_)
        parser_.addOption(option);
}

std::optional<int> CommandLine::parse(const QStringList& arguments)
{
    // QCommandLineParser takes the first entry as the program's name.
    if (!parser_.parse(QStringList{QString::fromLatin1(program_)} + arguments))
        return fail(ExitUsage, parser_.errorText());
    const QStringList found = parser_.optionNames();
    for (const Option* option : options_) {
        qsizetype times = 0;
        for (const QString& name : option->names)
            times += found.count(name);
        if (times > 1)
            return fail(ExitUsage, QStringLiteral("--%1 is given more than once").arg(option->names.last()));
    }
    if (isSet(HelpOption))
        return printHelp(program_);
    if (!parser_.positionalArguments().isEmpty())
        return fail(
            ExitUsage,
            QStringLiteral("unexpected argument %1").arg(quoted(parser_.positionalArguments().first())));
    // An empty name is a fault of the command line, not of the disk: said here, before anything is
    // read or written, rather than as a file that cannot be opened under a name that shows nothing.
    for (const Option* option : options_) {
        if (option->valueName == QLatin1String("FILE") && isSet(*option) && value(*option).isEmpty())
            return fail(ExitUsage,
                        QStringLiteral("--%1 \"\": the file name is empty").arg(option->names.last()));
    }
    return std::nullopt;
}

QString CommandLine::choiceRefusal(const Option& option, const QString& text, const QStringList& words)
{
    return QStringLiteral("--%1 %2 is not %3").arg(option.names.last(), quoted(text), wordsText(words));
}

const QCommandLineOption& CommandLine::parserOption(const Option& option) const
{
    for (std::size_t k = 0; k < options_.size(); ++k) {
        if (options_[k] == &option)
            return parserOptions_[k];
    }
    // Asking for an option the command never declared is a mistake in the command's own code.
    std::abort();
}

bool CommandLine::isSet(const Option& option) const { return parser_.isSet(parserOption(option)); }

QString CommandLine::value(const Option& option) const { return parser_.value(parserOption(option)); }

int CommandLine::fail(int exitCode, const QString& message) const
{
    printError(program_, message);
    return exitCode;
}

}  // namespace cli
