#include "tools/check/lsp/tokens.h"

#include <cstring>
#include <vector>

#include "engine/syntax.h"
#include "text/scan.h"
#include "tools/check/lsp/offsets.h"
#include "tools/check/pieces.h"

namespace lsp {

namespace {

// The legend's order is the protocol's numbering: keep the names and the
// enumerations in step.
enum TokenType { KEYWORD, LABEL, VARIABLE, NUMBER, SLOT, PROPERTY, MODIFIER, STRING, OPERATOR, COMMENT };
const char* const TYPE_NAMES[] = {"keyword",    "label",    "variable", "number",   "enumMember",
                                  "property",   "modifier", "string",   "operator", "comment"};

enum TokenModifier { DECLARATION = 1, MODIFICATION = 2, INDIRECT = 4, CUT = 8 };
const char* const MODIFIER_NAMES[] = {"declaration", "modification", "indirect", "cut"};

// A token in a piece, in bytes from the piece's (stripped) start.
struct Token {
    std::size_t start;
    std::size_t end;
    int type;
    int modifiers;
};

// Finds the tokens of one piece as the helper's statements read it.
class PieceTokens {
public:
    explicit PieceTokens(const char* line) : line(line), at(line) {}

    std::vector<Token> read();

private:
    std::size_t column(const char* place) const { return static_cast<std::size_t>(place - line); }
    void add(const char* start, const char* end, int type, int modifiers = 0);
    void addReference(const Reference& reference, int type, int modifiers);

    void skipSpace();
    const char* takeWord();
    bool takeReference(int type, int modifiers);
    void ignoreRest();

    void label();
    void statement();
    void jump();
    void arithmetic();
    void binding();
    void opening();
    void condition();
    void literal(const char* argument, const char* end);
    void expression(const char* argument, const char* end);
    void output(const std::string& word);

    const char* line;
    const char* at;
    std::vector<Token> tokens;
};

bool endsText(char ch)
{
    return ch == '\0' || ch == '\n';
}

void PieceTokens::add(const char* start, const char* end, int type, int modifiers)
{
    while (end > start && endsText(end[-1]))
        --end;
    if (end > start)
        tokens.push_back({column(start), column(end), type, modifiers});
}

void PieceTokens::addReference(const Reference& reference, int type, int modifiers)
{
    const char* start = reference.text.data();
    add(start, start + reference.text.size(), type, modifiers | (isIndirect(reference.sigil) ? INDIRECT : 0));
}

void PieceTokens::skipSpace()
{
    while (isScanSpace(*at))
        ++at;
}

// A %s of the patterns: the run of characters up to the next blank.
const char* PieceTokens::takeWord()
{
    skipSpace();
    const char* start = at;
    while (*at != '\0' && !isScanSpace(*at))
        ++at;
    return start;
}

// The %c%d of "%s %c%d %s": any character, taken as # unless it is @, and
// the number after it, blanks allowed between.
bool PieceTokens::takeReference(int type, int modifiers)
{
    skipSpace();
    if (*at == '\0')
        return false;
    const char* start = at;
    char sigil = *at++;
    skipSpace();
    const char* digits = (*at == '+' || *at == '-') ? at + 1 : at;
    if (!isDecimalDigit(*digits))
        return false;
    at = digits;
    readDigits(at);
    add(start, at, type, modifiers | (isIndirect(sigil) ? INDIRECT : 0));
    return true;
}

// What follows the last field a statement reads is passed over.
void PieceTokens::ignoreRest()
{
    skipSpace();
    add(at, at + std::strlen(at), COMMENT);
    at += std::strlen(at);
}

std::vector<Token> PieceTokens::read()
{
    if (line[0] == ';')
        add(line, line + std::strlen(line), COMMENT);
    else if (line[0] == ':')
        label();
    else if (!isQuietLine(line))
        statement();
    return tokens;
}

// ": %s": the name is the first word after the colon; the label table
// keeps nothing else of the line.
void PieceTokens::label()
{
    ++at;
    const char* name = takeWord();
    add(name, at, LABEL, DECLARATION);
    ignoreRest();
}

void PieceTokens::statement()
{
    const char* start = takeWord();
    std::string word(start, at);
    Handler handler = handlerFor(word);
    if (handler != Handler::None && handler != Handler::TextOutput)
        add(start, at, KEYWORD);
    switch (handler) {
    case Handler::Else:
    case Handler::Endif: ignoreRest(); break;
    case Handler::Goto: jump(); break;
    case Handler::Set:
    case Handler::Cache: arithmetic(); break;
    case Handler::Read: binding(); break;
    case Handler::Open: opening(); break;
    case Handler::If: condition(); break;
    case Handler::TextOutput: output(word); break;
    case Handler::None: break;
    }
}

void PieceTokens::jump()
{
    const char* name = takeWord();
    add(name, at, LABEL);
    ignoreRest();
}

void PieceTokens::arithmetic()
{
    if (!takeReference(VARIABLE, MODIFICATION))
        return;
    const char* argument = takeWord();
    if (ExpressionReader::isExpression(argument))
        expression(argument, at);
    else
        literal(argument, at);
    ignoreRest();
}

// A literal's sign and digits; what follows them in the word is ignored.
void PieceTokens::literal(const char* argument, const char* end)
{
    const char* digits = (*argument == '+' || *argument == '-') ? argument + 1 : argument;
    const char* past = digits;
    readDigits(past);
    if (past > digits)
        add(argument, past, NUMBER);
    else
        past = argument;
    add(past, end, COMMENT);
}

// The reader is given the argument word alone, as the statement is, and
// what it passes over between operands is what the helper ignores.
void PieceTokens::expression(const char* argument, const char* end)
{
    std::string word(argument, end);
    auto place = [&](const char* inWord) { return argument + (inWord - word.c_str()); };
    // The reader's references point into the copy: each is moved back
    // onto the line.
    auto onLine = [&](const Reference& reference) {
        return Reference{reference.sigil, {place(reference.text.data()), reference.text.size()}};
    };
    ExpressionReader reader(word.c_str());
    Reference first = onLine(reader.first());
    addReference(first, VARIABLE, 0);
    const char* done = first.text.data() + first.text.size();
    char op = '\0';
    Operand operand;
    while (reader.next(op, operand)) {
        const char* opAt = std::strchr(done, op);
        add(done, opAt, COMMENT);
        add(opAt, opAt + 1, OPERATOR);
        done = opAt + 1;
        if (operand.isReference) {
            Reference reference = onLine(operand.reference);
            addReference(reference, VARIABLE, 0);
            done = reference.text.data() + reference.text.size();
        } else {
            const char* past = done + (*done == '-' && (op == '*' || op == '/' || op == '%') ? 1 : 0);
            readDigits(past);
            add(done, past, NUMBER);
            done = past;
        }
    }
    add(done, end, COMMENT);
}

void PieceTokens::binding()
{
    if (!takeReference(VARIABLE, DECLARATION))
        return;
    const char* name = takeWord();
    add(name, at, PROPERTY);
    ignoreRest();
}

void PieceTokens::opening()
{
    if (!takeReference(SLOT, 0))
        return;
    const char* argument = takeWord();
    if (isOpenMode(std::string(argument, at))) {
        add(argument, argument + 2, MODIFIER);
        add(argument + 2, at, STRING);
    }
    ignoreRest();
}

// "if %c%d %c %s": the left reference, the comparison and the right side,
// a reference or a literal.
void PieceTokens::condition()
{
    if (!takeReference(VARIABLE, 0))
        return;
    skipSpace();
    if (*at == '\0')
        return;
    add(at, at + 1, OPERATOR);
    ++at;
    const char* argument = takeWord();
    if (isSigil(*argument)) {
        std::string word(argument, at);
        const char* inWord = word.c_str();
        Reference reference = ::takeReference(inWord);
        std::size_t length = reference.text.size();
        addReference({reference.sigil, {argument, length}}, VARIABLE, 0);
        add(argument + length, at, COMMENT);
    } else {
        literal(argument, at);
    }
    ignoreRest();
}

// The command word names a slot by its first digit, or is write or send;
// the text is what outputText finds, a leading digit and the character
// after it telling where it goes.
void PieceTokens::output(const std::string& word)
{
    const char* start = at - word.size();
    if (slotOfWord(word) != 0) {
        add(start, start + 1, SLOT);
        add(start + 1, at, COMMENT);
    } else {
        add(start, at, KEYWORD);
    }
    OutputText text = outputText(line);
    if (text.outputMode != 0)
        add(text.text - 2, text.text, MODIFIER);
    const char* item = text.text;
    const char* run = item;
    TextItem found;
    while (nextTextItem(item, found)) {
        if (!found.isReference)
            continue;
        const char* reference = found.reference.text.data();
        add(run, reference, STRING);
        addReference(found.reference, VARIABLE, 0);
        run = item;
    }
    add(run, item, STRING);
}

// The protocol's encoding: each token's line and start relative to the one
// before, its length, its type and its modifiers as bits.
class Encoder {
public:
    Encoder(const Document& document, Encoding encoding) : document(document), encoding(encoding) {}

    void add(std::size_t start, std::size_t end, int type, int modifiers);
    json data() { return std::move(numbers); }

private:
    const Document& document;
    Encoding encoding;
    json numbers = json::array();
    Position last;
};

// A token that runs over the end of an editor's line (the helper reads on
// past a lone carriage return) goes out in a part for each line.
void Encoder::add(std::size_t start, std::size_t end, int type, int modifiers)
{
    while (start < end) {
        Position from = positionOfOffset(document, start, encoding);
        std::size_t lineEnd = document.offsetOf({from.line, 0}, Encoding::Utf8) + document.line(from.line).size();
        std::size_t stop = std::min(end, lineEnd);
        Position to = positionOfOffset(document, stop, encoding);
        if (to.line == from.line && to.character > from.character) {
            int deltaLine = from.line - last.line;
            int deltaStart = deltaLine == 0 ? from.character - last.character : from.character;
            numbers.insert(numbers.end(), {deltaLine, deltaStart, to.character - from.character, type, modifiers});
            last = from;
        }
        if (stop == end || from.line + 1 >= document.lineCount())
            break;
        start = document.offsetOf({from.line + 1, 0}, Encoding::Utf8);
    }
}

std::size_t leadingBlanks(const std::string& text, std::size_t from)
{
    std::size_t end = from;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
        ++end;
    return end - from;
}

// Pieces after a line's first are read as statements of their own; their
// tokens are marked cut, and one that is no statement is shown as the text
// it is.
// Where the piece's stripped text starts in the document's text.
std::size_t pieceBase(const std::string& text, const PieceCursor& piece)
{
    std::size_t base = static_cast<std::size_t>(piece.offset());
    return base + leadingBlanks(text, base);
}

void addPiece(Encoder& encoder, const std::string& text, const PieceCursor& piece)
{
    std::size_t base = pieceBase(text, piece);
    bool cut = piece.piece() > 1;
    std::vector<Token> tokens = PieceTokens(piece.line()).read();
    if (cut && tokens.empty()) {
        std::size_t length = std::strcspn(piece.line(), "\n");
        tokens.push_back({0, length, STRING, 0});
    }
    for (const Token& token : tokens)
        encoder.add(base + token.start, base + token.end, token.type, token.modifiers | (cut ? CUT : 0));
}

}  // namespace

json tokenLegend()
{
    return {{"tokenTypes", TYPE_NAMES}, {"tokenModifiers", MODIFIER_NAMES}};
}

json semanticTokens(const Script& script, Encoding encoding)
{
    const std::string& text = script.document.text();
    Encoder encoder(script.document, encoding);
    PieceCursor pieces{std::string_view(text)};
    while (pieces.next())
        addPiece(encoder, text, pieces);
    return {{"data", encoder.data()}};
}

std::vector<VariableToken> variableTokens(const Script& script)
{
    const std::string& text = script.document.text();
    std::vector<VariableToken> found;
    PieceCursor pieces{std::string_view(text)};
    while (pieces.next()) {
        std::size_t base = pieceBase(text, pieces);
        for (const Token& token : PieceTokens(pieces.line()).read()) {
            if (token.type != VARIABLE)
                continue;
            found.push_back({base + token.start, base + token.end, pieces.number(),
                             (token.modifiers & MODIFICATION) != 0, (token.modifiers & DECLARATION) != 0,
                             (token.modifiers & INDIRECT) != 0, pieces.piece() > 1});
        }
    }
    return found;
}

}  // namespace lsp
