/*
 * Turns lines of the step language into Step values and converts bytes to and from their escaped
 * form. parseScenario hands each line to parseStep, which cuts it into words, looks the first one
 * up in a table of kinds and argument counts, and then converts the arguments. A file step leaves
 * that path early, because its text has to keep the blanks that splitting into words would lose.
 * Failures come back as a status or false with a message in error, and no state is kept between
 * calls.
 */
#include "tools/sim/steps.h"

#include <cstdint>

#include "tools/sim/commandfile.h"
#include "tools/sim/variables.h"

namespace sim {

const char* const stepHelp =
    "steps: set NAME VALUE | pulse | wait NAME VALUE [MS] | expect NAME VALUE | sleep MS"
    " | file PATH TEXT | show | help | quit";

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The words are views into text, so they are valid only as long as the characters behind it.
std::vector<std::string_view> words(std::string_view text)
{
    std::vector<std::string_view> result;
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && isSpace(text[at]))
            ++at;
        const std::size_t start = at;
        while (at < text.size() && !isSpace(text[at]))
            ++at;
        // Trailing blanks bring the scan to the end with start equal to at. Without this test they
        // would add an empty word, and parseStep reads the first character of parts[0] unchecked.
        if (at > start)
            result.push_back(text.substr(start, at - start));
    }
    return result;
}

struct Shape {
    const char* word;
    StepKind kind;
    std::size_t minArgs;
    std::size_t maxArgs;
    const char* usage;
};

// The argument counts exclude the step word itself. A file step needs only its path, so its text
// may be empty, and it has no upper limit because each word of the text counts as an argument
// here.
const Shape shapes[] = {
    {"set", StepKind::Set, 2, 2, "set NAME VALUE"},
    {"pulse", StepKind::Pulse, 0, 0, "pulse"},
    {"wait", StepKind::Wait, 2, 3, "wait NAME VALUE [MS]"},
    {"expect", StepKind::Expect, 2, 2, "expect NAME VALUE"},
    {"sleep", StepKind::Sleep, 1, 1, "sleep MS"},
    {"file", StepKind::File, 1, SIZE_MAX, "file PATH TEXT"},
    {"show", StepKind::Show, 0, 0, "show"},
    {"help", StepKind::Help, 0, 0, "help"},
    {"quit", StepKind::Quit, 0, 0, "quit"},
};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text of a file step: everything after its path, blanks inside kept.
ParseStatus parseFileStep(std::string_view line, std::string_view path, Step& step,
                          std::string& error)
{
    // parseStep has already matched "file" as the first word and path as the second, so both can
    // be cut off by length. "file a.txt  x  y" becomes "a.txt  x  y", then "  x  y", and the last
    // trim leaves "x  y" with its inner blanks.
    std::string_view rest = trimmed(line);
    rest = trimmed(rest.substr(std::string_view("file").size()));
    rest.remove_prefix(path.size());
    step.name = std::string(path);
    // Trimming comes before unescaping, so a blank or line end written as an escape at either edge
    // of the text survives.
    if (!unescaped(trimmed(rest), step.text, error))
        return ParseStatus::Error;
    return ParseStatus::Step;
}

}  // namespace

bool unescaped(std::string_view text, std::string& bytes, std::string& error)
{
    // Starts from empty, and on failure bytes keeps whatever was decoded before the bad escape.
    bytes.clear();
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] != '\\') {
            bytes += text[at];
            continue;
        }
        const std::size_t start = at;
        // A backslash at the very end gives '\0', which matches no known escape and so ends in the
        // error below.
        const char kind = at + 1 < text.size() ? text[++at] : '\0';
        if (kind == 'r' || kind == 'n' || kind == 't' || kind == '\\') {
            bytes += kind == 'r' ? '\r' : kind == 'n' ? '\n' : kind == 't' ? '\t' : '\\';
            continue;
        }
        // The bounds test makes sure both digits exist before either is read, and low is looked up
        // only after a valid high. For \x4A, high is 4 and low is 10, giving 4 * 16 + 10 = 74, the
        // letter J.
        const int high = kind == 'x' && at + 2 < text.size() ? hexDigit(text[at + 1]) : -1;
        const int low = high >= 0 ? hexDigit(text[at + 2]) : -1;
        if (low < 0) {
            error = "unknown escape at \"" + std::string(text.substr(start, 4)) +
                    "\" (\\r, \\n, \\t, \\\\ and \\xHH are known)";
            return false;
        }
        bytes += static_cast<char>(high * 16 + low);
        // Skips the two hex digits; the loop's own increment moves past the x.
        at += 2;
    }
    return true;
}

std::string escaped(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        // char may be signed, so without this cast a byte such as 0xE9 could be negative and give
        // a wrong index into digits. As unsigned it splits into 14 and 9 and prints as \xE9. A
        // double quote also goes out in hex, so the result can stand between quotes in a message.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n' || c == '\t' || c == '\\')
            text += c == '\r' ? "\\r" : c == '\n' ? "\\n" : c == '\t' ? "\\t" : "\\\\";
        else if (byte < 0x20 || byte >= 0x7F || c == '"')
            text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
        else
            text += c;
    }
    return text;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

ParseStatus parseStep(std::string_view line, Step& step, std::string& error)
{
    const std::vector<std::string_view> parts = words(line);
    if (parts.empty() || parts[0][0] == '#')
        return ParseStatus::Nothing;

    const Shape* shape = nullptr;
    for (const Shape& candidate : shapes)
        if (parts[0] == candidate.word)
            shape = &candidate;
    if (shape == nullptr) {
        error = "unknown step \"" + std::string(parts[0]) + "\" (" + stepHelp + ")";
        return ParseStatus::Error;
    }
    const std::size_t args = parts.size() - 1;
    if (args < shape->minArgs || args > shape->maxArgs) {
        error = std::string("expected: ") + shape->usage;
        return ParseStatus::Error;
    }

    // Clears what a reused Step held before, so a wait without a limit keeps ms at -1.
    step = Step{};
    step.kind = shape->kind;
    if (step.kind == StepKind::File)
        return parseFileStep(line, parts[1], step, error);
    // A minimum of two arguments marks the steps that begin with NAME VALUE: set, wait and expect.
    if (shape->minArgs == 2) {
        if (!checkName(parts[1], error))
            return ParseStatus::Error;
        step.name = std::string(parts[1]);
        if (!parseInteger(parts[2], step.value)) {
            error = "not a 32-bit integer: \"" + std::string(parts[2]) + "\"";
            return ParseStatus::Error;
        }
    }
    // The milliseconds are the last word in both cases. parseCount refuses negative numbers, so a
    // written limit can't be mistaken for the default of -1.
    const bool hasMs = step.kind == StepKind::Sleep || (step.kind == StepKind::Wait && args == 3);
    if (hasMs && !parseCount(parts.back(), step.ms)) {
        error = "not a number of milliseconds: \"" + std::string(parts.back()) + "\"";
        return ParseStatus::Error;
    }
    return ParseStatus::Step;
}

bool parseScenario(std::string_view content, const std::string& name,
                   std::vector<ScenarioStep>& steps, std::string& error)
{
    std::string text(content);
    if (!text.empty() && text.back() != '\n')
        text += '\n';  // the last step needs no line end
    int lineNumber = 0;
    for (const std::string& line : completeLines(text)) {
        // Counted before parsing, so blank and comment lines are included in the reported numbers.
        ++lineNumber;
        ScenarioStep entry;
        std::string why;
        switch (parseStep(line, entry.step, why)) {
        case ParseStatus::Nothing:
            continue;
        case ParseStatus::Error:
            // Steps from earlier lines stay in steps when a later one fails.
            error = name + ":" + std::to_string(lineNumber) + ": " +
                    std::string(trimmed(line)) + ": " + why;
            return false;
        case ParseStatus::Step:
            entry.lineNumber = lineNumber;
            entry.text = std::string(trimmed(line));
            steps.push_back(std::move(entry));
            break;
        }
    }
    return true;
}

}  // namespace sim
