// set and cache: integer expressions over the variables, evaluated strictly
// from left to right. All arithmetic is done on unsigned 32-bit values, so
// overflow wraps around as two's complement does and is never undefined.
#include <cstdint>
#include <string>

#include "engine/statements.h"
#include "engine/syntax.h"
#include "platform/platform.h"
#include "text/controls.h"

namespace {

// The value comes back as its unsigned bit pattern, so a variable holding -1 enters the arithmetic
// as 4294967295.
uint32_t valueOf(const VariableTable& variables, const Reference& reference)
{
    int32_t n = static_cast<int32_t>(reference.number);
    int32_t value = isIndirect(reference.sigil) ? variables.indirect(n) : variables.value(n);
    return static_cast<uint32_t>(value);
}

uint32_t valueOf(const VariableTable& variables, const Operand& operand)
{
    return operand.isReference ? valueOf(variables, operand.reference) : operand.literal;
}

// Sums, differences and products come out right on the unsigned bits, but a quotient or remainder
// depends on the sign, hence the signed copies. No value means a zero divisor.
std::optional<uint32_t> apply(char op, uint32_t left, uint32_t right)
{
    int32_t a = static_cast<int32_t>(left);
    int32_t b = static_cast<int32_t>(right);
    switch (op) {
    case '+': return left + right;
    case '-': return left - right;
    case '*': return left * right;
    default: break;
    }
    if (b == 0)
        return std::nullopt;
    // The quotient 2147483648 does not fit in 32 bits and C++ leaves both operations undefined
    // here, so the quotient wraps back to INT32_MIN and the remainder is 0.
    if (a == INT32_MIN && b == -1)
        return op == '/' ? left : 0u;
    // Division truncates toward zero: -7 / 2 gives -3 and -7 % 2 gives -1.
    return static_cast<uint32_t>(op == '/' ? a / b : a % b);
}

}  // namespace

// Folds each operand into the running result with no precedence: 2+3*4 becomes 5, then 20.
std::optional<int32_t> evaluate(const VariableTable& variables, const char* argument)
{
    if (!ExpressionReader::isExpression(argument))
        return readLiteral(argument).value;
    ExpressionReader expression(argument);
    uint32_t result = valueOf(variables, expression.first());
    char op = '\0';
    Operand operand;
    while (expression.next(op, operand)) {
        std::optional<uint32_t> next = apply(op, result, valueOf(variables, operand));
        if (!next)
            return std::nullopt;
        result = *next;
    }
    return static_cast<int32_t>(result);
}

std::optional<int32_t> Set(Helper& helper, int32_t variable, const char* command, SetMode mode)
{
    const std::string word = mode == WRITEINFILE ? "Set" : "Cache";
    Console& console = helper.console;
    if (!VariableTable::inRange(variable)) {
        console.print(word + " operation returned failure, variable number must be within 0 and 100.\n");
        return std::nullopt;
    }
    // A name that read took from a script may hold a carriage return, which
    // would make the game run a second command the report line never showed.
    std::string_view name = helper.variables.name(variable);
    std::size_t control = mode == WRITEINFILE ? findControlByte(name) : std::string_view::npos;
    if (control != std::string_view::npos) {
        console.print(word + " operation returned failure, the name of #" + std::to_string(variable) +
                      " holds the control byte " + controlByteName(static_cast<unsigned char>(name[control])) + ".\n");
        return std::nullopt;
    }
    // cache opens the command file as set does, though it writes nothing
    // there: a command file that cannot be opened fails both alike.
    std::unique_ptr<platform::OpenFile> commands =
        helper.disk->openCommandFile(helper.commandFile, platform::WriteMode::Add).file;
    if (commands == nullptr) {
        console.print("Error opening writescript.\n" + word + " operation returned failure.\n");
        return std::nullopt;
    }
    std::optional<int32_t> value = evaluate(helper.variables, command);
    if (!value) {
        commands->close();
        console.print(word + " operation returned failure, division by zero.\n");
        return std::nullopt;
    }
    std::string assignment = std::string(helper.variables.name(variable)) + " " + std::to_string(*value);
    if (!writeAndClose(*commands, mode == WRITEINFILE ? assignment + "\r\n" : "")) {
        console.print("Error writing writescript.\n" + word + " operation returned failure.\n");
        return std::nullopt;
    }
    helper.variables.setValue(variable, *value);
    console.print(word + " operation successful:\t" + assignment + "\n");
    return value;
}
