// Which paths a script may name for a file to write: the rule that keeps a
// stranger's script inside the helper's folder, read from the path's text
// alone, the same on every system so that a script behaves alike on all.
// The helper applies it before it opens anything (and then checks the
// opened file itself, after links); vostrel-check warns with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Why the path is refused, as the end of a report line ("a .. step may
// leave the helper's folder"), or nothing when the text may name a file
// of the folder or of its subfolders. Both / and \ separate steps, as on
// Windows. Refused:
// - an absolute path: one that begins with / or \ (\\host\share, \\?\,
//   \\.\ among them);
// - a : anywhere: a drive (C:), an NTFS stream (x.txt:hidden), a device;
// - a .. step;
// - a device name Windows reserves, in any letter case and with any
//   extension: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, COM and
//   LPT with a superscript digit (in UTF-8, or the single byte of the
//   ANSI code page), CONIN$, CONOUT$;
// - a step that ends in a dot or a blank, which Windows drops from the
//   name it opens (. itself is allowed);
// - a control byte, or one of < > " | ? *, which no Windows file name
//   holds.
// An empty path is not judged here: it names no file and opens nothing.
std::optional<std::string> pathRefusal(std::string_view path);

}  // namespace platform
