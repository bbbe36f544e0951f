// What completion offers where the cursor stands: the command words at a
// line's start, the variables after # or @, the labels after goto, and the
// console names already read after read #N.
#include <set>

#include "engine/syntax.h"
#include "link/variables.h"
#include "tools/check/lsp/commands.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"

namespace lsp {

namespace {

// The protocol's numbers for the kinds of completion item.
enum CompletionKind { COMPLETION_VARIABLE = 6, COMPLETION_VALUE = 12, COMPLETION_KEYWORD = 14, COMPLETION_REFERENCE = 18 };

// Each item replaces what is typed of the word, from start up to the
// cursor, so the editor need not guess where the word began.
json typedRange(const Script& script, const Place& place, std::size_t start, Encoding encoding)
{
    return spotRange(script.document, place.line, {start, place.column}, encoding);
}

json completionItem(const std::string& label, int kind, const std::string& detail, const json& range)
{
    return {{"label", label}, {"kind", kind}, {"detail", detail}, {"textEdit", {{"range", range}, {"newText", label}}}};
}

json commandItems(const Script& script, const Place& place, Spot word, Encoding encoding)
{
    json items = json::array();
    json range = typedRange(script, place, word.start, encoding);
    // The slot writes have no word to complete.
    for (const CommandWord& command : commandWords()) {
        if (*command.word != '\0')
            items.push_back(completionItem(command.word, COMPLETION_KEYWORD, plainWords(command.help), range));
    }
    return items;
}

// Only the labels a goto can reach: among the first 100, and the first of
// their name.
json labelItems(const Script& script, const Place& place, std::size_t start, Encoding encoding)
{
    json items = json::array();
    json range = typedRange(script, place, start, encoding);
    for (const EditorOutline::Label& label : script.report.outline.labels) {
        if (label.kept && label.first)
            items.push_back(completionItem(label.name, COMPLETION_REFERENCE, "label at " + lineWord(label.line), range));
    }
    return items;
}

// What #N stands for, and @N, which is another variable: the one whose
// number #N holds.
std::string variableDetail(char sigil, int number, const std::string& name)
{
    if (sigil == '@')
        return "the variable whose number #" + std::to_string(number) + " (" + name + ") holds";
    return name;
}

// The fixed variables, then each variable a read line binds, once.
json variableItems(const Script& script, const Place& place, const ReferencePlace& reference, Encoding encoding)
{
    static const VariableTable fixed;
    json items = json::array();
    json range = typedRange(script, place, reference.spot.start, encoding);
    char sigil = reference.sigil;
    auto add = [&](int number, const std::string& name) {
        items.push_back(completionItem(sigil + std::to_string(number), COMPLETION_VARIABLE,
                                       variableDetail(sigil, number, name), range));
    };
    for (int n = 0; n <= VARIABLES; ++n)
        add(n, fixed.name(n));
    std::set<int> listed;
    for (const EditorOutline::Binding& binding : script.report.outline.bindings) {
        if (listed.insert(binding.variable).second)
            add(binding.variable, binding.name + ", read at " + lineWord(binding.line));
    }
    return items;
}

// A comment line, and what follows a blank and a ; after a statement that
// writes no text: the helper reads nothing there. In a write, send or slot
// write a ; is text like any other.
bool inComment(std::string_view text, std::size_t column)
{
    Spot word = firstWord(text);
    if (word.start < text.size() && text[word.start] == ';')
        return true;
    if (handlerFor(std::string(text.substr(word.start, word.end - word.start))) == Handler::TextOutput)
        return false;
    for (std::size_t k = word.end; k < column && k < text.size(); ++k) {
        if (text[k] == ';' && isBlank(text[k - 1]))
            return true;
    }
    return false;
}

// Where a # or @ is a character like any other, not a variable: in a
// label's line, a goto's name, an open's mode and path, a read's console
// name, and what follows else and endif. The word is the one being typed,
// the command word being the first.
bool takesNoVariable(std::string_view command, std::size_t word)
{
    if (!command.empty() && command[0] == ':')
        return true;
    switch (handlerFor(std::string(command))) {
    case Handler::Goto:
    case Handler::Else:
    case Handler::Endif: return word >= 1;
    case Handler::Open:
    case Handler::Read: return word >= 2;
    default: return false;
    }
}

// The console names the script's read lines use already, each once.
json consoleNameItems(const Script& script, const Place& place, std::size_t start, Encoding encoding)
{
    json items = json::array();
    json range = typedRange(script, place, start, encoding);
    std::set<std::string> listed;
    for (const EditorOutline::Binding& binding : script.report.outline.bindings) {
        if (listed.insert(binding.name).second)
            items.push_back(completionItem(binding.name, COMPLETION_VALUE, "console variable", range));
    }
    return items;
}

// The blank-separated words of the line up to the column; after a blank,
// an empty word at the column, the one about to be typed.
std::vector<Spot> wordsBefore(std::string_view text, std::size_t column)
{
    std::vector<Spot> words;
    std::size_t at = 0;
    while (at < column) {
        while (at < column && isBlank(text[at]))
            ++at;
        if (at == column)
            break;
        std::size_t start = at;
        while (at < column && !isBlank(text[at]))
            ++at;
        words.push_back({start, at});
    }
    if (words.empty() || (column > 0 && isBlank(text[column - 1])))
        words.push_back({column, column});
    return words;
}

}  // namespace

// The word being typed decides: nothing in a comment; a #N or @N first,
// where it can be one; then the line's first word, unless it begins a label;
// then the operand of goto or the name of read.
json completion(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    if (inComment(place.text, place.column))
        return json::array();
    std::vector<Spot> words = wordsBefore(place.text, place.column);
    auto word = [&](std::size_t k) { return place.text.substr(words[k].start, words[k].end - words[k].start); };
    ReferencePlace reference = referenceAt(place.text, place.column);
    if (reference.found && reference.spot.end >= place.column && !takesNoVariable(word(0), words.size() - 1))
        return variableItems(script, place, reference, encoding);
    if (words.size() == 1) {
        std::string_view typed = word(0);
        if (!typed.empty() && (typed[0] == ';' || typed[0] == ':'))
            return json::array();
        return commandItems(script, place, words[0], encoding);
    }
    Handler handler = handlerFor(std::string(word(0)));
    if (words.size() == 2 && handler == Handler::Goto)
        return labelItems(script, place, words[1].start, encoding);
    if (words.size() == 3 && handler == Handler::Read)
        return consoleNameItems(script, place, words[2].start, encoding);
    return json::array();
}

}  // namespace lsp
