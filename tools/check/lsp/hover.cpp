// What the editor shows of a script without changing it: the checker's
// findings as diagnostics, and the hover text for a label, a goto, a #N or
// @N, or a command word.
#include <algorithm>

#include "engine/helper.h"
#include "link/variables.h"
#include "tools/check/lsp/bounds.h"
#include "tools/check/lsp/commands.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"

namespace lsp {

namespace {

// The protocol's numbers for a diagnostic's severity and its tags.
enum DiagnosticSeverity { SEVERITY_ERROR = 1, SEVERITY_WARNING = 2, SEVERITY_INFORMATION = 3, SEVERITY_HINT = 4 };
enum DiagnosticTag { TAG_UNNECESSARY = 1 };

// A note tells how the helper reads a sound line: a hint, which editors
// show without a squiggle.
int severityOf(const Finding& finding)
{
    return finding.severity == Severity::Error     ? SEVERITY_ERROR
           : finding.severity == Severity::Warning ? SEVERITY_WARNING
                                                   : SEVERITY_HINT;
}

json relatedOf(const Script& script, const Finding& finding, Encoding encoding)
{
    json related = json::array();
    for (const Related& partner : finding.related)
        related.push_back({{"location", {{"uri", script.uri}, {"range", spanRange(script.document, partner.span, encoding)}}},
                           {"message", partner.message}});
    return related;
}

bool isComparisonNote(const Finding& finding)
{
    return finding.code == "reversed-comparison";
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
    std::string name = m.strong('#' + std::to_string(number));
    if (!VariableTable::inRange(number))
        return name + " does not exist: " + VARIABLE_RANGE + ".";
    if (number == 0)
        return name + " is " + m.code(fixed.name(0)) + ", the trigger: a pass runs when the game lists it other "
                                                     "than 0 after 0.";
    if (number <= VARIABLES)
        return name + " is " + m.code(fixed.name(number)) + ", read from the console log every cycle.";
    std::vector<const EditorOutline::Binding*> bindings = bindingsOf(script, number);
    if (bindings.empty())
        return name + ": no " + m.code("read") + " line binds it, so its name is " + m.code("empty") +
               "; it is set to 0 before every pass.";
    std::string text = name + " is bound by " + m.code("read") + ":";
    for (const EditorOutline::Binding* binding : bindings)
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
    std::string held = '#' + std::to_string(place.number);
    if (!VariableTable::inRange(place.number))
        return readAs + m.strong(read) + " reads " + held + ", which does not exist: " + VARIABLE_RANGE + ".";
    return readAs + m.strong(read) + ": the variable whose number " + held + " holds.\n\n" +
           variableText(script, place.number, m);
}

// A label and how the helper treats it: ignored, shadowed, or reached by
// so many gotos; on a goto that reaches none, that it does nothing.
std::string labelText(const Script& script, const LabelPlace& place, const Markup& m)
{
    const EditorOutline& outline = script.report.outline;
    if (place.label < 0)
        return "No label " + m.code(":" + outline.jumps[static_cast<std::size_t>(place.jump)].name) +
               " that this goto reaches: it does nothing.";
    const EditorOutline::Label& label = outline.labels[static_cast<std::size_t>(place.label)];
    std::string text = "Label " + m.code(label.name) + " at " + lineWord(label.line);
    if (!label.kept)
        return text + ": past the first " + std::to_string(MAXLABELS) + " labels, so the helper ignores it.";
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

}  // namespace

// Each finding covers the part of its line it names: the operand, the
// word, the label, the byte, the piece past the cut.
json diagnostic(const Script& script, const Finding& finding, Encoding encoding)
{
    json shown = {{"range", spanRange(script.document, finding.span, encoding)},
                  {"severity", severityOf(finding)},
                  {"code", finding.code},
                  {"source", "vostrel-check"},
                  {"message", finding.message}};
    if (!finding.related.empty())
        shown["relatedInformation"] = relatedOf(script, finding, encoding);
    if (finding.unnecessary)
        shown["tags"] = json::array({TAG_UNNECESSARY});
    return shown;
}

json diagnostics(const Script& script, const View& view)
{
    Encoding encoding = view.encoding;
    json list = json::array();
    std::size_t more = 0;
    // Those left out by severity, for an editor that counts them all.
    std::size_t errors = 0, warnings = 0;
    for (const Finding& finding : script.report.findings) {
        if (!view.comparisonNote && isComparisonNote(finding))
            continue;
        if (list.size() == MAXDIAGNOSTICS) {
            ++more;
            errors += finding.severity == Severity::Error;
            warnings += finding.severity == Severity::Warning;
            continue;
        }
        list.push_back(diagnostic(script, finding, encoding));
    }
    if (more > 0)
        list.push_back({{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                        {"severity", SEVERITY_INFORMATION},
                        {"source", "vostrel-check"},
                        {"message", countOf(more, "more finding", "more findings") + " than the " +
                                        std::to_string(MAXDIAGNOSTICS) + " shown: vostrel-check lists them all"},
                        {"data", {{"leftOut", {{"errors", errors}, {"warnings", warnings}, {"notes", more - errors - warnings}}}}}});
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
