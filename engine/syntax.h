// How a statement line reads: its command word, its operands and its text.
// The statements run what these functions find, and vostrel-check judges
// it, so that both read a line the same way; a change to the language is
// made here once.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The pattern every statement line is split into its fields with: the
// command word, the sigil and number, the argument.
constexpr const char* STATEMENT_PATTERN = "%s %c%d %s\n";
// The patterns the control statements scan their own lines with.
constexpr const char* IF_PATTERN = "if %c%d %c %s";
constexpr const char* GOTO_PATTERN = "goto %s";
constexpr const char* LABEL_PATTERN = ": %s";

// The kind of statement a command word goes to: how its line reads, which
// the checker judges and the language server colours, and what of it
// reaches the game. Words whose lines read alike share a kind, as write,
// send and the slot writes share TextOutput; the run function of each
// word's row is what tells them apart when they run. None is what makes
// "Main Parse Error." unless the line is quiet.
enum class Handler { Else, Goto, Endif, Set, Cache, Read, TextOutput, Open, If, None };

struct Helper;

// One statement of the language: the word a line starts with, the handler
// the dispatch runs for it, how the guide writes it, and the guide's one
// line of help for it, with code in backticks. Every part of the system
// that knows the statements takes them from this one table: the dispatch,
// the checker, the language server's help, completion and signature help,
// and vostrel-check --words, which the editors' tests read.
struct StatementWord {
    const char* word;  // empty for the slot writes, whose word starts with a digit
    Handler handler;
    void (*run)(Helper& helper);
    const char* usage;  // "set #N VALUE"; a second form after " | "
    const char* help;
};

// Every statement, in the order of the guide's list "Every statement in one
// line".
std::span<const StatementWord> statementWords();

// The statement a command word goes to; nullptr for none.
const StatementWord* statementFor(const std::string& word);
Handler handlerFor(const std::string& word);

// Comments, label lines and empty lines: no handler, and no parse error.
bool isQuietLine(const char* line);

// The slot a slot write's command word names, 1 to 9; 0 for any other word.
int slotOfWord(const std::string& word);

// #N names variable N itself and @N the variable that #N holds. Everywhere
// a sigil is scanned with %c, any other character is taken as #.
inline bool isIndirect(char sigil)
{
    return sigil == '@';
}

// A variable reference as it stands in an expression or a text: the sigil
// and the run of digits after it, no digits meaning variable 0.
struct Reference {
    char sigil = '#';
    std::string_view text;  // the sigil and its digits, as written
    uint32_t number = 0;    // the digits as the helper reads them: beyond 32 bits they wrap
    bool wrapped = false;   // the digits stand for more than 32 bits hold
};

inline bool isSigil(char ch)
{
    return ch == '#' || ch == '@';
}

// The reference at `at`, which is on its sigil; moves `at` past it.
Reference takeReference(const char*& at);

// A literal as if and the plain form of set read it: an optional sign,
// then digits up to the first other character.
struct Literal {
    int32_t value = 0;
    bool hasDigits = false;
    bool hasRest = false;  // characters follow the digits
};
Literal readLiteral(const char* at);

// A set or cache argument that starts with a reference is an expression,
// read strictly from left to right: the reference, then an operator and an
// operand, again and again. Any other character where an operator belongs
// is passed over, so in #1x#200 the #200 is no operand.
struct Operand {
    bool isReference = false;
    Reference reference;
    uint32_t literal = 0;  // a literal's value, wrapped as all arithmetic is
};

class ExpressionReader {
public:
    // False when the argument does not start with a reference: it is then
    // one literal, as readLiteral reads it.
    static bool isExpression(const char* argument) { return isSigil(*argument); }

    // argument is an expression; first() is its leading reference.
    explicit ExpressionReader(const char* argument);
    const Reference& first() const { return leading; }
    // The next operator and its operand; false at the end of the argument.
    bool next(char& op, Operand& operand);

private:
    const char* at;
    Reference leading;
};

// The text a write, send or slot write puts out: after the first blank of
// the line, less a leading digit, the character after which tells where the
// text goes (outputMode; 0 when there is no such digit).
struct OutputText {
    const char* text = "";
    int32_t outputMode = 0;
};
// The outputMode of a digit and a tab, and of every send: the text is only
// shown, and nothing reaches the file.
constexpr int32_t CONSOLE_ONLY = 9;
OutputText outputText(const char* line);

// One item of an output text: a reference, or a character as it stands.
struct TextItem {
    bool isReference = false;
    char character = '\0';
    Reference reference;
};
// The item at `at`, moving past it; false at the text's end, which is the
// end of the line or its line feed.
bool nextTextItem(const char*& at, TextItem& item);

// An open argument: the mode a: (add to the file) or w: (empty it first),
// then the file's path.
bool isOpenMode(const std::string& argument);
inline bool opensToAdd(const std::string& argument)
{
    return argument[0] == 'a';
}
inline std::string openPath(const std::string& argument)
{
    return argument.substr(2);
}
