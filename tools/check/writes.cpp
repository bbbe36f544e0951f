// Each line goes through the helper's own statement parse and dispatch
// decision, as the checks do; the names a read binds are gathered first,
// so that a write before its read line shows the name all the same.
#include "tools/check/writes.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

#include "engine/helper.h"
#include "engine/reader.h"
#include "engine/syntax.h"
#include "link/read.h"
#include "link/variables.h"
#include "platform/pathrule.h"
#include "text/ascii.h"
#include "tools/check/pieces.h"

namespace {

// Appended rather than added: GCC 12 warns falsely of an overlap (-Wrestrict)
// on "[" + a temporary string at -O2.
std::string bracketed(const std::string& text)
{
    std::string shown = "[";
    shown += text;
    shown += ']';
    return shown;
}

// A command shows this many words, and the list of its lines this many.
constexpr std::size_t SHOWNWORDS = 3;
constexpr std::size_t SHOWNLINES = 8;

// A line that writes, kept until every read line is known.
struct Writer {
    int line = 0;
    bool isSet = false;
    char sigil = '#';
    int64_t number = 0;  // the set's target
    std::string text;    // the write's text, up to its line feed
    int slot = 0;        // a slot write's slot: it writes commands when the slot may hold the command file
};

struct Gathered {
    std::vector<WrittenFile> files;
    std::vector<Writer> writers;
    std::map<int64_t, std::vector<std::string>> bound;  // the names each read line gives #N
    std::set<int64_t> commandSlots;                     // the slots an open line gives the command file
};

// writescript.cfg, ./WRITESCRIPT.CFG: a slot of it puts its text where the
// game runs it, as a write does (on Windows in any letter case).
bool namesCommandFile(std::string_view path)
{
    std::size_t begin = 0;
    std::string_view named;
    while (begin <= path.size()) {
        std::size_t end = std::min(path.find_first_of("/\\", begin), path.size());
        std::string_view step = path.substr(begin, end - begin);
        if (!step.empty() && step != ".") {
            if (!named.empty())
                return false;
            named = step;
        }
        begin = end + 1;
    }
    return sameIgnoringAsciiCase(named, COMMANDFILE);
}

void gatherOpen(const StatementFields& fields, int supplied, int line, Gathered& gathered)
{
    if (supplied < 4 || !isOpenMode(fields.argument) || openPath(fields.argument).empty())
        return;
    std::string path = openPath(fields.argument);
    if (namesCommandFile(path))
        gathered.commandSlots.insert(fields.number);
    std::string why = platform::pathRefusal(path).value_or("");
    for (WrittenFile& file : gathered.files) {
        if (file.path == path && file.adds == opensToAdd(fields.argument)) {
            file.lines.push_back(line);
            return;
        }
    }
    gathered.files.push_back({path, opensToAdd(fields.argument), why, {line}});
}

void gatherLine(const char* text, int line, Gathered& gathered)
{
    StatementFields fields;
    int supplied = parseStatement(fields, text);
    switch (handlerFor(fields.commandWord)) {
    case Handler::Set:
        // A target outside the table makes the helper refuse the line.
        if (supplied < 3 || isIndirect(fields.sigil) || VariableTable::inRange(fields.number))
            gathered.writers.push_back({line, true, supplied >= 3 ? fields.sigil : '?', fields.number, ""});
        break;
    case Handler::TextOutput: {
        if (fields.commandWord == "send")
            break;
        OutputText output = outputText(text);
        std::string_view written = output.text;
        if (output.outputMode != CONSOLE_ONLY)
            gathered.writers.push_back({line, false, '#', 0, std::string(written.substr(0, written.find('\n'))),
                                        slotOfWord(fields.commandWord)});
        break;
    }
    case Handler::Read:
        if (supplied >= 4 && !isIndirect(fields.sigil) && readCanBind(fields.number))
            gathered.bound[fields.number].push_back(fields.argument);
        break;
    case Handler::Open: gatherOpen(fields, supplied, line, gathered); break;
    default: break;
    }
}

Gathered gather(PieceCursor& pieces)
{
    Gathered gathered;
    while (pieces.next())
        gatherLine(pieces.line(), pieces.number(), gathered);
    return gathered;
}

class Namer {
public:
    explicit Namer(const Gathered& gathered) : bound(gathered.bound), fresh(std::make_unique<VariableTable>())
    {
        fresh->initialiseNames();
    }

    // The name #N has when the script shows it: the one its read lines all
    // give it, or the helper's own; [#N] when they give it several.
    std::string name(char sigil, int64_t number) const
    {
        std::string written(1, isIndirect(sigil) ? '@' : '#');
        written += std::to_string(number);
        if (isIndirect(sigil) || sigil == '?')
            return bracketed(sigil == '?' ? std::string("?") : written);
        auto found = bound.find(number);
        if (found == bound.end())
            return fresh->name(number);
        for (const std::string& other : found->second) {
            if (other != found->second.front())
                return bracketed(written);
        }
        return found->second.front();
    }

private:
    const std::map<int64_t, std::vector<std::string>>& bound;
    std::unique_ptr<VariableTable> fresh;
};

// The text as the game gets it, with the names the script shows.
std::string shownText(const Namer& namer, const std::string& text)
{
    std::string shown;
    bool nameMode = false;
    const char* at = text.c_str();
    TextItem item;
    while (nextTextItem(at, item)) {
        if (!item.isReference) {
            if (item.character == '[' || item.character == ']')
                nameMode = item.character == '[';
            else
                shown += item.character;
        } else if (nameMode && !item.reference.wrapped) {
            shown += namer.name(item.reference.sigil, item.reference.number);
        } else {
            shown += item.reference.text;
        }
    }
    return shown;
}

// The game takes a ; outside quotes as the end of one command and the start
// of the next.
std::vector<std::string> commandsIn(const std::string& text)
{
    std::vector<std::string> commands(1);
    bool quoted = false;
    for (char ch : text) {
        if (ch == '"')
            quoted = !quoted;
        if (ch == ';' && !quoted)
            commands.emplace_back();
        else
            commands.back() += ch;
    }
    return commands;
}

std::string firstWords(const std::string& command)
{
    std::string words;
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < command.size()) {
        std::size_t start = command.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        std::size_t end = std::min(command.find_first_of(" \t", start), command.size());
        if (count == SHOWNWORDS)
            return words + " ...";
        if (count++ > 0)
            words += ' ';
        words.append(command, start, end - start);
        at = end;
    }
    return words;
}

void addCommand(std::vector<WrittenCommand>& commands, const std::string& words, const char* by, int line)
{
    for (WrittenCommand& command : commands) {
        if (command.words == words && command.by == std::string_view(by)) {
            if (command.lines.back() != line)
                command.lines.push_back(line);
            return;
        }
    }
    commands.push_back({words, by, {line}});
}

ScriptWrites summarize(const Gathered& gathered)
{
    ScriptWrites writes;
    writes.files = gathered.files;
    Namer namer(gathered);
    for (const Writer& writer : gathered.writers) {
        if (writer.isSet) {
            std::string command = namer.name(writer.sigil, writer.number);
            command += isIndirect(writer.sigil) ? " @" : " #";
            command += writer.sigil == '?' ? std::string("?") : std::to_string(writer.number);
            addCommand(writes.commands, command, "set", writer.line);
            continue;
        }
        if (writer.slot != 0 && gathered.commandSlots.count(writer.slot) == 0)
            continue;
        for (const std::string& command : commandsIn(shownText(namer, writer.text))) {
            std::string words = firstWords(command);
            if (!words.empty())
                addCommand(writes.commands, words, writer.slot != 0 ? "slot write" : "write", writer.line);
        }
    }
    return writes;
}

std::string linesText(const std::vector<int>& lines)
{
    std::string text = lines.size() == 1 ? "line " : "lines ";
    for (std::size_t k = 0; k < lines.size() && k < SHOWNLINES; ++k)
        text += (k == 0 ? "" : ", ") + std::to_string(lines[k]);
    if (lines.size() > SHOWNLINES)
        text += " and " + std::to_string(lines.size() - SHOWNLINES) + " more";
    return text;
}

std::string fileLine(const WrittenFile& file)
{
    if (!file.refused.empty())
        return "  file " + file.path + ", refused: " + file.refused + ", " + linesText(file.lines) + "\n";
    return "  file " + file.path + (file.adds ? ", added to (a:), " : ", emptied first (w:), ") + linesText(file.lines) +
           "\n";
}

}  // namespace

ScriptWrites scriptWrites(std::FILE* script)
{
    // The reader's buffer is too large for the stack.
    auto pieces = std::make_unique<PieceCursor>(script);
    return summarize(gather(*pieces));
}

ScriptWrites scriptWrites(std::string_view script)
{
    auto pieces = std::make_unique<PieceCursor>(script);
    return summarize(gather(*pieces));
}

std::string writesReport(const std::string& path, const ScriptWrites& writes)
{
    if (writes.files.empty() && writes.commands.empty())
        return path + " can write: nothing\n";
    std::string report = path + " can write:\n";
    for (const WrittenFile& file : writes.files)
        report += fileLine(file);
    for (const WrittenCommand& command : writes.commands)
        report += "  command " + command.words + " (" + command.by + "), " + linesText(command.lines) + "\n";
    return report;
}
