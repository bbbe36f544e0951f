#include "tools/sim/steps.h"

#include "tools/sim/commandfile.h"
#include "tools/sim/variables.h"

namespace sim {

const char* const stepHelp =
    "steps: set NAME VALUE | pulse | wait NAME VALUE [MS] | expect NAME VALUE | sleep MS"
    " | show | help | quit";

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
        if (at > start)
            result.push_back(text.substr(start, at - start));
    }
    return result;
}

bool readMs(std::string_view text, int& ms)
{
    std::int32_t value = 0;
    if (!parseInteger(text, value) || value < 0)
        return false;
    ms = value;
    return true;
}

struct Shape {
    const char* word;
    StepKind kind;
    std::size_t minArgs;
    std::size_t maxArgs;
    const char* usage;
};

const Shape shapes[] = {
    {"set", StepKind::Set, 2, 2, "set NAME VALUE"},
    {"pulse", StepKind::Pulse, 0, 0, "pulse"},
    {"wait", StepKind::Wait, 2, 3, "wait NAME VALUE [MS]"},
    {"expect", StepKind::Expect, 2, 2, "expect NAME VALUE"},
    {"sleep", StepKind::Sleep, 1, 1, "sleep MS"},
    {"show", StepKind::Show, 0, 0, "show"},
    {"help", StepKind::Help, 0, 0, "help"},
    {"quit", StepKind::Quit, 0, 0, "quit"},
};

}  // namespace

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

    step = Step{};
    step.kind = shape->kind;
    if (shape->minArgs == 2) {
        if (!validName(parts[1])) {
            error = "not a console variable name: \"" + std::string(parts[1]) + "\"";
            return ParseStatus::Error;
        }
        step.name = std::string(parts[1]);
        if (!parseInteger(parts[2], step.value)) {
            error = "not a 32-bit integer: \"" + std::string(parts[2]) + "\"";
            return ParseStatus::Error;
        }
    }
    const bool hasMs = step.kind == StepKind::Sleep || (step.kind == StepKind::Wait && args == 3);
    if (hasMs && !readMs(parts.back(), step.ms)) {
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
        ++lineNumber;
        ScenarioStep entry;
        std::string why;
        switch (parseStep(line, entry.step, why)) {
        case ParseStatus::Nothing:
            continue;
        case ParseStatus::Error:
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
