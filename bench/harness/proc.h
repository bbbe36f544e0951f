// What Linux tells of a running process through /proc (proc_posix.cpp):
// its state, how often it has run, its CPU time, memory and open files.
#pragma once

namespace harness {

// The scheduler's letter for the process: 'S' while it sleeps. Fails when
// it cannot be read.
char processState(int pid);

// How often the process's main thread has been put on a CPU: it grows with
// every wake-up. Fails when it cannot be read.
long long schedulerRuns(int pid);

// Seconds on a CPU of all the process's threads, from the scheduler's own
// count (a Windows program under Wine has several). Fails when it cannot
// be read.
double cpuSeconds(int pid);

// The resident set in KB; -1 when it cannot be read.
long residentKb(int pid);

// How many descriptors the process holds open; -1 when it cannot be told.
long openDescriptors(int pid);

}  // namespace harness
