// What the helper refuses for the player's safety, found before it runs:
// a file outside its folder, a control byte in a text it would write. The
// helper and these checks read the same rules (platform/pathrule.h,
// text/controls.h), so the checker warns of exactly what the helper
// refuses.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// A finding's message, and where in the text it looked at the fault is.
struct Refused {
    std::string message;
    std::size_t at = 0;
    std::size_t length = 0;
};

// An open's path that the helper refuses, with the reason.
std::optional<Refused> refusedOpen(const std::string& path);

// A control byte in the text of a write, send or slot write, up to its
// line feed: the helper writes nothing for the line.
std::optional<Refused> controlInText(std::string_view text);

// A control byte in the console variable name a read binds: every set,
// write or send that writes the name fails.
std::optional<Refused> controlInName(std::string_view name);
