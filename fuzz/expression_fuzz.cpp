// Arbitrary text as the argument of set and cache, and as a statement line
// for the general split and the if pattern.
#include <cstdint>
#include <string>

#include "engine/helper.h"
#include "engine/reader.h"
#include "engine/statements.h"
#include "fuzz/workspace.h"
#include "link/variables.h"
#include "text/scan.h"

namespace {

// Values at the edges of 32 bits, and ones that name variables outside the
// table when an @ follows them.
VariableTable edgeValues()
{
    VariableTable variables;
    variables.initialiseNames();
    const int32_t values[] = {0, INT32_MIN, -1, INT32_MAX, 0, 101, -7, 2, 100, 1000000};
    for (int n = 0; n < 10; ++n)
        variables.setValue(n, values[n]);
    return variables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const VariableTable variables = edgeValues();
    const std::string text = fuzzing::bytesOf(data, size);

    evaluate(variables, text.c_str());

    StatementFields fields;
    parseStatement(fields, text.c_str());
    char op = '\0';
    scanPattern(text.c_str(), "if %c%d %c %s", {fields.sigil, fields.number, op, fields.argument});
    return 0;
}
