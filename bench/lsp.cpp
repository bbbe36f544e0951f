// The language server's figures, through the server's own message handling
// as an editor's messages reach it (framing aside):
// - a change to a 10,000-line script: the edit, the checker over the whole
//   text and the findings published, which should take well under 50 ms;
// - the same change with every request an editor makes after it, every
//   feature on, which should take well under 50 ms too;
// - a hover on a #N of that script, which should take well under 5 ms.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tools/check/lsp/server.h"

namespace {

using lsp::json;

// Ten thousand lines of every kind, with labels, jumps, reads and faults.
std::string bigScript()
{
    std::string script;
    for (int block = 0; block < 1000; ++block) {
        std::string label = 'l' + std::to_string(block);
        script += ":" + label + "\n"
                  "read #" + std::to_string(7 + block % 94) + " sens" + std::to_string(block) + "\n"
                  "if #1 = " + std::to_string(block) + "\n"
                  "  set #8 #1*2+#7\n"
                  "  write [#8] #8\n"
                  "else\n"
                  "  goto " + label + "x\n"
                  "endif\n"
                  "Set #2 3\n"
                  "; a comment\n";
    }
    return script;
}

std::string message(const std::string& method, const json& params, int id = 0)
{
    json body = {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
    if (id != 0)
        body["id"] = id;
    return body.dump();
}

const json DOCUMENT = {{"uri", "file:///big.vsq"}};

struct Running {
    std::size_t sent = 0;
    lsp::Server server{[this](const std::string& body) { sent += body.size(); }, [](const std::string&) {}};

    Running()
    {
        server.receive(message("initialize", {{"capabilities", json::object()}}, 1));
        json opened = DOCUMENT;
        opened["text"] = bigScript();
        opened["version"] = 1;
        server.receive(message("textDocument/didOpen", {{"textDocument", opened}}));
    }
};

// One character typed and taken back in line 5,000, turn about: the
// checker reads the whole script each time, as it does after any change.
void typeInLine5000(Running& running, int& version)
{
    const char* typed = (version % 2 == 0) ? "" : "x";
    json change = {{"range", {{"start", {{"line", 5000}, {"character", 0}}},
                              {"end", {{"line", 5000}, {"character", version % 2 == 0 ? 1 : 0}}}}},
                   {"text", typed}};
    json document = DOCUMENT;
    document["version"] = ++version;
    running.server.receive(
        message("textDocument/didChange", {{"textDocument", document}, {"contentChanges", {change}}}));
}

void BM_ChangeOf10000Lines(benchmark::State& state)
{
    Running running;
    int version = 1;
    for (auto _ : state) {
        typeInLine5000(running, version);
    }
    state.counters["published_bytes"] = benchmark::Counter(static_cast<double>(running.sent),
                                                           benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChangeOf10000Lines)->Unit(benchmark::kMillisecond);

// What an editor asks for after each change, every feature on: the
// change and its findings, then folds and semantic tokens for the whole
// script, inlay hints for what it shows (the whole script with
// state.range(0) set, the worst a client may ask), quick fixes for the
// line changed, and where the cursor stands, highlights, signature help
// and selection ranges.
std::vector<std::string> requestsAfterChange(bool wholeScript)
{
    int first = wholeScript ? 0 : 4980;
    int last = wholeScript ? 10000 : 5040;
    json whole = {{"start", {{"line", first}, {"character", 0}}}, {"end", {{"line", last}, {"character", 0}}}};
    json line = {{"start", {{"line", 5003}, {"character", 0}}}, {"end", {{"line", 5003}, {"character", 16}}}};
    json at = {{"line", 5003}, {"character", 15}};
    int id = 100;
    return {
        message("textDocument/inlayHint", {{"textDocument", DOCUMENT}, {"range", whole}}, ++id),
        message("textDocument/foldingRange", {{"textDocument", DOCUMENT}}, ++id),
        message("textDocument/semanticTokens/full", {{"textDocument", DOCUMENT}}, ++id),
        message("textDocument/codeAction",
                {{"textDocument", DOCUMENT}, {"range", line}, {"context", {{"diagnostics", json::array()}}}}, ++id),
        message("textDocument/documentHighlight", {{"textDocument", DOCUMENT}, {"position", at}}, ++id),
        message("textDocument/signatureHelp", {{"textDocument", DOCUMENT}, {"position", at}}, ++id),
        message("textDocument/selectionRange", {{"textDocument", DOCUMENT}, {"positions", {at}}}, ++id),
    };
}

void BM_ChangeWithEveryFeature(benchmark::State& state)
{
    Running running;
    running.server.receive(message("workspace/didChangeConfiguration",
                                   {{"settings", {{"vostrel", {{"inlayHints", true}, {"comparisonNote", true}}}}}}));
    std::vector<std::string> requests = requestsAfterChange(state.range(0) != 0);
    int version = 1;
    for (auto _ : state) {
        typeInLine5000(running, version);
        for (const std::string& request : requests)
            running.server.receive(request);
    }
    state.counters["sent_bytes"] = benchmark::Counter(static_cast<double>(running.sent),
                                                      benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChangeWithEveryFeature)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_HoverIn10000Lines(benchmark::State& state)
{
    Running running;
    // "  set #8 #1*2+#7" in the middle of the script: the #7 a read binds.
    std::string hover =
        message("textDocument/hover", {{"textDocument", DOCUMENT}, {"position", {{"line", 5003}, {"character", 15}}}},
                2);
    for (auto _ : state)
        running.server.receive(hover);
}
BENCHMARK(BM_HoverIn10000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
