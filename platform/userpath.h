// The user's own PATH as Windows keeps it (the Path value under
// HKEY_CURRENT_USER\Environment), for the installer's helper, which adds
// the installed folder to it and takes it off again. Only Windows keeps
// such a setting for the programs started later, so this concern has one
// side alone: userpath_windows.cpp, compiled by the Windows build only.
// Text is wide, as the registry holds it, so a PATH comes back unchanged
// in every character whatever the code page.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The program's arguments, its own name first, split from the wide command
// line as Windows splits it: a folder's name arrives as it was given, in
// any language. Empty when the command line cannot be split.
std::vector<std::wstring> wideArguments();

// Whether a PATH entry and a folder are one name as Windows compares file
// names: the same characters, in any letter case.
bool sameFolderName(const std::wstring& entry, const std::wstring& folder);

// The user's PATH, open for reading and changing while the object lives.
class UserPath {
public:
    // Opens the setting, making the user's Environment key if it has none.
    UserPath();
    ~UserPath();
    UserPath(const UserPath&) = delete;
    UserPath& operator=(const UserPath&) = delete;

    // Whether the setting could be opened; read and write fail if not.
    bool isOpen() const;

    // The PATH's text, empty when the user has none. False when it cannot
    // be read, or holds something other than text.
    bool read(std::wstring& text);

    // Replaces the PATH with text, as the kind of value read found: one
    // whose %VARIABLES% the system expands, unless it was plain text. A PATH
    // the user had none of becomes the expanding kind, as Windows makes it.
    // An empty text removes the value. False when it cannot be changed.
    bool write(const std::wstring& text);

private:
    struct State;
    State* state;
};

// Tells the running programs (Explorer above all) that the environment
// changed, so that the programs they start from now on see the new PATH.
// A program that does not answer within five seconds is passed over.
void announceEnvironmentChange();

}  // namespace platform
