// Telling whether a path may have come to name another file, so that a
// look-up that costs is made only then. namewatch_windows.cpp watches the
// folders; namewatch_posix.cpp, which the browser's build takes too, always
// says to look.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Tells whether a path may have come to name another file since the last
// question: whether a name in its directory was made, removed or changed.
// Looking up the file a path names costs an open on Windows, a tenth of a
// millisecond and more under Wine, which every pass would pay; a directory
// notification answers for nothing. The first answer is yes, and so is every
// one where this cannot be told (POSIX, where a look at the path costs next
// to nothing, and directories that send no notifications). A change made
// after an answer is told by the next one.
class NameWatch {
public:
    explicit NameWatch(const std::string& path);
    // The names in the folders of all these paths: yes when any may have
    // changed.
    explicit NameWatch(const std::vector<std::string>& paths);
    ~NameWatch();
    NameWatch(const NameWatch&) = delete;
    NameWatch& operator=(const NameWatch&) = delete;

    bool mayHaveChanged();
    // Makes the next answer yes, whatever changes meanwhile.
    void lookAgain();

private:
    struct State;
    State* state;
};

}  // namespace platform
