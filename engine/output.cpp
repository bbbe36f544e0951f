// write, send and slot writes: a line of free text with variable
// references, expanded into a file and onto the console. The text is data
// all the way: it never becomes a format.
#include <cstring>
#include <string>

#include "engine/statements.h"
#include "platform/platform.h"
#include "text/scan.h"

namespace {

constexpr int32_t CONSOLE_ONLY = 9;

struct OutputText {
    std::string text;
    int32_t outputMode = 0;
};

// The text starts after the first blank of the line. A leading digit is
// not text: the character after it says where the text goes.
OutputText extractText(const char* line)
{
    const char* at = std::strchr(line, ' ');
    if (at == nullptr)
        return {};
    while (*at == ' ')
        ++at;
    if (!isDecimalDigit(*at))
        return {at, 0};
    if (at[1] == '\0')
        return {};
    return {at + 2, static_cast<unsigned char>(at[1])};
}

// The variable that #n or @n stands for; -1, outside the table, when @n
// has no variable n to look in, so that it reads as 0 and as "empty".
int64_t referencedVariable(const VariableTable& variables, char sigil, int32_t n)
{
    if (sigil == '#')
        return n;
    return VariableTable::inRange(n) ? variables.value(n) : -1;
}

// Between [ and ] a reference gives the variable's name, elsewhere its value.
std::string expand(const VariableTable& variables, const char* text)
{
    std::string out;
    bool nameMode = false;
    const char* at = text;
    while (*at != '\0' && *at != '\n') {
        char ch = *at++;
        if (ch == '[' || ch == ']') {
            nameMode = ch == '[';
        } else if (ch == '#' || ch == '@') {
            int64_t target = referencedVariable(variables, ch, static_cast<int32_t>(readDigits(at)));
            out += nameMode ? variables.name(target) : std::to_string(variables.value(target));
        } else {
            out += ch;
        }
    }
    return out;
}

void expandTemplate(Helper& helper, const std::string& path, const char* text, int32_t outputMode)
{
    std::FILE* target = platform::openShared(path, "ab");
    if (target == nullptr) {
        helper.console.print("Error opening file.\n");
        return;
    }
    std::string expanded = expand(helper.variables, text);
    std::string written = outputMode == CONSOLE_ONLY ? "" : expanded;
    if (outputMode == 0)
        written += "\r\n";
    if (!writeAndClose(target, written)) {
        helper.console.print("Error writing file.\n");
        return;
    }
    helper.console.print(expanded + "\n");
}

const customfile* findSlot(const Helper& helper, int32_t slot)
{
    for (int32_t k = 0; k < helper.files; ++k) {
        if (helper.customfiles[k].numhandle == slot)
            return &helper.customfiles[k];
    }
    return nullptr;
}

void slotWrite(Helper& helper, char digit, const OutputText& output)
{
    const customfile* slot = findSlot(helper, digit - '0');
    if (slot == nullptr) {
        helper.console.print(std::string("Write returned failure, file slot #") + digit + " is empty.\n");
        return;
    }
    helper.console.print("Write operation successful:\t");
    expandTemplate(helper, slot->filename.c_str(), output.text.c_str(), output.outputMode);
}

}  // namespace

void textOutputStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
    OutputText output = extractText(helper.line);
    char first = fields.commandWord[0];
    if (first >= '1' && first <= '9') {
        slotWrite(helper, first, output);
    } else {
        if (fields.commandWord == "send")
            output.outputMode = CONSOLE_ONLY;
        else
            helper.console.print("Write operation successful:\t");
        expandTemplate(helper, helper.commandFile, output.text.c_str(), output.outputMode);
    }
    fields.number = output.outputMode;
    fields.argument = output.text;
}
