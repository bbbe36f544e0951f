#include "tools/check/safety.h"

#include "platform/pathrule.h"
#include "text/controls.h"
#include "tools/check/facts.h"

namespace {

std::string controlNamed(std::string_view text, std::size_t at)
{
    return "the control byte " + controlByteName(static_cast<unsigned char>(text[at]));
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
    text = text.substr(0, text.find('\n'));
    std::size_t at = findControlByte(text);
    if (at == std::string_view::npos)
        return std::nullopt;
    return Refused{"the text holds " + controlNamed(text, at) +
                       ", which a console command must not hold: the helper refuses this line and writes nothing",
                   at, 1};
}

std::optional<Refused> controlInName(std::string_view name)
{
    std::size_t at = findControlByte(name);
    if (at == std::string_view::npos)
        return std::nullopt;
    return Refused{"the name holds " + controlNamed(name, at) +
                       ": every set, write or send that writes it fails, and writes nothing",
                   at, 1};
}
