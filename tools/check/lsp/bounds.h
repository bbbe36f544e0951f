// What the language server takes from a client and holds for it, bounded,
// so that no message and no number of documents can make it take memory
// without end: a message's nesting and its count of values are read before
// it is parsed, and the documents held are counted and weighed.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "tools/check/lsp/features.h"

namespace lsp {

// The protocol's messages nest a few levels deep, an editor's capabilities
// ten or so.
constexpr int MAXDEPTH = 64;
// A change of a whole document is one value; a client's capabilities are a
// few hundred.
constexpr std::size_t MAXVALUES = 1 << 20;
// The scripts open at once, and their text in all. A script for the helper
// is a few kilobytes; the checker takes up to some hundred times a script's
// size for its findings.
constexpr std::size_t MAXDOCUMENTS = 100;
constexpr std::size_t MAXHELD = 4u << 20;
// An editor shows a list of findings, not a million of them.
constexpr std::size_t MAXDIAGNOSTICS = 1000;

// Why the body is not parsed: it nests deeper than MAXDEPTH or holds more
// than MAXVALUES values. Empty for a body within both, JSON or not.
std::string beyondBounds(std::string_view body);

// Why a script of size bytes at uri cannot be held beside the scripts held
// already (which may hold uri itself, to be replaced); empty when it can.
std::string whyNotHeld(const std::map<std::string, Script>& scripts, const std::string& uri, std::size_t size);

}  // namespace lsp
