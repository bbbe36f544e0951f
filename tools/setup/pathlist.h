#pragma once
// A PATH value as a list of folders between semicolons, changed by one
// entry at a time: everything else in it, empty entries, quotes and
// %VARIABLES% included, stays exactly as it was, however long it is.
#include <functional>
#include <string>

namespace vostrel {

// Whether an entry of the list names the folder (the system's comparison:
// on Windows in any letter case).
using SameFolder = std::function<bool(const std::wstring& entry, const std::wstring& folder)>;

// An entry with its surrounding quotes and trailing backslashes taken off,
// for comparing it with a folder.
std::wstring bareEntry(const std::wstring& entry);

// The list with the folder added at its end, or the list itself when an
// entry already names the folder.
std::wstring withFolder(const std::wstring& list, const std::wstring& folder, const SameFolder& same);

// The list without the entries that name the folder, and without the
// semicolon that set each apart.
std::wstring withoutFolder(const std::wstring& list, const std::wstring& folder, const SameFolder& same);

}  // namespace vostrel
