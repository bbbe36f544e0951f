// vostrel-check --lsp: the checker as a language server. Messages are
// JSON-RPC 2.0 in the protocol's framing, on standard input and output;
// what the server cannot answer to goes to its log, standard error.
//
// Every method the server takes is one entry of the table in methods()
// (server.cpp), with what initialize announces of it. A new request: write
// its feature (features.h), add a member that calls it, and one entry
// {"textDocument/...", "/somethingProvider", true, &Server::yours}; the
// announcement is a JSON pointer into ServerCapabilities and the value
// put there, and initialize builds the capabilities from the table alone.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "tools/check/lsp/features.h"
#include "tools/check/lsp/framing.h"

namespace lsp {

class Server {
public:
    using Sink = std::function<void(const std::string&)>;
    using MessageSink = std::function<void(const json&)>;

    // send takes each message's body, log each line for the log.
    Server(Sink send, Sink log);
    // For a caller that writes JSON its own way: its send takes each
    // message before it is written.
    struct Unwritten {
        MessageSink send;
    };
    Server(Unwritten unwritten, Sink log) : send(std::move(unwritten.send)), log(std::move(log)) {}

    // Handles one message's body at once.
    void receive(std::string_view body)
    {
        take(body);
        settle();
    }
    // Takes one message's body to handle at the next settle; a
    // $/cancelRequest is handled at once, so a request it names that is
    // still waiting is answered as cancelled.
    void take(std::string_view body);
    // Handles the messages taken, in the order they came.
    void settle();
    // Handles one message, read already, at once.
    void receiveMessage(json message)
    {
        takeMessage(std::move(message));
        settle();
    }

    bool exited() const { return state == State::Exited; }
    // 0 after shutdown and exit, 1 after an exit without shutdown.
    int exitStatus() const { return exitCode; }

    // A method of the table: a request has answer, a notification handle.
    struct Method {
        const char* name;
        const char* capability;  // a JSON pointer into ServerCapabilities, or null
        json announced;          // what initialize puts there
        json (Server::*answer)(const json& params) = nullptr;
        void (Server::*handle)(const json& params) = nullptr;
    };
    static std::span<const Method> methods();

private:
    enum class State { Starting, Running, ShuttingDown, Exited };

    void takeMessage(json message);
    void dispatch(const json& message);
    void request(const std::string& method, const json& id, const json& params);
    void notification(const std::string& method, const json& params);
    void cancel(const json& params);
    void replied(const json& message);

    json initialize(const json& params);
    json shutdown(const json& params);
    json hover(const json& params);
    json definition(const json& params);
    json references(const json& params);
    json documentSymbols(const json& params);
    json completion(const json& params);
    json prepareRename(const json& params);
    json rename(const json& params);
    json semanticTokens(const json& params);
    json formatting(const json& params);
    json foldingRanges(const json& params);
    json documentHighlights(const json& params);
    json selectionRanges(const json& params);
    json inlayHints(const json& params);
    json signatureHelp(const json& params);
    json codeActions(const json& params);

    void initialized(const json& params);
    void open(const json& params);
    void change(const json& params);
    void close(const json& params);
    bool hold(const Script& script);
    void changeRefused(const json& params);
    void configurationChanged(const json& params);
    void ignore(const json& params);

    void askForSettings();
    void takeSettings(const json& settings);
    void publish(const Script& script);
    void ask(const std::string& method, const json& params, const std::string& purpose);

    const Script& script(const json& params) const;
    Position position(const json& params) const;

    void reply(const json& id, const json& result);
    void fail(const json& id, int code, const std::string& message);
    void write(const json& message);

    MessageSink send;
    Sink log;
    State state = State::Starting;
    int exitCode = 1;
    View view;
    ClientSupport client;
    std::map<std::string, Script> scripts;
    std::map<std::string, std::string> refused;  // scripts open in the editor but not held, and why
    std::deque<json> waiting;
    std::map<std::string, std::string> asked;  // the ids of our requests, and what each asked for
    int askedCount = 0;
};

// Serves from input to output until exit, or until the input ends; returns
// the exit status.
int serve(const MessageReader::Source& input, std::FILE* output, std::FILE* log);

}  // namespace lsp
