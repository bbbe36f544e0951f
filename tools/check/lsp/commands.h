// The command words and their one-line help, which hover shows and
// completion offers: one list, so both always tell a word alike.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace lsp {

struct CommandWord {
    const char* word;
    const char* help;
};

// Every command word, in the order completion offers them.
std::span<const CommandWord> commandWords();

// The help for the line's first word; empty when it is no command.
std::string commandHelp(std::string_view word);

// A help text in plain words, without the backticks of its code spans,
// for a client that reads no markdown and for completion's details.
std::string plainWords(std::string_view help);

}  // namespace lsp
