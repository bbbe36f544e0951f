#include "tools/check/lsp/commands.h"

#include "engine/syntax.h"
#include "text/scan.h"

namespace lsp {

namespace {

// One line each, as the language guide tells it.
const CommandWord COMMANDS[] = {
    {"set", "`set #N VALUE` stores the value in #N, prints it, and writes the variable's console name and the "
            "value into writescript.cfg for the game."},
    {"cache", "`cache #N VALUE` stores the value in #N and prints it, but writes nothing for the game."},
    {"read", "`read #N NAME` binds #N (7 to 100) to a further console variable of the game and reads its value "
             "from the log."},
    {"write", "`write TEXT` writes the text into writescript.cfg as a console command: #N and @N become values, "
              "and between [ and ] the variables' console names."},
    {"send", "`send TEXT` only shows the text on the console: #N and @N become values, and between [ and ] names."},
    {"open", "`open #S a:PATH` (add to the file) or `open #S w:PATH` (empty it first) registers a file under slot "
             "S, 1 to 9, for the lines that start with that digit."},
    {"if", "`if #N = VALUE` runs the lines up to its else or endif when the condition holds; `>` and `<` read "
           "backwards: `if #1 > 5` holds when #1 is less than 5."},
    {"else", "`else`: the lines after it, up to endif, run when the if's condition failed."},
    {"endif", "`endif` closes the if block opened last."},
    {"goto", "`goto NAME` jumps to the line after the label `:NAME`."},
};

// The slot writes have no word of their own: a digit starts the line.
const char* const SLOTWRITEHELP =
    "A line that starts with a slot's digit, 1 to 9, writes its text into the file that `open` registered "
    "under that slot.";

}  // namespace

std::span<const CommandWord> commandWords()
{
    return COMMANDS;
}

// The dispatch's own reading decides what a digit word is, so the help
// never calls a line a slot write that the helper would read otherwise.
std::string commandHelp(std::string_view word)
{
    if (handlerFor(std::string(word)) == Handler::TextOutput && isDecimalDigit(word[0]))
        return SLOTWRITEHELP;
    for (const CommandWord& command : COMMANDS) {
        if (word == command.word)
            return command.help;
    }
    return "";
}

std::string plainWords(std::string_view help)
{
    std::string words;
    for (char ch : help) {
        if (ch != '`')
            words += ch;
    }
    return words;
}

}  // namespace lsp
