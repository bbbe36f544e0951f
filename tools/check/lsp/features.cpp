/*
 * Turns one checked script into the JSON replies an editor asks for: findings, hover texts, jumps,
 * symbols, completions and renames. A cursor request first passes through placeOf, which gives a
 * line counted from 1 and a byte column in the line as the helper reads it; hover then looks there
 * for a label name, a variable reference and the first word, in that order, and the other requests
 * use the part of this they need. What a place means comes from script.report.outline, whose line
 * numbers are looked up in script.document, so the report must belong to the text as it stands. On
 * the way out spotRange turns lines and bytes back into the editor's positions. Nothing about a
 * script is kept between calls.
 */
#include "tools/check/lsp/features.h"

#include <algorithm>
#include <set>

#include "engine/reader.h"
#include "link/linereader.h"
#include "link/variables.h"

namespace lsp {

namespace {

// The protocol's numbers for the kinds of things it shows.
enum DiagnosticSeverity { SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3 };
// Labels are listed as functions and opened slots as files, the nearest kinds the protocol has.
enum SymbolKind { SYMBOL_FILE = 1, SYMBOL_FUNCTION = 12 };
enum CompletionKind { COMPLETION_VARIABLE = 6, COMPLETION_VALUE = 12, COMPLETION_KEYWORD = 14, COMPLETION_REFERENCE = 18 };

// A part of a line, in bytes from the line's start.
struct Spot {
    std::size_t start = 0;
    std::size_t end = 0;
    // The end counts as inside, so a cursor just behind the last character still belongs to the
    // word: a spot from 5 to 8 holds columns 5, 6, 7 and 8. An empty spot therefore holds one
    // column, which callers must rule out where it matters.
    bool holds(std::size_t column) const { return column >= start && column <= end; }
};

// The help is Markdown in a hover and the detail of a completion item. The order of the table is
// the order of the items.
struct CommandWord {
    const char* word;
    const char* help;
};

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

// Kept out of COMMANDS because there is no fixed word to look up or to offer; commandText finds it
// by the digit.
const char* const SLOTWRITEHELP =
    "A line that starts with a slot's digit, 1 to 9, writes its text into the file that `open` registered "
    "under that slot.";

// Only space and tab part words. A carriage return left inside a line belongs to the word around
// it.
bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

bool isDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// A line's text as the helper reads it: the first line without the
// byte-order mark, which the reader skips. offset is what was left out.
struct ScriptLine {
    // A view into the document's own text, so it must not be used after the document is edited.
    std::string_view text;
    std::size_t offset = 0;
};

// A line number outside the document gives an empty text and offset 0, since Document::line does.
ScriptLine scriptLine(const Document& document, int number)
{
    std::string_view text = document.line(number);
    if (number == 0 && text.substr(0, BYTEORDERMARK.size()) == BYTEORDERMARK)
        return {text.substr(BYTEORDERMARK.size()), BYTEORDERMARK.size()};
    return {text, 0};
}

json rangeJson(const Range& range)
{
    return {{"start", {{"line", range.start.line}, {"character", range.start.character}}},
            {"end", {{"line", range.end.line}, {"character", range.end.character}}}};
}

// Lines count from 1 in the checker's findings and from 0 in the protocol.
json spotRange(const Document& document, int line, Spot spot, Encoding encoding)
{
    // The editor's copy still holds the byte-order mark, so its bytes are added back here. Without
    // that, ranges on the first line would sit too far left.
    std::size_t offset = scriptLine(document, line - 1).offset;
    return rangeJson(document.rangeOf(line - 1, offset + spot.start, spot.end - spot.start, encoding));
}

// The uri is the script's own throughout: labels and bindings are looked up within one script.
json location(const Script& script, int line, Spot spot, Encoding encoding)
{
    return {{"uri", script.uri}, {"range", spotRange(script.document, line, spot, encoding)}};
}

// The text of the line without the blanks around it.
Spot textSpot(std::string_view text)
{
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    // On a line of blanks alone start has already reached the size, so the loop below does not run
    // and the spot is empty, at the line's end.
    std::size_t end = text.size();
    while (end > start && isBlank(text[end - 1]))
        --end;
    return {start, end};
}

// Starts from textSpot to skip the indentation, then drops its end and grows a new one up to the
// next blank: `  goto top` gives 2 to 6. A blank line gives an empty spot.
Spot firstWord(std::string_view text)
{
    Spot spot = textSpot(text);
    spot.end = spot.start;
    while (spot.end < text.size() && !isBlank(text[spot.end]))
        ++spot.end;
    return spot;
}

// Where the name stands in its label or goto line: after the colon or
// after the word goto.
Spot nameSpot(std::string_view text, const std::string& name, std::string_view before)
{
    // The search for the name begins behind the marker, or a name that is part of the marker would
    // be found inside it: in `goto go` from is 4 and the name is found at 5, not at 0.
    std::size_t from = text.find(before);
    from = from == std::string_view::npos ? 0 : from + before.size();
    std::size_t at = text.find(name, from);
    // With no name to show, the spot is empty and stands right behind the marker.
    if (at == std::string_view::npos || name.empty())
        return {from, from};
    return {at, at + name.size()};
}

Spot labelSpot(const Script& script, const ScriptOutline::Label& label)
{
    return nameSpot(scriptLine(script.document, label.line - 1).text, label.name, ":");
}

Spot jumpSpot(const Script& script, const ScriptOutline::Jump& jump)
{
    return nameSpot(scriptLine(script.document, jump.line - 1).text, jump.name, "goto");
}

// The label or goto whose name the position is on.
struct LabelPlace {
    // Negative together with found means a goto that reaches no label. Callers must test this
    // before they use it as an index into outline.labels.
    int label = -1;  // the label meant: the one at the place, or the one the goto reaches
    int jump = -1;   // the goto at the place, if it is one
    bool found = false;
    int line = 0;
    Spot spot;
};

// Finds what the column is on by working out the name's spot in the label and goto lines again,
// since the outline keeps lines and names but no columns. Results are indexes into the outline,
// the way a jump refers to its label.
LabelPlace labelPlaceAt(const Script& script, int line, std::size_t column)
{
    const ScriptOutline& outline = script.report.outline;
    for (std::size_t k = 0; k < outline.labels.size(); ++k) {
        const ScriptOutline::Label& label = outline.labels[k];
        Spot spot = labelSpot(script, label);
        if (label.line == line && spot.holds(column))
            return {static_cast<int>(k), -1, true, line, spot};
    }
    for (std::size_t k = 0; k < outline.jumps.size(); ++k) {
        const ScriptOutline::Jump& jump = outline.jumps[k];
        Spot spot = jumpSpot(script, jump);
        // A goto without a name has an empty spot that would hold the column just behind the word.
        // Passing over it lets hover show the help for goto there.
        if (jump.line == line && !jump.name.empty() && spot.holds(column))
            return {jump.label, static_cast<int>(k), true, line, spot};
    }
    return {};
}

// A #N or @N the column is on or just after.
struct ReferencePlace {
    bool found = false;
    char sigil = '#';
    int number = 0;  // held at 1000 once past it, which is out of range all the same
    Spot spot;
};

// Walks back over digits to the sigil, then forward over the digits to read the number. In `set
// #12 5` with column 7, start goes from 7 to 5, the # is found at 4, and the spot becomes 4 to 7
// with number 12; column 5, between # and 1, gives the same.
ReferencePlace referenceAt(std::string_view text, std::size_t column)
{
    column = std::min(column, text.size());
    std::size_t start = column;
    // A sigil under the column wins over a reference that ends there: in `#1@2` column 2 means @2.
    if (start < text.size() && (text[start] == '#' || text[start] == '@')) {
        // on the sigil itself
    } else {
        while (start > 0 && isDigit(text[start - 1]))
            --start;
        if (start == 0 || (text[start - 1] != '#' && text[start - 1] != '@'))
            return {};
        --start;
    }
    // A sigil with no digits yet counts as found, with number 0. Completion needs this to offer
    // the variables as soon as # or @ is typed.
    ReferencePlace place{true, text[start], 0, {start, start + 1}};
    while (place.spot.end < text.size() && isDigit(text[place.spot.end])) {
        // The cap keeps a long run of digits from overflowing the int: `#12345` goes 1, 12, 123,
        // 1000, 1000. The spot still grows over all the digits.
        place.number = std::min(place.number * 10 + (text[place.spot.end] - '0'), 1000);
        ++place.spot.end;
    }
    return place;
}

std::string code(const std::string& text)
{
    return "`" + text + "`";
}

// Takes the checker's line number, from 1, and not the protocol's.
std::string lineWord(int line)
{
    return "line " + std::to_string(line);
}

// Zero takes the plural. The verb is part of the phrases passed in, so that it agrees too: "1 goto
// line jumps", "3 goto lines jump".
std::string countOf(std::size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Several read lines may bind one variable, so all are returned, in the outline's order. The
// pointers lead into the script's report and last only as long as it stays unchanged.
std::vector<const ScriptOutline::Binding*> bindingsOf(const Script& script, int variable)
{
    std::vector<const ScriptOutline::Binding*> found;
    for (const ScriptOutline::Binding& binding : script.report.outline.bindings) {
        if (binding.variable == variable)
            found.push_back(&binding);
    }
    return found;
}

std::string variableText(const Script& script, int number)
{
    // Built once and shared by all scripts, so it must hold only the fixed names. What a script
    // binds comes from its outline below.
    static const VariableTable fixed;
    std::string name = "**#" + std::to_string(number) + "**";
    // The range is tested before any name is looked up, as a number typed in the script can be
    // anything up to the cap of 1000.
    if (!VariableTable::inRange(number))
        return name + " does not exist: variables run from #0 to #100.";
    // Must come before the test against VARIABLES, which 0 would pass as well.
    if (number == 0)
        return name + " is " + code(fixed.name(0)) + ", the trigger: a pass runs when the game lists it other "
                                                     "than 0 after 0.";
    if (number <= VARIABLES)
        return name + " is " + code(fixed.name(number)) + ", read from the console log every cycle.";
    std::vector<const ScriptOutline::Binding*> bindings = bindingsOf(script, number);
    if (bindings.empty())
        return name + ": no `read` line binds it, so its name is `empty`; it is set to 0 before every pass.";
    // A Markdown list, one item for each read line that binds the variable.
    std::string text = name + " is bound by `read`:";
    for (const ScriptOutline::Binding* binding : bindings)
        text += "\n- " + code(binding->name) + " at " + lineWord(binding->line);
    return text;
}

std::string referenceText(const Script& script, const ReferencePlace& place)
{
    if (place.sigil == '#')
        return variableText(script, place.number);
    // For @N the number names the variable that holds another variable's number. Which one that is
    // shows only when the script runs, so the text describes the holder.
    std::string held = "#" + std::to_string(place.number);
    if (!VariableTable::inRange(place.number))
        return "**@" + std::to_string(place.number) + "** reads " + held + ", which does not exist: variables run "
                                                                         "from #0 to #100.";
    // The empty line starts a new Markdown paragraph, and variableText then tells about #N itself.
    return "**@" + std::to_string(place.number) + "**: the variable whose number " + held + " holds.\n\n" +
           variableText(script, place.number);
}

std::vector<std::size_t> jumpsTo(const Script& script, int label)
{
    std::vector<std::size_t> found;
    const std::vector<ScriptOutline::Jump>& jumps = script.report.outline.jumps;
    for (std::size_t k = 0; k < jumps.size(); ++k) {
        // Gotos that reach nothing carry a negative label too. Without the first test, asking for
        // -1 would return all of them as if they jumped to one label.
        if (label >= 0 && jumps[k].label == label)
            found.push_back(k);
    }
    return found;
}

std::string labelText(const Script& script, const LabelPlace& place)
{
    const ScriptOutline& outline = script.report.outline;
    // Only a goto can be found without a label, so place.jump is a valid index here.
    if (place.label < 0)
        return "No label " + code(":" + outline.jumps[static_cast<std::size_t>(place.jump)].name) +
               " that this goto reaches: it does nothing.";
    const ScriptOutline::Label& label = outline.labels[static_cast<std::size_t>(place.label)];
    std::string text = "Label " + code(label.name) + " at " + lineWord(label.line);
    // Tested before the repeated name, because a label past the limit is ignored whether or not
    // its name is new.
    if (!label.kept)
        return text + ": past the first 100 labels, so the helper ignores it.";
    if (!label.first)
        return text + ": a second label of this name; goto goes to the first.";
    std::size_t jumps = jumpsTo(script, place.label).size();
    return text + ": " + (jumps == 0 ? "no goto jumps to it." : countOf(jumps, "goto line jumps", "goto lines jump") +
                                                                 " to it.");
}

std::string commandText(std::string_view word)
{
    // The word must not be empty, since its first character is read; hover makes sure of that. The
    // digit is tested as well because the handler alone does not say that the line starts with
    // one.
    if (handlerFor(std::string(word)) == Handler::TextOutput && isDigit(word[0]))
        return SLOTWRITEHELP;
    for (const CommandWord& command : COMMANDS) {
        if (word == command.word)
            return command.help;
    }
    return "";
}

// The range tells the editor which part of the line the text is about.
json hoverReply(const Script& script, int line, Spot spot, const std::string& text, Encoding encoding)
{
    return {{"contents", {{"kind", "markdown"}, {"value", text}}},
            {"range", spotRange(script.document, line, spot, encoding)}};
}

// The position as a line counted from 1 and a byte of the line's script text.
struct Place {
    int line = 0;
    std::size_t column = 0;
    // A view into the document, good only until the next edit.
    std::string_view text;
};

Place placeOf(const Script& script, Position position, Encoding encoding)
{
    const Document& document = script.document;
    // Requests may name a line outside the text. A document has at least one line, even when
    // empty, so the upper bound is never below 0.
    int number = std::clamp(position.line, 0, document.lineCount() - 1);
    std::size_t lineStart = document.offsetOf({number, 0}, encoding);
    // offsetOf does the counting in the client's encoding and stops at the line's end, so the
    // column never passes the end of the text.
    std::size_t offset = document.offsetOf({number, position.character}, encoding);
    ScriptLine text = scriptLine(document, number);
    std::size_t column = offset - lineStart;
    // A cursor before or inside the byte-order mark moves to column 0; the unsigned subtraction
    // would wrap otherwise. With a mark of 3 bytes, byte 1 gives 0 and byte 5 gives 2.
    column = column < text.offset ? 0 : column - text.offset;
    return {number + 1, column, text.text};
}

// The label is both what the list shows and what is inserted over the range.
json completionItem(const std::string& label, int kind, const std::string& detail, const json& range)
{
    return {{"label", label}, {"kind", kind}, {"detail", detail}, {"textEdit", {{"range", range}, {"newText", label}}}};
}

json commandItems(const Script& script, const Place& place, Spot word, Encoding encoding)
{
    json items = json::array();
    // Ends at the cursor, so what stands behind it is kept. The whole table is offered whatever
    // has been typed; narrowing the list is left to the editor.
    json range = spotRange(script.document, place.line, {word.start, place.column}, encoding);
    for (const CommandWord& command : COMMANDS)
        items.push_back(completionItem(command.word, COMPLETION_KEYWORD, command.help, range));
    return items;
}

json labelItems(const Script& script, const Place& place, std::size_t start, Encoding encoding)
{
    json items = json::array();
    json range = spotRange(script.document, place.line, {start, place.column}, encoding);
    for (const ScriptOutline::Label& label : script.report.outline.labels) {
        // A goto never goes to the labels left out here, so offering them would mislead.
        if (label.kept && label.first)
            items.push_back(completionItem(label.name, COMPLETION_REFERENCE, "label at " + lineWord(label.line), range));
    }
    return items;
}

json variableItems(const Script& script, const Place& place, const ReferencePlace& reference, Encoding encoding)
{
    static const VariableTable fixed;
    json items = json::array();
    // Begins at the sigil because the inserted text carries its own. Starting behind it would turn
    // #1 into ##1.
    json range = spotRange(script.document, place.line, {reference.spot.start, place.column}, encoding);
    std::string sigil(1, reference.sigil);
    // VARIABLES is itself the last fixed number, so it is included.
    for (int n = 0; n <= VARIABLES; ++n)
        items.push_back(completionItem(sigil + std::to_string(n), COMPLETION_VARIABLE, fixed.name(n), range));
    std::set<int> listed;
    for (const ScriptOutline::Binding& binding : script.report.outline.bindings) {
        // insert reports false for a variable already listed, so the first read line in the
        // outline supplies the detail.
        if (listed.insert(binding.variable).second)
            items.push_back(completionItem(sigil + std::to_string(binding.variable), COMPLETION_VARIABLE,
                                           binding.name + " (read at " + lineWord(binding.line) + ")", range));
    }
    return items;
}

json consoleNameItems(const Script& script, const Place& place, std::size_t start, Encoding encoding)
{
    json items = json::array();
    json range = spotRange(script.document, place.line, {start, place.column}, encoding);
    std::set<std::string> listed;
    for (const ScriptOutline::Binding& binding : script.report.outline.bindings) {
        // The same name may be bound to several variables; here the name alone counts.
        if (listed.insert(binding.name).second)
            items.push_back(completionItem(binding.name, COMPLETION_VALUE, "console variable", range));
    }
    return items;
}

// The blank-separated words of the line up to the column.
std::vector<Spot> wordsBefore(std::string_view text, std::size_t column)
{
    // The number of words tells completion which word is being typed: `goto to` at column 7 gives
    // 0 to 4 and 5 to 7, while `goto ` at column 5 gives 0 to 4 and the empty 5 to 5. The column
    // must not pass the end of the text.
    std::vector<Spot> words;
    std::size_t at = 0;
    while (at < column) {
        while (at < column && isBlank(text[at]))
            ++at;
        // Only blanks were left before the cursor; the empty word for them is added after the
        // loop.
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

bool isLabelName(const std::string& name)
{
    // A blank would end the name early and a line break would split the line that rename writes it
    // into.
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char ch) {
        return isBlank(ch) || ch == '\n' || ch == '\r' || ch == '\0';
    });
}

}  // namespace

json diagnostics(const Script& script, Encoding encoding)
{
    json list = json::array();
    const Document& document = script.document;
    for (const Finding& finding : script.report.findings) {
        // A finding whose line lies outside the document is shown on the nearest line there is.
        int line = std::clamp(finding.line, 1, document.lineCount());
        // Whatever is neither an error nor a warning is shown as information.
        int severity = finding.severity == Severity::Error     ? SEVERITY_ERROR
                       : finding.severity == Severity::Warning ? SEVERITY_WARNING
                                                               : SEVERITY_INFORMATION;
        list.push_back({{"range", spotRange(document, line, textSpot(scriptLine(document, line - 1).text), encoding)},
                        {"severity", severity},
                        {"source", "vostrel-check"},
                        {"message", finding.message}});
    }
    return list;
}

json hover(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    // Labels are asked first, so a # inside a label's name is not taken for a variable. In `goto
    // top` column 6 shows the label and column 2 the help for goto.
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found)
        return hoverReply(script, place.line, label.spot, labelText(script, label), encoding);
    ReferencePlace reference = referenceAt(place.text, place.column);
    if (reference.found)
        return hoverReply(script, place.line, reference.spot, referenceText(script, reference), encoding);
    Spot word = firstWord(place.text);
    // On a blank line the empty spot still holds the cursor, so the word's length is tested too
    // before commandText reads its first character.
    std::string help = word.holds(place.column) && word.end > word.start
                           ? commandText(place.text.substr(word.start, word.end - word.start))
                           : "";
    // A null reply tells the editor that there is nothing to show.
    if (help.empty())
        return nullptr;
    return hoverReply(script, place.line, word, help, encoding);
}

json definition(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    const ScriptOutline& outline = script.report.outline;
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found) {
        // The goto reaches no label, so there is nowhere to go.
        if (label.label < 0)
            return nullptr;
        const ScriptOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
        return json::array({location(script, target.line, labelSpot(script, target), encoding)});
    }
    ReferencePlace reference = referenceAt(place.text, place.column);
    // An @N has no definition to jump to, as the variable it means depends on a value at run time.
    if (!reference.found || reference.sigil != '#')
        return nullptr;
    json found = json::array();
    // The read lines are a variable's definitions, each given with its whole text. A variable that
    // none binds ends as null below.
    for (const ScriptOutline::Binding* binding : bindingsOf(script, reference.number))
        found.push_back(location(script, binding->line, textSpot(scriptLine(script.document, binding->line - 1).text),
                                 encoding));
    return found.empty() ? json(nullptr) : found;
}

// Answers for labels only. From a goto it starts at the label reached, so the label and its gotos
// give the same list.
json references(const Script& script, Position position, bool withDeclaration, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (!label.found || label.label < 0)
        return nullptr;
    const ScriptOutline& outline = script.report.outline;
    json found = json::array();
    const ScriptOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
    if (withDeclaration)
        found.push_back(location(script, target.line, labelSpot(script, target), encoding));
    // A label that no goto reaches adds nothing here, and the reply may be an empty array, unlike
    // the null for a place without a label.
    for (std::size_t k : jumpsTo(script, label.label))
        found.push_back(location(script, outline.jumps[k].line, jumpSpot(script, outline.jumps[k]), encoding));
    return found;
}

json documentSymbols(const Script& script, Encoding encoding)
{
    json symbols = json::array();
    const Document& document = script.document;
    auto symbol = [&](const std::string& name, const std::string& detail, int kind, int line, Spot spot) {
        // The protocol wants the selection to lie within the whole range, so the range covers the
        // line's text and the selection a part of it or all of it.
        json whole = spotRange(document, line, textSpot(scriptLine(document, line - 1).text), encoding);
        symbols.push_back({{"name", name},
                           {"detail", detail},
                           {"kind", kind},
                           {"range", whole},
                           {"selectionRange", spotRange(document, line, spot, encoding)}});
    };
    const ScriptOutline& outline = script.report.outline;
    // All labels are listed, those that goto cannot reach included.
    for (const ScriptOutline::Label& label : outline.labels)
        symbol(label.name, "label", SYMBOL_FUNCTION, label.line, labelSpot(script, label));
    for (const ScriptOutline::Slot& slot : outline.slots) {
        std::string_view text = scriptLine(document, slot.line - 1).text;
        symbol("slot " + std::to_string(slot.slot), slot.file, SYMBOL_FILE, slot.line, textSpot(text));
    }
    // The outline follows the script from its top.
    std::stable_sort(symbols.begin(), symbols.end(), [](const json& a, const json& b) {
        // Labels and slots were added group by group and are merged here by line. The stable sort
        // keeps the order of entries on the same line.
        return a["range"]["start"]["line"].get<int>() < b["range"]["start"]["line"].get<int>();
    });
    return symbols;
}

json completion(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    // Comes before the words are counted, so that `set #1` offers variables although the cursor is
    // in the second word.
    ReferencePlace reference = referenceAt(place.text, place.column);
    if (reference.found && reference.spot.end >= place.column)
        return variableItems(script, place, reference, encoding);
    std::vector<Spot> words = wordsBefore(place.text, place.column);
    auto word = [&](std::size_t k) { return place.text.substr(words[k].start, words[k].end - words[k].start); };
    if (words.size() == 1) {
        std::string_view typed = word(0);
        // In a comment or a label the first word is free text, so no command is offered.
        if (!typed.empty() && (typed[0] == ';' || typed[0] == ':'))
            return json::array();
        return commandItems(script, place, words[0], encoding);
    }
    if (words.size() == 2 && word(0) == "goto")
        return labelItems(script, place, words[1].start, encoding);
    // The words are read, #N and the name. After `read #7 ` the empty third word already brings up
    // the names.
    if (words.size() == 3 && word(0) == "read")
        return consoleNameItems(script, place, words[2].start, encoding);
    return json::array();
}

json prepareRename(const Script& script, Position position, Encoding encoding)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (!label.found || label.label < 0)
        return nullptr;
    // Gives the name under the cursor, which may be the one in a goto and not the label itself.
    return spotRange(script.document, place.line, label.spot, encoding);
}

// Returns the edits, or nothing with the reason in problem, which is left untouched on success.
// The checks run before any edit is built, so a refusal never leaves half a rename.
std::optional<json> rename(const Script& script, Position position, const std::string& newName, Encoding encoding,
                           std::string& problem)
{
    Place place = placeOf(script, position, encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (!label.found || label.label < 0) {
        problem = label.found ? "this goto reaches no label, so there is none to rename"
                              : "there is no label here: put the cursor on a label or on the name after goto";
        return std::nullopt;
    }
    if (!isLabelName(newName)) {
        problem = "a label name is one word, without blanks: \"" + newName + "\" is not";
        return std::nullopt;
    }
    const ScriptOutline& outline = script.report.outline;
    for (const ScriptOutline::Label& other : outline.labels) {
        // With two labels of one name, goto would go to the first and some jumps would change
        // their target. Only the first of a name is compared, which gives the message the line
        // that goto would reach.
        if (other.name == newName && other.first) {
            problem = "there is already a label \"" + newName + "\" at line " + std::to_string(other.line);
            return std::nullopt;
        }
    }
    const ScriptOutline::Label& target = outline.labels[static_cast<std::size_t>(label.label)];
    json edits = json::array();
    auto edit = [&](int line, Spot spot) {
        // The ranges all refer to the text before the rename; the editor applies the edits
        // together, so a longer name need not shift the later ones.
        edits.push_back({{"range", spotRange(script.document, line, spot, encoding)}, {"newText", newName}});
    };
    edit(target.line, labelSpot(script, target));
    // Only the first label of a name is reached by goto; a later one stands alone.
    if (target.first) {
        for (std::size_t k : jumpsTo(script, label.label))
            edit(outline.jumps[k].line, jumpSpot(script, outline.jumps[k]));
    }
    // Maps the uri to its edits; a rename touches this one document only.
    return json{{"changes", {{script.uri, edits}}}};
}

}  // namespace lsp
