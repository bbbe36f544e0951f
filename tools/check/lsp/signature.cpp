// Signature help: the form of the statement being written, as the guide's
// one-line list gives it ("set #N VALUE"), with the operand the cursor is
// in marked.
#include <vector>

#include "engine/syntax.h"
#include "text/scan.h"
#include "tools/check/lsp/commands.h"
#include "tools/check/lsp/features.h"
#include "tools/check/lsp/places.h"

namespace lsp {

namespace {

// A statement's form and its operands, the words after the command word.
struct Form {
    std::string label;
    std::vector<std::string> operands;
};

std::vector<std::string> wordsOf(std::string_view text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        end = end == std::string_view::npos ? text.size() : end;
        if (end > at)
            words.emplace_back(text.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// The forms the table of statements gives for the word, as the guide
// writes them; open has two. A slot write's form starts with S, the slot's
// digit, in place of a word.
std::vector<Form> formsOf(std::string_view word)
{
    std::vector<Form> forms;
    const StatementWord* statement = statementFor(std::string(word));
    if (statement == nullptr)
        return forms;
    std::string_view usage = statement->usage;
    for (std::size_t at = 0; at <= usage.size();) {
        std::size_t end = std::min(usage.find(" | ", at), usage.size());
        std::string_view form = usage.substr(at, end - at);
        std::vector<std::string> words = wordsOf(form);
        forms.push_back({std::string(form), {words.begin() + 1, words.end()}});
        at = end + 3;
    }
    return forms;
}

std::size_t skipBlanks(std::string_view text, std::size_t at)
{
    while (at < text.size() && isScanSpace(text[at]))
        ++at;
    return at;
}

// "if %c%d %c %s" needs no blanks between its parts: the left side is a
// sigil and its number, the comparison one character, then the value.
int conditionOperand(std::string_view text, std::size_t from, std::size_t column)
{
    std::size_t at = skipBlanks(text, from);
    if (at < text.size())
        at = skipBlanks(text, at + 1);
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        ++at;
    while (at < text.size() && isDecimalDigit(text[at]))
        ++at;
    if (column <= at)
        return 0;
    at = skipBlanks(text, at);
    return column <= at + 1 ? 1 : 2;
}

// The blank-separated operand the column is in or about to start.
int wordOperand(std::string_view text, std::size_t from, std::size_t column)
{
    int operand = -1;
    bool inWord = false;
    for (std::size_t k = from; k < column && k < text.size(); ++k) {
        bool blank = isBlank(text[k]);
        if (!blank && !inWord)
            ++operand;
        inWord = !blank;
    }
    return inWord ? operand : operand + 1;
}

int activeOperand(Handler handler, std::string_view text, Spot word, std::size_t column)
{
    if (handler == Handler::TextOutput)
        return 0;
    if (handler == Handler::If)
        return conditionOperand(text, word.end, column);
    return wordOperand(text, word.end, column);
}

json signature(const Form& form, const std::string& help, const View& view)
{
    json parameters = json::array();
    for (const std::string& operand : form.operands)
        parameters.push_back({{"label", operand}});
    return {{"label", form.label},
            {"documentation", {{"kind", view.plainSignatures ? "plaintext" : "markdown"},
                               {"value", view.plainSignatures ? plainWords(help) : help}}},
            {"parameters", parameters}};
}

}  // namespace

// Past the command word, on a statement the guide gives a form for; null
// elsewhere. Of open's two forms, the one of the mode typed is active.
json signatureHelp(const Script& script, Position position, const View& view)
{
    Place place = placeOf(script, position, view.encoding);
    Spot word = firstWord(place.text);
    if (place.column <= word.end || word.end == word.start)
        return nullptr;
    std::string command(place.text.substr(word.start, word.end - word.start));
    std::string help = commandHelp(command);
    std::vector<Form> forms = formsOf(command);
    if (forms.empty())
        return nullptr;
    json signatures = json::array();
    for (const Form& form : forms)
        signatures.push_back(signature(form, help, view));
    int active = activeOperand(handlerFor(command), place.text, word, place.column);
    std::size_t argument = skipBlanks(place.text, place.text.find_first_not_of(" \t#@0123456789", word.end));
    bool emptying = forms.size() > 1 && argument < place.text.size() && place.text[argument] == 'w';
    int last = static_cast<int>(forms[0].operands.size()) - 1;
    return {{"signatures", signatures},
            {"activeSignature", emptying ? 1 : 0},
            {"activeParameter", last < 0 ? 0 : std::min(active, last)}};
}

}  // namespace lsp
