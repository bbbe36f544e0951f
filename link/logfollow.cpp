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

bool LogFollower::takeNewFile(LineReader& reader, platform::FileWatch* watch)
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
