// vostrel-check --lsp: the checker as a language server. Messages are
// JSON-RPC 2.0 in the protocol's framing, on standard input and output;
// what the server cannot answer to goes to its log, standard error.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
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

    // Handles one message's body.
    void receive(std::string_view body);
    // Handles one message, read already.
    void receiveMessage(const json& message) { dispatch(message); }

    bool exited() const { return state == State::Exited; }
    // 0 after shutdown and exit, 1 after an exit without shutdown.
    int exitStatus() const { return exitCode; }

private:
    enum class State { Starting, Running, ShuttingDown, Exited };

    void dispatch(const json& message);
    void request(const std::string& method, const json& id, const json& params);
    void notification(const std::string& method, const json& params);
    json answer(const std::string& method, const json& params);
    json initialize(const json& params);

    void open(const json& params);
    void change(const json& params);
    void close(const json& params);
    void publish(const Script& script);

    const Script& script(const json& params) const;
    Position position(const json& params) const;

    void reply(const json& id, const json& result);
    void fail(const json& id, int code, const std::string& message);
    void write(const json& message);

    MessageSink send;
    Sink log;
    State state = State::Starting;
    int exitCode = 1;
    Encoding encoding = Encoding::Utf16;
    std::map<std::string, Script> scripts;
};

// Serves from input to output until exit, or until the input ends; returns
// the exit status.
int serve(const MessageReader::Source& input, std::FILE* output, std::FILE* log);

}  // namespace lsp
