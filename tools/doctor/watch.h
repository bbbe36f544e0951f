// --watch: how the console log changes over some seconds.
#pragma once

#include <string>

#include "tools/doctor/report.h"

// Watches the log at path for that many seconds: does it change, and is it
// rewritten or only appended to?
void watchLog(Report& report, const std::string& path, int seconds);
