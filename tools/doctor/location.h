// Where the helper looks for the console log, and what is there.
#pragma once

#include <cstdio>

#include "platform/platform.h"
#include "tools/doctor/report.h"

// Where the helper looks for the console log, and why.
void explainLocation(Report& report, const platform::LogLocation& where);
// Opens the log as the helper does, after saying what is at its path; when
// nothing is there, names the other Wine prefixes that hold one. Returns
// nullptr when the helper could not open it either.
std::FILE* openLog(Report& report, const platform::LogLocation& where);
