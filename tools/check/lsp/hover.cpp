// What the editor shows of a script without changing it: the checker's
// findings as diagnostics, and the hover text for a label, a goto, a #N or
// @N, or a command word.
#include <algorithm>

#include "link/variables.h"
#include "tools/check/lsp/commands.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"

namespace lsp {

namespace {

// The protocol's numbers for a diagnostic's severity.
enum DiagnosticSeverity { SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3, SEVERITY_HINT = 4 };

// A note tells how the helper reads a sound line: a hint, which editors
// show without a squiggle.
int severityOf(const Finding& finding)
{
    return finding.severity == Severity::Error     ? SEVERITY_ERROR
           : finding.severity == Severity::Warning ? SEVERITY_WARNING
                                                   : SEVERITY_HINT;
}

bool isComparisonNote(const Finding& finding)
{
    return finding.severity == Severity::Note && finding.message.rfind("this condition holds when", 0) == 0;
}

// The hover's words are markdown unless the client reads plain text. Each
// text is built for one of the two, so a name from the script is never
// taken for markup: a code span's fence is longer than any run of
// backticks in it.
struct Markup {
    bool plain = false;
    std::string code(const std::string& text) const;
    std::string strong(const std::string& text) const { return plain ? text : "**" + text + "**"; }
};

std::string Markup::code(const std::string& text) const
{
    if (plain)
        return text;
    std::size_t longest = 0;
    for (std::size_t k = 0, run = 0; k < text.size(); ++k) {
        run = text[k] == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    std::string fence(longest + 1, '`');
    std::string pad = !text.empty() && (text.front() == '`' || text.back() == '`') ? " " : "";
    return fence + pad + text + pad + fence;
}

std::string countOf(std::size_t count, const std::string& one, const std::string& many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// What #N is: a fixed variable of the game's, or one a read line binds.
std::string variableText(const Script& script, int number, const Markup& m)
{
    static const VariableTable fixed;
    std::string name = m.strong("#" + std::to_string(number));
    if (!VariableTable::inRange(number))
        return name + " does not exist: variables run from #0 to #100.";
    if (number == 0)
        return name + " is " + m.code(fixed.name(0)) + ", the trigger: a pass runs when the game lists it other "
                                                     "than 0 after 0.";
    if (number <= VARIABLES)
        return name + " is " + m.code(fixed.name(number)) + ", read from the console log every cycle.";
    std::vector<const ScriptOutline::Binding*> bindings = bindingsOf(script, number);
    if (bindings.empty())
        return name + ": no " + m.code("read") + " line binds it, so its name is " + m.code("empty") +
               "; it is set to 0 before every pass.";
    std::string text = name + " is bound by " + m.code("read") + ":";
    for (const ScriptOutline::Binding* binding : bindings)
        text += "\n- " + m.code(binding->name) + " at " + lineWord(binding->line);
    return text;
}

// @N is the variable whose number #N holds, which shows only as the
// script runs, so its text tells of #N. A reference written otherwise than
// the helper reads it (#007, # alone, digits beyond 32 bits) says first
// what it is read as.
std::string referenceText(const Script& script, const ReferencePlace& place, const Markup& m)
{
    std::string read = std::string(1, place.sigil) + std::to_string(place.number);
    std::string readAs = place.written == read ? "" : m.strong(place.written) + " is read as " + m.code(read) + ".\n\n";
    if (place.sigil == '#')
        return readAs + variableText(script, place.number, m);
    std::string held = "#" + std::to_string(place.number);
    if (!VariableTable::inRange(place.number))
        return readAs + m.strong(read) + " reads " + held + ", which does not exist: variables run from #0 to #100.";
    return readAs + m.strong(read) + ": the variable whose number " + held + " holds.\n\n" +
           variableText(script, place.number, m);
}

// A label and how the helper treats it: ignored, shadowed, or reached by
// so many gotos; on a goto that reaches none, that it does nothing.
std::string labelText(const Script& script, const LabelPlace& place, const Markup& m)
{
    const ScriptOutline& outline = script.report.outline;
    if (place.label < 0)
        return "No label " + m.code(":" + outline.jumps[static_cast<std::size_t>(place.jump)].name) +
               " that this goto reaches: it does nothing.";
    const ScriptOutline::Label& label = outline.labels[static_cast<std::size_t>(place.label)];
    std::string text = "Label " + m.code(label.name) + " at " + lineWord(label.line);
    if (!label.kept)
        return text + ": past the first 100 labels, so the helper ignores it.";
    if (!label.first)
        return text + ": a second label of this name; goto goes to the first.";
    std::size_t jumps = jumpsTo(script, place.label).size();
    return text + ": " + (jumps == 0 ? "no goto jumps to it." : countOf(jumps, "goto line jumps", "goto lines jump") +
                                                                 " to it.");
}

// The help for the command word when the place is on it; empty otherwise.
std::string commandTextAt(const Place& place, Spot word, const Markup& m)
{
    if (!word.holds(place.column) || word.end <= word.start)
        return "";
    std::string help = commandHelp(place.text.substr(word.start, word.end - word.start));
    return m.plain ? plainWords(help) : help;
}

json hoverReply(const Script& script, int line, Spot spot, const std::string& text, const View& view)
{
    return {{"contents", {{"kind", view.plainText ? "plaintext" : "markdown"}, {"value", text}}},
            {"range", spotRange(script.document, line, spot, view.encoding)}};
}

json findingRange(const Script& script, const Finding& finding, Encoding encoding)
{
    const Document& document = script.document;
    int line = std::clamp(finding.line, 1, document.scriptLineCount());
    return spotRange(document, line, textSpot(scriptLine(document, line - 1).text), encoding);
}

// Past the bound, one note at the first finding left out says how many
// more there are; its data counts them by severity, for an editor that
// keeps a tally.
json leftOutNote(const Script& script, const std::vector<const Finding*>& told, std::size_t shown, Encoding encoding)
{
    std::size_t errors = 0, warnings = 0, notes = 0;
    for (std::size_t k = shown; k < told.size(); ++k) {
        Severity severity = told[k]->severity;
        ++(severity == Severity::Error ? errors : severity == Severity::Warning ? warnings : notes);
    }
    std::size_t more = told.size() - shown;
    return {{"range", findingRange(script, *told[shown], encoding)},
            {"severity", SEVERITY_INFORMATION},
            {"source", "vostrel-check"},
            {"message", "the first " + std::to_string(MAXDIAGNOSTICS) + " findings are shown; " +
                            countOf(more, "more from here on is", "more from here on are") +
                            " left out (vostrel-check lists them all)"},
            {"data", {{"leftOut", {{"errors", errors}, {"warnings", warnings}, {"notes", notes}}}}}};
}

}  // namespace

// A finding covers its whole line, without the blanks around it: the
// checker tells the line, not the part of it.
json diagnostics(const Script& script, const View& view)
{
    std::vector<const Finding*> told;
    for (const Finding& finding : script.report.findings)
        if (view.comparisonNote || !isComparisonNote(finding))
            told.push_back(&finding);
    json list = json::array();
    std::size_t shown = std::min(told.size(), MAXDIAGNOSTICS);
    for (std::size_t k = 0; k < shown; ++k)
        list.push_back({{"range", findingRange(script, *told[k], view.encoding)},
                        {"severity", severityOf(*told[k])},
                        {"source", "vostrel-check"},
                        {"message", told[k]->message}});
    if (shown < told.size())
        list.push_back(leftOutNote(script, told, shown, view.encoding));
    return list;
}

// A label or goto name comes first, then a #N or @N, then the command word.
json hover(const Script& script, Position position, const View& view)
{
    Markup m{view.plainText};
    Place place = placeOf(script, position, view.encoding);
    LabelPlace label = labelPlaceAt(script, place.line, place.column);
    if (label.found)
        return hoverReply(script, place.line, label.spot, labelText(script, label, m), view);
    ReferencePlace reference = referenceAt(place.text, place.column);
    if (reference.found)
        return hoverReply(script, place.line, reference.spot, referenceText(script, reference, m), view);
    Spot word = firstWord(place.text);
    std::string help = commandTextAt(place, word, m);
    if (help.empty())
        return nullptr;
    return hoverReply(script, place.line, word, help, view);
}

}  // namespace lsp
