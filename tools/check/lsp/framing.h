// The language server's wire: messages on a byte stream, each a header of
// "Name: value" lines ending in an empty line, with Content-Length giving
// the size of the body that follows. Nothing here knows JSON.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// The largest body read whole; a larger one is passed over. The most the
// server holds of scripts (MAXHELD in bounds.h) with every character
// escaped stays below it, so that a script too large to hold is told so.
constexpr std::size_t MAXBODY = 32u << 20;

class MessageReader {
public:
    // Fills buffer with at most size bytes, returning how many: 0 at the end.
    using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

    explicit MessageReader(Source source) : source(std::move(source)), data(1 << 16) {}

    enum class Result {
        Message,  // body holds a whole body; problem, when not empty, what was passed over before it
        Fault,    // problem says what was wrong; the reader has passed over it
        End,      // the stream has ended
    };

    Result next(std::string& body, std::string& problem);

    // Whether the bytes read already hold a whole further message, which
    // next would return without waiting for input.
    bool holdsMessage() const;

private:
    struct Header {
        bool any = false;  // a header line was read
        bool hasLength = false;
        std::size_t length = 0;
        std::string fault;
        std::string stray;  // passed over before the message, which is sound
    };

    Result readHeader(Header& header);
    void takeHeaderLine(std::string_view line, Header& header);
    static void takeContentLength(std::string_view value, Header& header);
    Result readBody(const Header& header, std::string& body, std::string& problem);
    bool readLine(std::string& line);
    std::size_t take(char* into, std::size_t size);
    bool fill();

    Source source;
    std::vector<char> data;
    std::size_t at = 0;
    std::size_t length = 0;
    bool ended = false;
};

// The body with its header, ready to be written.
std::string framed(std::string_view body);

}  // namespace lsp
