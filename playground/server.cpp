// vostrel-check's language server as the page's editor talks to it: one
// JSON message in, the server's messages out, with no framing and no
// stream between them.
//
// The editor holds the script as text that shows its bytes (bytetext.js):
// a control character as its picture, U+2400 plus the byte (DEL U+2421),
// and a byte that is no part of sound UTF-8 as a character of its own. On
// the way here such a byte is U+10FF00 plus the byte, which JSON can carry.
// The server is handed the script's very bytes, so that what it finds is
// what vostrel-check finds in the file; what it says goes back the same way.
#include <emscripten/emscripten.h>

#include <memory>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "tools/check/lsp/bounds.h"
#include "tools/check/lsp/server.h"

namespace {

using lsp::json;

constexpr char32_t PICTURES = 0x2400;
constexpr char32_t DELETE_PICTURE = 0x2421;
constexpr char32_t BYTES = 0x10FF00;

bool isPicture(char32_t code)
{
    return (code >= PICTURES && code < PICTURES + 0x20) || code == DELETE_PICTURE;
}

bool standsForByte(char32_t code)
{
    return isPicture(code) || code >= BYTES;
}

// The bytes the editor's text stands for.
std::string bytesOf(std::string_view text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t k = 0; k < text.size();) {
        CodePoint sequence = codePointAt(text, k);
        if (sequence.length == 0) {
            bytes += text[k++];
            continue;
        }
        if (sequence.code == DELETE_PICTURE)
            bytes += '\x7F';
        else if (isPicture(sequence.code))
            bytes += static_cast<char>(sequence.code - PICTURES);
        else if (sequence.code >= BYTES)
            bytes += static_cast<char>(sequence.code - BYTES);
        else
            bytes.append(text.substr(k, sequence.length));
        k += sequence.length;
    }
    return bytes;
}

bool isShownControl(unsigned char byte)
{
    return (byte < 0x20 && byte != '\t' && byte != '\n') || byte == 0x7F;
}

// The text that shows the bytes, as the editor would show them.
std::string textOf(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t k = 0; k < bytes.size();) {
        auto byte = static_cast<unsigned char>(bytes[k]);
        CodePoint sequence = codePointAt(bytes, k);
        if (sequence.length == 1) {
            if (isShownControl(byte))
                appendUtf8(text, byte == 0x7F ? DELETE_PICTURE : PICTURES + byte);
            else
                text += bytes[k];
            k += 1;
        } else if (sequence.length == 0 || standsForByte(sequence.code)) {
            // A character the text itself uses to stand for a byte: each of
            // its bytes is shown on its own, so that it reads back as itself.
            std::size_t length = sequence.length == 0 ? 1 : sequence.length;
            for (std::size_t n = 0; n < length; ++n)
                appendUtf8(text, BYTES + static_cast<unsigned char>(bytes[k + n]));
            k += length;
        } else {
            text.append(bytes.substr(k, sequence.length));
            k += sequence.length;
        }
    }
    return text;
}

template <typename Change>
void eachString(json& value, const Change& change)
{
    if (value.is_string())
        value = change(value.get_ref<const std::string&>());
    else if (value.is_structured())
        for (json& item : value)
            eachString(item, change);
}

struct Page {
    std::string replies;  // the server's messages for the last one in, a line each
    lsp::Server server{lsp::Server::Unwritten{[this](const json& message) { reply(message); }},
                       [](const std::string&) {}};

    void reply(json message)
    {
        eachString(message, textOf);
        replies += message.dump();
        replies += '\n';
    }
};

}  // namespace

extern "C" {

// Hands the server one message; returns what it sent back, one JSON
// message a line (none: an empty string).
EMSCRIPTEN_KEEPALIVE const char* vostrel_lsp(const char* message)
{
    static auto page = std::make_unique<Page>();
    page->replies.clear();
    json read = json::parse(message, nullptr, false);
    if (read.is_discarded()) {
        page->server.receive(std::string_view(message));
        return page->replies.c_str();
    }
    eachString(read, bytesOf);
    page->server.receiveMessage(read);
    return page->replies.c_str();
}

// The most bytes of script the server holds: the page takes no larger one.
EMSCRIPTEN_KEEPALIVE int vostrel_lsp_held() { return static_cast<int>(lsp::MAXHELD); }

}  // extern "C"
