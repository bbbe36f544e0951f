#include "link/consolelog.h"

#include "text/scan.h"

bool matchesListing(const char* line, consolevariable& variable)
{
    if (variable.logappear.length() == 0)
        return false;
    return scanPattern(line, variable.logappear.c_str(), {variable.value}, variable.namelength) == 1;
}

namespace {

// The longest the helper sleeps without a notification: some file systems
// (network shares, some FUSE mounts) send none at all.
constexpr int FALLBACKMS = 100;

// A pattern that begins with the name matches no piece that begins with
// another character, so the reader may pass over those without a look.
LineReader::Piece nextCandidate(LineReader& reader, const consolevariable& variable,
                                char (&line)[LINEBUFFER], long long& start)
{
    if (variable.namelength > 0 && variable.logappear.length() > 0)
        return reader.nextBeginningWith({variable.logappear.c_str(), variable.namelength}, line, start);
    return reader.next(line, start);
}

}  // namespace

void ConsoleLog::follow(std::string logPath, Console& notices)
{
    path = watchedPath = std::move(logPath);
    lookUp = [this] { return path; };
    names = std::make_unique<platform::NameWatch>(path);
    console = &notices;
}

void ConsoleLog::followConsoleLog(const platform::LogLocation& where, Console& notices)
{
    path = watchedPath = where.path;
    lookUp = [this] { return path = platform::lookUpConsoleLog().path; };
    names = std::make_unique<platform::NameWatch>(where.watched);
    console = &notices;
}

// Returns whether the log is another file now, to be read from its start.
bool ConsoleLog::takeNewFile()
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

// A line without its line feed may still be half written, so it is read
// again, whole, once the game has added to the log. A log now shorter than
// what has been read was rewritten, and is scanned again from its start, as
// is a log made anew.
long long ConsoleLog::waitForMore(long long pieceStart, long long readTo)
{
    waitedThisRefresh = true;
    if (watch != nullptr)
        watch->wait(FALLBACKMS);
    if (afterWait)
        afterWait();
    if (takeNewFile() || reader.file() == nullptr)
        return 0;
    long long size = platform::fileSize(reader.file());
    return (size >= 0 && size < readTo) ? 0 : pieceStart;
}

bool ConsoleLog::scan(consolevariable& variable, bool waiting)
{
    char line[LINEBUFFER];
    reader.seek(0);
    for (;;) {
        long long start = 0;
        LineReader::Piece piece = nextCandidate(reader, variable, line, start);
        if (piece == LineReader::Piece::Line) {
            if (matchesListing(line, variable)) {
                matchStart = start;
                return true;
            }
            continue;
        }
        if (!waiting)
            return false;
        reader.seek(waitForMore(start, reader.tell()));
    }
}

void ConsoleLog::beginRefresh()
{
    waitedThisRefresh = false;
    if (watch != nullptr)
        watch->markSeen();
    takeNewFile();
}

// A refresh that had to wait has seen the log change under it, and the next
// one may read it differently: that cycle does not sleep.
void ConsoleLog::waitForChange(const platform::Keyboard* keyboard)
{
    if (watch != nullptr && !waitedThisRefresh)
        watch->wait(FALLBACKMS, keyboard);
}

// A log made anew while the refresh waited is read again from #0 on, so
// that all seven values come from the same file.
void refresh(VariableTable& variables, ConsoleLog& log)
{
    log.beginRefresh();
    unsigned opened;
    do {
        opened = log.reopenings();
        log.scan(variables.continueval, true);
        for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
            variables.setValue(n, 0);
        for (int n = 1; n <= VARIABLES; ++n)
            log.scan(*variables.variable(n), true);
    } while (log.reopenings() != opened);
}
