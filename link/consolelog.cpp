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
    start = reader.tell();
    return reader.next(line);
}

}  // namespace

// A line without its line feed may still be half written, so it is read
// again, whole, once the game has added to the log. A log now shorter than
// what has been read was rewritten, and is scanned again from its start.
long long ConsoleLog::waitForMore(long long pieceStart, long long readTo)
{
    waitedThisRefresh = true;
    if (watch != nullptr)
        watch->wait(FALLBACKMS);
    if (afterWait)
        afterWait();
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
}

// A refresh that had to wait has seen the log change under it, and the next
// one may read it differently: that cycle does not sleep.
void ConsoleLog::waitForChange(const platform::Keyboard* keyboard)
{
    if (watch != nullptr && !waitedThisRefresh)
        watch->wait(FALLBACKMS, keyboard);
}

void refresh(VariableTable& variables, ConsoleLog& log)
{
    log.beginRefresh();
    log.scan(variables.continueval, true);
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 0);
    for (int n = 1; n <= VARIABLES; ++n)
        log.scan(*variables.variable(n), true);
}
