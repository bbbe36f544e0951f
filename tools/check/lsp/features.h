// What the server tells an editor about a script: the checker's findings,
// and hover, definition, references, outline, completion and rename, all
// from one examination of the text the editor holds. Results are the
// protocol's JSON shapes. hover.cpp tells (diagnostics, hover),
// navigation.cpp moves and renames, completion.cpp completes; places.h is
// how all three find their way through a script's lines.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tools/check/checker.h"
#include "tools/check/lsp/document.h"

namespace lsp {

using nlohmann::json;

// A document open in the editor, with what the checker found in its text.
struct Script {
    std::string uri;
    Document document;
    ScriptReport report;
    long long version = 0;
};

// How the client reads replies, and the player's settings for this server
// (the section "vostrel": inlayHints, comparisonNote).
struct View {
    Encoding encoding = Encoding::Utf16;
    LineEnds lineEnds = LineEnds::Protocol;  // initializationOptions "lineEnds": "lineFeed" for the other
    bool plainText = false;  // hovers in plain text, not markdown
    bool plainSignatures = false;  // and signature help's documentation
    bool inlayHints = true;
    bool comparisonNote = true;  // the note on what > and < compare
};

// What the client takes of the server's own requests.
struct ClientSupport {
    bool configuration = false;  // workspace/configuration
    bool configurationChanges = false;  // a registration for didChangeConfiguration
    bool inlayHintRefresh = false;
};

json diagnostics(const Script& script, const View& view);
// One finding as the protocol's diagnostic.
json diagnostic(const Script& script, const Finding& finding, Encoding encoding);
// The quick fixes for the findings in the range.
json codeActions(const Script& script, Range range, const json& only, const View& view);
json hover(const Script& script, Position position, const View& view);
json definition(const Script& script, Position position, Encoding encoding);
json references(const Script& script, Position position, bool withDeclaration, Encoding encoding);
json documentSymbols(const Script& script, Encoding encoding);
json completion(const Script& script, Position position, Encoding encoding);

// Folds for the if blocks and the runs of comment lines.
json foldingRanges(const Script& script);
// What belongs with the label, variable or block word at the position.
json documentHighlights(const Script& script, Position position, Encoding encoding);
// For each position, the ranges around it from the word out to the script.
json selectionRanges(const Script& script, const std::vector<Position>& positions, Encoding encoding);
// The form of the statement at the position, with its operand marked.
json signatureHelp(const Script& script, Position position, const View& view);
// The hints in the range: console names after variables, the if after its endif.
json inlayHints(const Script& script, Range range, const View& view);

// The range of the label name at the position, which a rename would
// change; null where there is none to rename.
json prepareRename(const Script& script, Position position, Encoding encoding);

// The edit that renames the label at the position, with every goto that
// reaches it; nothing with problem set when there is no label there or
// the name would not work.
std::optional<json> rename(const Script& script, Position position, const std::string& newName, Encoding encoding,
                           std::string& problem);

}  // namespace lsp
