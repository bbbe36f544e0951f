#include "link/consolelog.h"

#include "text/scan.h"

namespace {

bool matches(const char* line, consolevariable& variable)
{
    if (variable.logappear.length() == 0)
        return false;
    return scanPattern(line, variable.logappear.c_str(), {variable.value}, variable.namelength) == 1;
}

}  // namespace

// A line without its line feed may still be half written, so it is read
// again once the game has added to the log. A log rewritten shorter than
// where we stand is scanned again from its start.
long long ConsoleLog::waitForMore(long long resumeAt)
{
    if (watch != nullptr)
        watch->wait(1);
    long long size = platform::fileSize(reader.file());
    return (size >= 0 && size < resumeAt) ? 0 : resumeAt;
}

bool ConsoleLog::scan(consolevariable& variable, bool waiting)
{
    char line[LINEBUFFER];
    reader.seek(0);
    for (;;) {
        long long start = reader.tell();
        LineReader::Piece piece = reader.next(line);
        if (piece == LineReader::Piece::Line) {
            if (matches(line, variable))
                return true;
            continue;
        }
        if (!waiting)
            return false;
        reader.seek(waitForMore(start));
    }
}

void refresh(VariableTable& variables, ConsoleLog& log)
{
    log.scan(variables.continueval, true);
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 0);
    for (int n = 1; n <= VARIABLES; ++n)
        log.scan(*variables.variable(n), true);
}
