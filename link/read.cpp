/*
 * Gives a numbered variable a new name and listing pattern, then scans the log once without
 * waiting; the binding stays even when nothing is found.
 */
#include "link/read.h"

#include <cstring>
#include <string>

bool Read(VariableTable& variables, ConsoleLog& log, Console& console, int32_t n, const char* name)
{
    if (!readCanBind(n)) {
        console.print("Read operation returned failure, variable number must be within 6 and 100.\n");
        return false;
    }
    variables.setName(n, name);
    // The check above keeps n within 7 to 100, so variable() cannot return null here.
    consolevariable& target = *variables.variable(n);
    target.logappear = listingPattern(name);
    target.namelength = std::strlen(name);
    log.scan(target, false);

    if (target.value == 0) {
        console.print("Read operation returned failure, no console variable found.\n");
        return true;
    }
    console.print("Read operation successful:\t#" + std::to_string(n) + " as " + name + " (" +
                  std::to_string(target.value) + ")\n");
    return true;
}
