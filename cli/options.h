// The rules every command of the command line applies to its options: each command declares an
// option once (its names, its value, its limits, its help), and the parsing, the refusals, the
// help text and the reading of numbers all come from that declaration.
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

inline constexpr int ExitInput = 1;  // a linkage file, standard input or a write failed
inline constexpr int ExitUsage = 2;  // an option or a value on the command line is wrong

// A command refused while it is read, before it runs: its exit code and the one line that says why.
struct Refusal {
    int exitCode;
    QString message;
};

inline std::optional<Refusal> usageRefusal(const QString& message) { return Refusal{ExitUsage, message}; }

struct Option {
    QStringList names;  // the short name first: {"o", "output"}
    QString valueName;  // "FILE"; empty for an option that takes no value
    QString help;       // its lines in the help text, "\n" between them
};

// What a number option takes: a whole number when Number is integral; from lowest to highest, or
// above lowest when lowestExcluded; `unit` names what is counted ("seconds").
template <typename Number> struct NumberLimits {
    Number lowest;
    Number highest;
    bool lowestExcluded = false;
    const char* unit = nullptr;
};

template <typename Number> struct NumberOption : Option {
    NumberLimits<Number> limits;
};

// One word of a choice option and what it means to the command.
template <typename Value> struct Choice {
    const char* word;
    Value value;
};

// An option that takes one of a few words ("full-turn" or "any"); its valueName lists them.
template <typename Value> struct ChoiceOption : Option {
    std::vector<Choice<Value>> choices;
};

// The word for a value, for the default a help text names; empty for a value no word means.
template <typename Value> QString wordOf(const std::vector<Choice<Value>>& choices, Value value)
{
    for (const Choice<Value>& choice : choices) {
        if (choice.value == value)
            return QLatin1String(choice.word);
    }
    return {};
}

// The allowed words as every message about a choice says them: "csv, json or svg".
QString wordsText(const QStringList& words);

// "--help" and "-h", which every command takes.
extern const Option HelpOption;

// Writes the program's help text, the same for every command, to standard output (defined beside
// the dispatch, which knows every command). Gives 0, or 1 after a line on standard error naming
// `program`.
int printHelp(const char* program);

// The options' lines of the help text: each option's names and value in a column of their own,
// its help beside them.
QString optionsHelp(const std::vector<const Option*>& options);

// A number written by one rule for every option and every list of the command line: the whole
// text in the C locale; no blanks around it, no plus sign, no hexadecimal, no thousands
// separator (a list's own blanks after its commas are the list's, taken off before). Gives false when the text is not such a number (or lies beyond the type's range).
bool readWholeText(const QString& text, int& value);
bool readWholeText(const QString& text, std::uint64_t& value);
bool readWholeText(const QString& text, double& value);

// The limits in words, as every message about a number says them: "a whole number from 1 to 64",
// "a number of seconds above 0 and at most 86400".
template <typename Number> QString limitsText(const NumberLimits<Number>& limits);

// `text` as a number within the limits; otherwise the one message for a number option's value,
// --NAME "TEXT" is not LIMITS, and `value` is left alone.
template <typename Number>
QString readNumber(const QString& optionName, const QString& text, const NumberLimits<Number>& limits,
                   Number& value);

// One command's arguments, read by the rules every command shares: Qt's parser for the syntax,
// an option given twice refused rather than the last one winning (so that a script that builds
// its command line wrongly is told so), --help answered with the program's help, and no argument
// that is not an option's.
class CommandLine {
public:
    // `program` names the command in messages ("quorvel fit"); the options are its declarations,
    // HelpOption among them, and outlive the command line.
    CommandLine(const char* program, std::vector<const Option*> options);

    // Gives the exit code when the command ends here: after the help, or after one line on
    // standard error for a usage error.
    std::optional<int> parse(const QStringList& arguments);

    bool isSet(const Option& option) const;
    QString value(const Option& option) const;

    // The option's value as a number within its declared limits: empty on success (or when the
    // option is not given, and `value` keeps its default); otherwise the message.
    template <typename Number> QString readNumber(const NumberOption<Number>& option, Number& value) const
    {
        if (!isSet(option))
            return {};
        return cli::readNumber(QStringLiteral("--") + option.names.last(), this->value(option), option.limits,
                               value);
    }

    // The option's value as one of its words, matched exactly: empty on success (or when the
    // option is not given, and `value` keeps its default); otherwise the one message for a
    // choice, --NAME "TEXT" is not WORDS.
    template <typename Value> QString readChoice(const ChoiceOption<Value>& option, Value& value) const
    {
        if (!isSet(option))
            return {};
        const QString text = this->value(option);
        QStringList words;
        for (const Choice<Value>& choice : option.choices) {
            if (text == QLatin1String(choice.word)) {
                value = choice.value;
                return {};
            }
            words << QLatin1String(choice.word);
        }
        return choiceRefusal(option, text, words);
    }

    // One line on standard error, "PROGRAM: message"; gives exitCode.
    int fail(int exitCode, const QString& message) const;

private:
    static QString choiceRefusal(const Option& option, const QString& text, const QStringList& words);
    const QCommandLineOption& parserOption(const Option& option) const;

    const char* program_;
    std::vector<const Option*> options_;
    std::vector<QCommandLineOption> parserOptions_;  // in the order of options_
    QCommandLineParser parser_;
};

}  // namespace cli
