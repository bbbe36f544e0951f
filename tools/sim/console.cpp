#include "tools/sim/console.h"

#include "link/variables.h"

namespace sim {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view skipBlanks(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return text.substr(at);
}

std::string_view firstWord(std::string_view text)
{
    std::size_t end = 0;
    while (end < text.size() && !isBlank(text[end]))
        ++end;
    return text.substr(0, end);
}

}  // namespace

std::string GameConsole::execute(std::string_view command)
{
    const std::string_view line = skipBlanks(command);
    const std::string_view name = firstWord(line);
    if (name.empty())
        return "";
    // A name followed only by blanks leaves this empty and so asks for the value.
    const std::string_view rest = skipBlanks(line.substr(name.size()));

    // Tested before the look-up, so `echo` never reaches the variables.
    if (name == "echo") {
        print(std::string(rest));
        return std::string(rest);
    }
    const Variable* variable = vars.find(name);
    if (variable == nullptr) {
        std::string answer = "Unknown command \"" + std::string(name) + "\"";
        print(answer);
        return answer;
    }
    if (rest.empty()) {
        // A console asked for a variable without a value tells its value.
        std::string answer = "\"" + variable->name + "\" is \"" +
                             std::to_string(variable->value) + "\"";
        print(answer);
        return answer;
    }
    // Only the first word counts: from `name 1 2` the "1" is used. Setting is silent and adds no
    // output line.
    vars.set(name, consoleValue(firstWord(rest)));
    return "";
}

std::string GameConsole::logContent() const
{
    std::string content;
    for (const Variable& variable : vars.all()) {
        content += listingLine(variable.name, variable.value);
        content += "\r\n";
    }
    for (const std::string& line : output) {
        content += line;
        content += "\r\n";
    }
    return content;
}

void GameConsole::print(std::string line)
{
    output.push_back(std::move(line));
    while (output.size() > maxOutputLines)
        output.pop_front();
}

}  // namespace sim
