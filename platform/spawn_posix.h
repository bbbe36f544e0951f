// What the POSIX side's two starters of programs share (launch_posix.cpp
// the game, process_posix.cpp a tool's child): the texts posix_spawn takes
// and how waitpid's status tells a child's end.
#pragma once

#include <string>
#include <sys/wait.h>
#include <vector>

namespace platform {

// The null-ended array of pointers into texts, as posix_spawn takes its
// arguments and environment; valid while texts is unchanged.
inline std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> result;
    for (std::string& text : texts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

// A child's end from waitpid's status, as {killed by a signal, the signal
// or the exit status}: GameEnd and ChildEnd alike.
template <class End>
End endOf(int status)
{
    if (WIFSIGNALED(status))
        return {true, WTERMSIG(status)};
    return {false, WEXITSTATUS(status)};
}

}  // namespace platform
