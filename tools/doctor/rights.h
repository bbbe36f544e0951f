// Windows: the places a program without administrator rights gets.
#pragma once

#include "tools/doctor/report.h"

// Windows: a copy of the log in the VirtualStore, and whether a program
// without administrator rights can make C:\helper.log.
void reportWindowsPlaces(Report& report);
