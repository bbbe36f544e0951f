#include "link/logfollow.h"

void LogFollower::follow(std::string logPath, Console& notices)
{
    path = watchedPath = std::move(logPath);
    lookUp = [this] { return path; };
    names = std::make_unique<platform::NameWatch>(path);
    console = &notices;
}

void LogFollower::followConsoleLog(const platform::LogLocation& where, Console& notices)
{
    path = watchedPath = where.path;
    lookUp = [this] { return path = platform::lookUpConsoleLog().path; };
    names = std::make_unique<platform::NameWatch>(where.watched);
    console = &notices;
}

bool LogFollower::reopenIfReplaced(LineReader& reader, platform::FileWatch* watch)
{
    if (!lookUp)
        return false;
    std::FILE* held = reader.file();
    // Held open by the helper, a log the game has deleted would keep the
    // game from making it again.
    if (held != nullptr && platform::deletePending(held)) {
        std::fclose(held);
        reader.replaceFile(nullptr);
    }
    if (held != nullptr && reader.file() != nullptr && stillWritten(held))
        return false;
    if (!followPath(reader, lookUp, *names))
        return false;
    // Under another name now, or in the log's other place.
    if (watch != nullptr && path != watchedPath)
        watch->watchInstead(path);
    watchedPath = path;
    ++reopened;
    console->print("Console log reopened.\n");
    return true;
}

// The game writes its log by its path: while the file held changes, it is
// the one at the path, and the names are not asked after. That saves the
// question in every refresh beside a game that writes its log every frame,
// a call to the system on Windows. Once the held file stops changing, a
// log made anew is taken at the next call: the names tell of it then.
bool LogFollower::stillWritten(std::FILE* held)
{
    platform::HeldFileStamp now;
    bool known = platform::stampHeld(held, now);
    bool changed = known && heldStampKnown && !(now == heldStamp);
    heldStamp = now;
    heldStampKnown = known;
    return changed;
}
