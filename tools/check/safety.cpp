/*
 * Turns what the path rule and the control-byte search refuse into findings' messages, each with a
 * place counted from the start of the string passed in; an empty optional means nothing was
 * refused.
 */
#include "tools/check/safety.h"

#include "platform/pathrule.h"
#include "text/controls.h"
#include "tools/check/facts.h"

namespace {

// Indexes text unchecked, so at must lie inside it; controlIn rules out npos first.
std::string controlNamed(std::string_view text, std::size_t at)
{
    return "the control byte " + controlByteName(static_cast<unsigned char>(text[at]));
}

// The first control byte in text, named between the two halves of the
// message.
std::optional<Refused> controlIn(std::string_view text, const char* before, const char* after)
{
    std::size_t at = findControlByte(text);
    if (at == std::string_view::npos)
        return std::nullopt;
    // The span is the one byte: a tab-free "ab" followed by byte 7 gives at 2, length 1, if that
    // byte is the one found.
    return Refused{before + controlNamed(text, at) + after, at, 1};
}

}  // namespace

std::optional<Refused> refusedOpen(const std::string& path)
{
    std::optional<std::string> reason = platform::pathRefusal(path);
    if (!reason)
        return std::nullopt;
    return Refused{"the helper refuses to open " + quoted(path) + ": " + *reason +
                       " (a script writes only in the helper's folder and its subfolders, unless the player names "
                       "another folder with --write-folder)",
                   0, path.size()};
}

std::optional<Refused> controlInText(std::string_view text)
{
    // Without a line feed, find gives npos and substr keeps the whole text. Cutting only the tail
    // leaves at valid in the caller's text.
    return controlIn(text.substr(0, text.find('\n')), "the text holds ",
                     ", which a console command must not hold: the helper refuses this line and writes nothing");
}

std::optional<Refused> controlInName(std::string_view name)
{
    return controlIn(name, "the name holds ", ": every set, write or send that writes it fails, and writes nothing");
}
