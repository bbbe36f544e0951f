// What the console log's lookup does alike on both sides: VOSTREL_LOG
// first, and which of a C: drive's names Wine opens for C:\helper.log.
// logplace_posix.cpp and logplace_windows.cpp hold the platform's place.
#include "platform/logplace.h"

#include "text/ascii.h"

namespace platform {

LogLocation lookUpConsoleLog()
{
    return lookUpConsoleLog(environmentText(LOGVARIABLE));
}

LogLocation lookUpConsoleLog(const std::string& named)
{
    if (named.empty())
        return lookUpDefaultLog();
    LogLocation where;
    where.rule = LogLocation::Rule::Variable;
    where.path = named;
    where.watched = {named};
    return where;
}

bool isLogNameInAnyCase(std::string_view name)
{
    return sameIgnoringAsciiCase(name, LOGNAME);
}

int chooseLogEntry(const std::vector<DriveEntry>& entries, LogLocation::Name& why)
{
    int chosen = -1;
    int candidates = 0;
    for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        const DriveEntry& entry = entries[k];
        if (entry.name == LOGNAME) {
            why = LogLocation::Name::Exact;
            return k;
        }
        if (!isLogNameInAnyCase(entry.name))
            continue;
        ++candidates;
        // The tie rule makes the result independent of listing order: with HELPER.LOG and
        // Helper.log both written at 5, HELPER.LOG wins, as 'E' sorts before 'e'.
        if (chosen < 0 || entry.written > entries[chosen].written ||
            (entry.written == entries[chosen].written && entry.name < entries[chosen].name))
            chosen = k;
    }
    why = candidates > 1 ? LogLocation::Name::WrittenLast : LogLocation::Name::OtherCase;
    if (chosen < 0)
        why = LogLocation::Name::Exact;
    return chosen;
}

}  // namespace platform
