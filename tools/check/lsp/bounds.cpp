/*
 * Decides whether a message or a script is too much for the language server to take, and gives the
 * reason as text; an empty string means it fits. Messages are measured by their brackets and
 * commas alone, without being parsed, and scripts by the text already held.
 */
#include "tools/check/lsp/bounds.h"

namespace lsp {

namespace {

std::string megabytes(std::size_t bytes)
{
    // Shifting by 20 divides by 1048576 and rounds down.
    return std::to_string(bytes >> 20) + " MB";
}

}  // namespace

// One pass over the bytes, outside strings only: an opening bracket goes a
// level deeper, and every value but the first of a list follows a comma.
std::string beyondBounds(std::string_view body)
{
    int depth = 0;
    std::size_t values = 1;
    bool inString = false;
    for (std::size_t k = 0; k < body.size(); ++k) {
        char ch = body[k];
        if (inString) {
            if (ch == '\\')
                ++k;
            else if (ch == '"')
                inString = false;
            continue;
        }
        if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > MAXDEPTH)
                return "a message nested deeper than " + std::to_string(MAXDEPTH) + " levels, more than the server reads";
            // The bracket counts for the first value inside it: "[1,2]" makes 3, the list and its
            // two numbers.
            ++values;
        } else if (ch == ']' || ch == '}') {
            --depth;
        } else if (ch == ',' && ++values > MAXVALUES) {
            return "a message of more than " + std::to_string(MAXVALUES) + " values, more than the server reads";
        }
    }
    return "";
}

std::string whyNotHeld(const std::map<std::string, Script>& scripts, const std::string& uri, std::size_t size)
{
    std::size_t others = 0;
    std::size_t held = 0;
    for (const auto& [name, script] : scripts) {
        // The script's own earlier text is left out, as the new size stands in for it.
        if (name == uri)
            continue;
        ++others;
        held += script.document.text().size();
    }
    if (others >= MAXDOCUMENTS)
        return std::to_string(MAXDOCUMENTS) + " scripts are open, as many as the language server holds: close one "
                                             "to have this one checked";
    // The min keeps the unsigned subtraction from wrapping when the others already exceed the
    // limit.
    if (size > MAXHELD - std::min(held, MAXHELD))
        return "the open scripts would hold more than " + megabytes(MAXHELD) +
               ", as much as the language server holds: close some, or check this one with vostrel-check";
    return "";
}

}  // namespace lsp
