#include "tools/check/lsp/framing.h"

#include "text/ascii.h"

#include <algorithm>
#include <cstring>

namespace lsp {

namespace {

// No header line of a sound client comes near this; a longer one is cut.
constexpr std::size_t MAXHEADERLINE = 4096;

const std::string_view LENGTHFIELD = "content-length:";

// Where "Content-Length:" starts in the line, in any case.
std::size_t findLengthField(std::string_view line)
{
    auto found = std::search(line.begin(), line.end(), LENGTHFIELD.begin(), LENGTHFIELD.end(),
                             [](char a, char b) { return asciiLower(a) == b; });
    return found == line.end() ? std::string_view::npos : static_cast<std::size_t>(found - line.begin());
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

MessageReader::Result MessageReader::next(std::string& body, std::string& problem)
{
    problem.clear();
    Header header;
    Result result = readHeader(header);
    if (result == Result::End) {
        if (header.any)
            problem = "the input ended inside a message header";
        return header.any ? Result::Fault : Result::End;
    }
    if (!header.fault.empty()) {
        problem = header.fault;
        // A sound length still says where the next message starts.
        if (header.hasLength) {
            std::string passedOver;
            std::string ignored;
            readBody(header, passedOver, ignored);
        }
        return Result::Fault;
    }
    if (!header.hasLength) {
        problem = "a message header without Content-Length";
        return Result::Fault;
    }
    problem = header.stray;
    return readBody(header, body, problem);
}

// Up to the empty line that ends a header; blank lines before one are
// passed over, as a client may put a line end after a body.
MessageReader::Result MessageReader::readHeader(Header& header)
{
    std::string line;
    while (readLine(line)) {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        if (text.empty()) {
            if (header.any)
                return Result::Message;
            continue;
        }
        header.any = true;
        takeHeaderLine(text, header);
    }
    return Result::End;
}

void MessageReader::takeHeaderLine(std::string_view line, Header& header)
{
    if (line.size() >= MAXHEADERLINE) {
        header.fault = "a message header line longer than " + std::to_string(MAXHEADERLINE) + " bytes";
        return;
    }
    // A body longer than its Content-Length runs into the next header: the
    // field is found after the stray bytes, and the next message is read.
    std::size_t field = findLengthField(line);
    if (field != std::string_view::npos) {
        if (field > 0)
            header.stray = std::to_string(field) + " stray bytes before a Content-Length header, passed over";
        takeContentLength(line.substr(field + LENGTHFIELD.size()), header);
        return;
    }
    if (line.find(':') == std::string_view::npos)
        header.fault = "a message header line that is not \"Name: value\"";
    // Other fields, such as Content-Type, change nothing: the body is UTF-8.
}

void MessageReader::takeContentLength(std::string_view value, Header& header)
{
    value = trimmed(value);
    std::size_t length = 0;
    bool sound = !value.empty() && value.size() <= 12;
    for (char ch : value) {
        sound = sound && ch >= '0' && ch <= '9';
        if (sound)
            length = length * 10 + static_cast<std::size_t>(ch - '0');
    }
    if (!sound) {
        header.fault = "Content-Length is not a number: \"" + std::string(value.substr(0, 40)) + "\"";
        header.hasLength = false;
        return;
    }
    header.hasLength = true;
    header.length = length;
}

MessageReader::Result MessageReader::readBody(const Header& header, std::string& body, std::string& problem)
{
    std::size_t wanted = header.length;
    bool keep = wanted <= MAXBODY;
    body.clear();
    // The length is only a claim: the body grows as its bytes come.
    char chunk[1 << 16];
    std::size_t got = 0;
    while (got < wanted) {
        std::size_t count = take(chunk, std::min(sizeof chunk, wanted - got));
        if (count == 0)
            break;
        if (keep)
            body.append(chunk, count);
        got += count;
    }
    if (got < wanted) {
        body.clear();
        problem = "the input ended " + std::to_string(got) + " bytes into a body of " + std::to_string(wanted);
        return Result::Fault;
    }
    if (!keep) {
        problem = "a message of " + std::to_string(wanted) + " bytes, more than the " + std::to_string(MAXBODY) +
                  " read: passed over";
        return Result::Fault;
    }
    return Result::Message;
}

// One line with its line feed dropped; false at the end of the stream
// with nothing read.
bool MessageReader::readLine(std::string& line)
{
    line.clear();
    bool any = false;
    while (at < length || fill()) {
        any = true;
        const char* start = data.data() + at;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', length - at));
        std::size_t count = feed == nullptr ? length - at : static_cast<std::size_t>(feed - start);
        // What is past the longest sound line only has to be consumed.
        line.append(start, std::min(count, MAXHEADERLINE + 1 - std::min(line.size(), MAXHEADERLINE + 1)));
        at += count;
        if (feed != nullptr) {
            ++at;
            return true;
        }
    }
    return any;
}

std::size_t MessageReader::take(char* into, std::size_t size)
{
    if (at == length && !fill())
        return 0;
    std::size_t count = std::min(size, length - at);
    std::memcpy(into, data.data() + at, count);
    at += count;
    return count;
}

bool MessageReader::fill()
{
    if (ended)
        return false;
    at = 0;
    length = source(data.data(), data.size());
    ended = length == 0;
    return !ended;
}

// Only what is read already is looked at, so this never waits for input:
// a header that ends, a length in it, and that many bytes after it.
bool MessageReader::holdsMessage() const
{
    std::string_view rest(data.data() + at, length - at);
    std::size_t end = rest.find("\n\r\n");
    std::size_t bodyStart = end == std::string_view::npos ? end : end + 3;
    std::size_t bare = rest.find("\n\n");
    if (bare != std::string_view::npos && bare < end)
        bodyStart = bare + 2;
    if (bodyStart == std::string_view::npos)
        return false;
    std::string_view header = rest.substr(0, bodyStart);
    std::size_t field = findLengthField(header);
    if (field == std::string_view::npos)
        return false;
    Header parsed;
    takeContentLength(header.substr(field + LENGTHFIELD.size(), header.find('\n', field) - field - LENGTHFIELD.size()),
                      parsed);
    return parsed.hasLength && rest.size() - bodyStart >= parsed.length;
}

std::string framed(std::string_view body)
{
    std::string message = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    message += body;
    return message;
}

}  // namespace lsp
