// The other Wine prefixes a game may be writing its console log in.
#pragma once

#include "platform/platform.h"
#include "tools/doctor/report.h"

// Names the other Wine prefixes that hold a console log.
void reportOtherPrefixes(Report& report, const platform::LogLocation& where);
