#include "tools/check/lsp/commands.h"

namespace lsp {

std::span<const CommandWord> commandWords()
{
    return statementWords();
}

// The dispatch's own reading decides what a word is, so the help never
// calls a line a slot write that the helper would read otherwise.
std::string commandHelp(std::string_view word)
{
    const StatementWord* statement = statementFor(std::string(word));
    return statement == nullptr ? "" : statement->help;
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
