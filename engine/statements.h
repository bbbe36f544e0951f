// The statement handlers the dispatch calls. Each prints its own report
// lines; none returns anything to the dispatch.
#pragma once

#include <cstdint>
#include <optional>

#include "engine/helper.h"

enum SetMode { WRITEINFILE, CACHE };

// set and cache: evaluates command, stores it in the variable, reports it,
// and for WRITEINFILE appends "name value" to the command file. Prints its
// failure lines too. Returns the stored value, or nothing when it failed.
std::optional<int32_t> Set(Helper& helper, int32_t variable, const char* command, SetMode mode);

// The value of a set or cache argument; nothing on a division by zero.
std::optional<int32_t> evaluate(const VariableTable& variables, const char* argument);

// set and cache as statements: Set on the line's own fields.
void setStatement(Helper& helper);
void cacheStatement(Helper& helper);

void textOutputStatement(Helper& helper);
void openStatement(Helper& helper);
void readStatement(Helper& helper);

void ifStatement(Helper& helper);
void elseStatement(Helper& helper);
void endifStatement(Helper& helper);
void gotoStatement(Helper& helper);

// Indexes the label lines of the whole script and prints what it found;
// run once at start-up.
void scanLabels(Helper& helper);
// Indexes them again, as the script may have been edited since; prints the
// same lines only when a label line was added, removed, renamed or moved.
void rescanLabels(Helper& helper);

// Closes every file the run still holds; returns how many were closed.
int closeAllFiles(Helper& helper);
