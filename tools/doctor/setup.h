// The script the helper runs and the command file it writes.
#pragma once

#include <string>

#include "tools/doctor/report.h"

// The script the helper would run: that it opens, its labels, and what the
// checker finds in it.
void checkHelperScript(Report& report, const std::string& path);
// Whether the helper can write the command file in the working directory.
void checkCommandFile(Report& report, const std::string& name);
