// Arbitrary text after write, send and slot-write words: the expansion of
// values and names, written to the file and shown on the console. What the
// file receives must be what the console shows.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/helper.h"
#include "engine/reader.h"
#include "engine/statements.h"
#include "fuzz/workspace.h"
#include "platform/platform.h"
#include "text/controls.h"

namespace {

const char* const words[] = {"write", "send", "0", "1", "2", "1x"};
constexpr int WORDS = sizeof words / sizeof words[0];
constexpr int32_t CONSOLE_ONLY = 9;

void execute(Helper& helper, const std::string& line)
{
    std::strncpy(helper.line, line.c_str(), LINEBUFFER - 1);
    helper.line[LINEBUFFER - 1] = '\0';
    executeStatement(helper);
}

std::string slotOrCommandFile(const std::string& word)
{
    return word[0] == '1' ? "slot.txt" : "writescript.cfg";
}

// The console shows the expanded text and a line feed, a C1 control in
// caret notation; the file holds the same text, with CR LF only in mode 0
// and nothing at all in mode 9. A text with a control byte in it is
// refused, and the file gets nothing.
void checkFileMatchesConsole(const std::string& word, const std::string& shown, const std::string& written,
                             int32_t outputMode)
{
    // The refusal is told by how the line begins: the text itself may hold
    // the same words after a successful write's tab.
    const std::string refused = std::string(word == "send" ? "Send" : "Write") +
                                " returned failure, the text holds the control byte ";
    if (shown.compare(0, refused.size(), refused) == 0) {
        if (!written.empty())
            std::abort();
        return;
    }
    const std::string prefix = word == "send" ? "" : "Write operation successful:\t";
    if (shown.compare(0, prefix.size(), prefix) != 0 || shown.empty() || shown.back() != '\n')
        std::abort();
    std::string text = shown.substr(prefix.size());
    text.pop_back();
    std::string body = written;
    if (outputMode == 0) {
        if (body.size() < 2 || body.compare(body.size() - 2, 2, "\r\n") != 0)
            std::abort();
        body.resize(body.size() - 2);
    }
    if (outputMode == CONSOLE_ONLY ? !written.empty() : showControls(body) != text)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static fuzzing::Workspace workspace;
    if (size == 0)
        return 0;
    fuzzing::InWork inWork(workspace);
    fuzzing::writeFile("readscript.vsq", "");

    std::string output;
    Console console(&output);
    auto helper = fuzzing::openHelper(workspace, console);
    refresh(helper->variables, helper->log);
    execute(*helper, "read #7 joyadvaxisy\n");
    execute(*helper, "open #1 w:slot.txt\n");
    fuzzing::writeFile("writescript.cfg", "");

    const std::string word = words[data[0] % WORDS];
    const std::string line = word + " " + fuzzing::bytesOf(data + 1, size - 1);
    std::size_t before = output.size();
    execute(*helper, line);
    // Slot 2 has no file: its failure line is all there is.
    if (word != "2")
        checkFileMatchesConsole(word, output.substr(before), fuzzing::readFile(slotOrCommandFile(word)),
                                helper->fields.number);
    closeAllFiles(*helper);
    return 0;
}
