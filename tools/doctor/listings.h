// The console log's listing lines, as the refresh reads them.
#pragma once

#include <cstdio>

#include "tools/doctor/report.h"

// What the refresh reads for #0 to #6, and the lines that look like listing
// lines but are none.
void checkListings(Report& report, std::FILE* log);
