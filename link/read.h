// The read statement: binds one of #7 to #100 to a further console variable.
#pragma once

#include <cstdint>

#include "link/consolelog.h"
#include "link/variables.h"
#include "text/console.h"

// Whether read may bind variable n: #7 to #100, past the fixed axis
// bindings.
inline bool readCanBind(int64_t n)
{
    return n > VARIABLES && n <= MAXUSERVARIABLES;
}

// Gives variable n the name, builds its listing pattern and fetches its
// value from the log without waiting. Prints one report line. Returns
// whether n was a variable that read may bind.
bool Read(VariableTable& variables, ConsoleLog& log, Console& console, int32_t n, const char* name);
