#include "link/linereader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"

namespace {

constexpr std::size_t PIECE = LINEBUFFER - 1;

const char* findLast(const char* from, std::size_t count, char wanted)
{
    for (const char* at = from + count; at > from;) {
        --at;
        if (*at == wanted)
            return at;
    }
    return nullptr;
}

// Safe on a terminated piece shorter than prefix: the comparison stops at
// the terminator, since prefix holds none.
bool beginsWith(const char* text, std::string_view prefix)
{
    for (std::size_t k = 0; k < prefix.size(); ++k) {
        if (text[k] != prefix[k])
            return false;
    }
    return true;
}

// The same for bytes known to be there, eight at a time: the prefixes are
// names of a few words, and passing over a line that mentions one must cost
// no more than a glance.
bool bytesBeginWith(const char* bytes, std::string_view prefix)
{
    std::size_t k = 0;
    for (; k + 8 <= prefix.size(); k += 8) {
        std::uint64_t have, want;
        std::memcpy(&have, bytes + k, 8);
        std::memcpy(&want, prefix.data() + k, 8);
        if (have != want)
            return false;
    }
    return beginsWith(bytes + k, prefix.substr(k));
}

}  // namespace

void LineReader::seek(long long position)
{
    bufferStart = position;
    at = length = 0;
}

void LineReader::replaceFile(std::FILE* file)
{
    handle = file;
    holdsBytes = false;
    seek(0);
}

std::size_t LineReader::readFrom(long long position)
{
    if (holdsBytes) {
        std::size_t from = std::min(held.size(), static_cast<std::size_t>(position));
        return held.copy(data, sizeof data, from);
    }
    if (handle == nullptr)
        return 0;
    return platform::readAt(handle, position, data, sizeof data);
}

// A read error counts as the end of the file, and a later read may find
// what has been appended since.
bool LineReader::fill()
{
    long long next = bufferStart + static_cast<long long>(length);
    std::size_t got = readFrom(next);
    if (got == 0)
        return false;
    bufferStart = next;
    at = 0;
    length = got;
    return true;
}

int LineReader::peek()
{
    if (at == length && !fill())
        return EOF;
    return static_cast<unsigned char>(data[at]);
}

int LineReader::get()
{
    int ch = peek();
    if (ch != EOF)
        ++at;
    return ch;
}

// Some editors save a script, and a game may write its log, with the mark
// first; no editor shows it, so it must not make the first line another.
// Only a whole mark is passed over: while the file holds two of its bytes
// the writer may not be done, and the next read from the start looks again.
void LineReader::skipMark()
{
    if (tell() != 0 || (length == 0 && !fill()))
        return;
    if (std::string_view(data, length).starts_with(BYTEORDERMARK))
        at = BYTEORDERMARK.size();
}

LineReader::Piece LineReader::next(char (&buffer)[LINEBUFFER], long long& start)
{
    skipMark();
    start = tell();
    return next(buffer);
}

LineReader::Piece LineReader::next(char (&buffer)[LINEBUFFER])
{
    skipMark();
    // With the longest piece and the character after it at hand, the piece
    // can be found at once; near the end of what has been read it is taken
    // a character at a time, reading on as needed.
    if (length - at >= LINEBUFFER)
        return nextInBuffer(buffer);
    return nextByBytes(buffer);
}

LineReader::Piece LineReader::nextInBuffer(char (&buffer)[LINEBUFFER])
{
    const char* from = data + at;
    const char* feed = static_cast<const char*>(std::memchr(from, '\n', PIECE + 1));
    std::size_t end = feed == nullptr ? PIECE + 1 : static_cast<std::size_t>(feed - from);
    // A line feed in the 100th place still ends this piece when a carriage
    // return comes before it, since the pair counts as one character.
    if (end < PIECE || (end == PIECE && from[PIECE - 1] == '\r')) {
        std::size_t kept = (end > 0 && from[end - 1] == '\r') ? end - 1 : end;
        std::memcpy(buffer, from, kept);
        buffer[kept] = '\n';
        buffer[kept + 1] = '\0';
        at += end + 1;
        return Piece::Line;
    }
    std::memcpy(buffer, from, PIECE);
    buffer[PIECE] = '\0';
    at += PIECE;
    return Piece::Line;
}

LineReader::Piece LineReader::nextByBytes(char (&buffer)[LINEBUFFER])
{
    int count = 0;
    while (count < LINEBUFFER - 1) {
        int ch = get();
        if (ch == EOF)
            break;
        if (ch == '\r' && peek() == '\n')
            ch = get();
        buffer[count++] = static_cast<char>(ch);
        if (ch == '\n') {
            buffer[count] = '\0';
            return Piece::Line;
        }
    }
    buffer[count] = '\0';
    if (count == 0)
        return Piece::End;
    if (count == LINEBUFFER - 1 && peek() != EOF)
        return Piece::Line;
    return Piece::Partial;
}

LineReader::Piece LineReader::nextBeginningWith(std::string_view prefix, char (&buffer)[LINEBUFFER],
                                                long long& start)
{
    skipMark();
    for (;;) {
        skipToCandidate(prefix);
        start = tell();
        Piece piece = next(buffer);
        if (piece != Piece::Line || beginsWith(buffer, prefix))
            return piece;
    }
}

// Where the line holding position begins, given anchor, a piece start at or
// before it on the same line or an earlier one: just after the last line
// feed before position, or anchor itself when there is none.
std::size_t LineReader::lineStart(std::size_t anchor, std::size_t position) const
{
    const char* feed = findLast(data + anchor, position - anchor, '\n');
    return feed == nullptr ? anchor : static_cast<std::size_t>(feed - data) + 1;
}

// Whether a piece beginning at position certainly does not begin with
// prefix. The bytes there are the piece's characters as long as they hold
// no line feed, and prefix holds none.
bool LineReader::cannotBegin(std::size_t position, std::string_view prefix) const
{
    if (prefix.size() > PIECE)
        return true;
    if (length - position < prefix.size())
        return false;
    return !bytesBeginWith(data + position, prefix);
}

// Pieces begin at a line's start and then every 99 characters along it.
// Before a line's final line feed one byte is one character, so a byte
// begins a piece exactly when it lies a multiple of 99 bytes after its
// line's start. Moves at to the first piece that may begin with prefix, or
// else to the piece that holds the last byte read so far, which next() must
// read on to tell where it ends. at is a piece start throughout, and so is
// anchor.
void LineReader::skipToCandidate(std::string_view prefix)
{
    std::size_t anchor = at;
    for (std::size_t from = at; from < length && !prefix.empty();) {
        const char* hit = static_cast<const char*>(std::memchr(data + from, prefix[0], length - from));
        if (hit == nullptr)
            break;
        std::size_t candidate = static_cast<std::size_t>(hit - data);
        from = candidate + 1;
        if (cannotBegin(candidate, prefix))
            continue;
        std::size_t line = candidate;
        if (candidate > anchor && data[candidate - 1] != '\n') {
            // A line feed within the last 99 bytes settles it: the line began after it.
            std::size_t near = candidate - anchor > PIECE ? candidate - PIECE : anchor;
            line = lineStart(near, candidate);
            if (line == near && near > anchor)
                line = lineStart(anchor, near);
        }
        std::size_t offset = (candidate - line) % PIECE;
        if (offset == 0) {
            at = candidate;
            return;
        }
        anchor = candidate - offset;
    }
    if (length > anchor) {
        std::size_t line = lineStart(anchor, length);
        if (line < length)
            line += (length - 1 - line) / PIECE * PIECE;
        anchor = line;
    }
    at = anchor;
}

namespace {

enum class Named { HeldFile, AnotherFile, Unknown };

Named whatPathNames(const std::string& path, std::FILE* file)
{
    platform::FileIdentity named, held;
    if (!platform::identify(path, named))
        return Named::Unknown;
    if (file == nullptr)
        return Named::AnotherFile;
    if (!platform::identify(file, held))
        return Named::Unknown;
    return named == held ? Named::HeldFile : Named::AnotherFile;
}

// Until the path is seen to name the file the reader holds it is looked up
// on every call: it may name no file yet, or one that cannot be opened yet,
// and when that file is made readable or filled no name changes.
bool openAnew(LineReader& reader, const std::string& path, platform::NameWatch& names, const FileOpener& open)
{
    Named named = whatPathNames(path, reader.file());
    std::FILE* fresh = named == Named::AnotherFile ? open(path) : nullptr;
    if (fresh == nullptr) {
        if (named != Named::HeldFile)
            names.lookAgain();
        return false;
    }
    if (reader.file() != nullptr)
        std::fclose(reader.file());
    reader.replaceFile(fresh);
    return true;
}

}  // namespace

bool followPath(LineReader& reader, const std::string& path, platform::NameWatch& names)
{
    return followPath(reader, path, names, platform::openRegular);
}

bool followPath(LineReader& reader, const std::string& path, platform::NameWatch& names, const FileOpener& open)
{
    if (reader.file() != nullptr && !names.mayHaveChanged())
        return false;
    return openAnew(reader, path, names, open);
}

bool followPath(LineReader& reader, const std::function<std::string()>& lookUp, platform::NameWatch& names)
{
    if (reader.file() != nullptr && !names.mayHaveChanged())
        return false;
    return openAnew(reader, lookUp(), names, platform::openRegular);
}
