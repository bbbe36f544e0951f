// Control bytes in text that a script or a log brought: found before they
// reach a file the game executes, and shown, never obeyed, on a console.
// The same for the helper and the tools, on every system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A control byte is one below 0x20 but the tab, or 0x7F. A carriage return
// splits a console command in two for the game and an escape steers the
// player's terminal; a tab is only white space to both.
inline bool isControlByte(unsigned char byte)
{
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
}

// Where the first control byte of a text is that would go into a file,
// std::string_view::npos when there is none. A statement that finds one
// writes nothing.
std::size_t findControlByte(std::string_view text);

// How a report line names a control byte: its value and the form the
// console shows it in, as "0x1B (^[)".
std::string controlByteName(unsigned char byte);

// The text as a console may show it: every control byte (but the tab and
// the line feed, which ends a line) in caret notation, ^[ for ESC, ^M for
// CR, ^? for DEL, and each C1 control written in UTF-8 (U+0080 to U+009F)
// as the ESC sequence it stands for, ^[[ for U+009B. Caret notation is
// plain ASCII, so a Windows console in any code page, a terminal and a
// file behind a pipe all show the same few characters. Every other byte
// is kept as it is; a caret in the text is not doubled, the escape is
// there to be seen, not read back.
std::string showControls(std::string_view text);
