// Arbitrary bytes on the language server's input, after a sound start: a
// client that initialized and opened one script. Whatever comes, the server
// must not crash, hang or leak, and everything it sends must be JSON.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/check/lsp/framing.h"
#include "tools/check/lsp/server.h"

namespace {

const std::string PRELUDE =
    lsp::framed(R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"capabilities":{}}})") +
    lsp::framed(R"({"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":)"
                R"({"uri":"file:///f.vsq","languageId":"vsq","version":1,"text":":a\ngoto a\nread #7 x\nset #7 #7+1\n"}}})");

void mustBeJson(const std::string& body)
{
    if (lsp::json::parse(body, nullptr, false).is_discarded())
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string stream = PRELUDE + std::string(reinterpret_cast<const char*>(data), size);
    std::size_t at = 0;
    // Short reads of changing sizes, as a pipe gives them, so that every
    // boundary a header or a body can straddle is met.
    lsp::MessageReader reader([&](char* buffer, std::size_t wanted) {
        std::size_t count = std::min({wanted, stream.size() - at, 1 + at % 61});
        stream.copy(buffer, count, at);
        at += count;
        return count;
    });
    lsp::Server server(mustBeJson, [](const std::string&) {});
    std::string body;
    std::string problem;
    for (;;) {
        lsp::MessageReader::Result result = reader.next(body, problem);
        if (result == lsp::MessageReader::Result::End)
            break;
        if (result == lsp::MessageReader::Result::Message)
            server.receive(body);
        if (server.exited())
            break;
    }
    return 0;
}
