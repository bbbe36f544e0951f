// The command words and their one-line help, which hover shows and
// completion offers, from the language's one table of its statements
// (engine/syntax.h), so both always tell a word as the guide does.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "engine/syntax.h"

namespace lsp {

using CommandWord = StatementWord;

// Every statement, in the order completion offers their words; the slot
// writes have none.
std::span<const CommandWord> commandWords();

// The help for the line's first word; empty when it is no command.
std::string commandHelp(std::string_view word);

// A help text in plain words, without the backticks of its code spans,
// for a client that reads no markdown and for completion's details.
std::string plainWords(std::string_view help);

}  // namespace lsp
