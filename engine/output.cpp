// write, send and slot writes: a line of free text with variable
// references, expanded into a file and onto the console. The text is data
// all the way: it never becomes a format.
#include <string>

#include "engine/statements.h"
#include "engine/syntax.h"
#include "platform/platform.h"
#include "text/controls.h"

namespace {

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
    TextItem item;
    while (nextTextItem(at, item)) {
        if (item.isReference) {
            const Reference& reference = item.reference;
            int64_t target = referencedVariable(variables, reference.sigil, static_cast<int32_t>(reference.number));
            out += nameMode ? variables.name(target) : std::to_string(variables.value(target));
        } else if (item.character == '[' || item.character == ']') {
            nameMode = item.character == '[';
        } else {
            out += item.character;
        }
    }
    return out;
}

// A carriage return would end the game's console command early and start
// one the console line never showed; a script or a read name may hold one.
bool refuseControlByte(Helper& helper, const std::string& word, const std::string& expanded)
{
    std::size_t at = findControlByte(expanded);
    if (at == std::string::npos)
        return false;
    helper.console.print(word + " returned failure, the text holds the control byte " +
                         controlByteName(static_cast<unsigned char>(expanded[at])) + ".\n");
    return true;
}

// A slot's file is judged again on every write: a link may have taken its
// place since the open.
platform::Opened openTarget(Helper& helper, const std::string& path, bool isSlot)
{
    if (isSlot)
        return helper.disk->openScriptFile(path, platform::WriteMode::Add);
    return helper.disk->openCommandFile(path, platform::WriteMode::Add);
}

void expandTemplate(Helper& helper, const std::string& path, bool isSlot, const std::string& expanded,
                    int32_t outputMode)
{
    platform::Opened opened = openTarget(helper, path, isSlot);
    std::unique_ptr<platform::OpenFile> target = std::move(opened.file);
    if (target == nullptr) {
        helper.console.print(opened.refusal.empty() ? "Error opening file.\n"
                                                    : "Error opening file: " + opened.refusal + ".\n");
        return;
    }
    // The mode is the code of the character after the digit: a tab's shows the text alone.
    std::string written = outputMode == CONSOLE_ONLY ? "" : expanded;
    if (outputMode == 0)
        written += "\r\n";
    if (!writeAndClose(*target, written)) {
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

void slotWrite(Helper& helper, int number, const OutputText& output)
{
    const customfile* slot = findSlot(helper, number);
    if (slot == nullptr) {
        helper.console.print("Write returned failure, file slot #" + std::to_string(number) + " is empty.\n");
        return;
    }
    std::string expanded = expand(helper.variables, output.text);
    if (refuseControlByte(helper, "Write", expanded))
        return;
    helper.console.print("Write operation successful:\t");
    expandTemplate(helper, slot->filename.c_str(), true, expanded, output.outputMode);
}

// send shows its text alone; write and 0 write it into the command file too.
void commandFileWrite(Helper& helper, bool send, OutputText& output)
{
    if (send)
        output.outputMode = CONSOLE_ONLY;
    std::string expanded = expand(helper.variables, output.text);
    if (refuseControlByte(helper, send ? "Send" : "Write", expanded))
        return;
    if (!send)
        helper.console.print("Write operation successful:\t");
    expandTemplate(helper, helper.commandFile, false, expanded, output.outputMode);
}

}  // namespace

void textOutputStatement(Helper& helper)
{
    StatementFields& fields = helper.fields;
    OutputText output = outputText(helper.line);
    if (int slot = slotOfWord(fields.commandWord)) {
        slotWrite(helper, slot, output);
    } else {
        commandFileWrite(helper, fields.commandWord == "send", output);
    }
    fields.number = output.outputMode;
    fields.argument = output.text;
}
