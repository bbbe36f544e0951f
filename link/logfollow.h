// Following the console log by its path: when the game makes its log anew
// (deletes and creates it, renames a new one over it, or makes it under
// another name or in another of its places), the new file is read instead.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "link/linereader.h"
#include "platform/platform.h"
#include "text/console.h"

class LogFollower {
public:
    // From here on the log is the file at this path.
    void follow(std::string logPath, Console& notices);
    // The log wherever the platform's lookup finds it, found at first where
    // `where` says. It is looked up again whenever a name may have changed
    // in a folder the lookup depends on.
    void followConsoleLog(const platform::LogLocation& where, Console& notices);

    // Whether the path names another file than the reader holds: then that
    // one is opened in its place (and the watch moved to it when its path
    // is another), the console says so, and true is returned. A reader that
    // holds none yet is given the file once there is one. While the path
    // names no file the open one is read on. Without follow() nothing
    // changes.
    bool reopenIfReplaced(LineReader& reader, platform::FileWatch* watch);
    // How many times the log has been opened anew.
    unsigned reopenings() const { return reopened; }

private:
    bool stillWritten(std::FILE* held);

    std::function<std::string()> lookUp;  // none: not followed
    std::string path;                     // what the lookup gave last
    std::string watchedPath;              // where the watch looks
    std::unique_ptr<platform::NameWatch> names;
    Console* console = nullptr;
    unsigned reopened = 0;
    // The held log as the last call found it.
    platform::HeldFileStamp heldStamp;
    bool heldStampKnown = false;
};
