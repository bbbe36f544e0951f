#include "link/consolelog.h"

// The pause at the end of the log, then a log made anew, which the scan
// reads from its start.
bool ConsoleLog::afterPause()
{
    pacing.awaitMore();
    if (afterWait)
        afterWait();
    return follower.reopenIfReplaced(lines.lines(), watch);
}

bool ConsoleLog::beginRefresh()
{
    bool reopened = follower.reopenIfReplaced(lines.lines(), watch);
    return pacing.mustRead(lines.file(), reopened);
}

namespace {

void clearFurtherVariables(VariableTable& variables)
{
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 0);
}

}  // namespace

// The log is read once for all of #0 to #6. Where it lacks one, the refresh
// waits for that one as its own scan would, and then reads the log once
// more for those after it: each value is the one the scans one after
// another would give. #7 to #100 are cleared once #0 is found. A log made
// anew while the refresh waited is read again from #0 on, so that all
// seven values come from the same file.
void refresh(VariableTable& variables, ConsoleLog& log)
{
    if (!log.beginRefresh())
        return;
    consolevariable* fixed[FIXEDVARIABLES];
    for (int n = 0; n < FIXEDVARIABLES; ++n)
        fixed[n] = variables.variable(n);
    unsigned opened;
    do {
        opened = log.reopenings();
        bool cleared = false;
        auto clearOnceTriggerFound = [&](int found) {
            if (found > 0 && !cleared)
                clearFurtherVariables(variables);
            cleared = cleared || found > 0;
        };
        for (int next = 0; next < FIXEDVARIABLES;) {
            next += log.scanEach(fixed + next, FIXEDVARIABLES - next);
            clearOnceTriggerFound(next);
            if (next < FIXEDVARIABLES) {
                log.waitForListing(*fixed[next++]);
                clearOnceTriggerFound(next);
            }
        }
    } while (log.reopenings() != opened);
}
