#include "tools/check/lsp/server.h"

#include <algorithm>

#include "tools/check/encoding.h"
#include "tools/check/lsp/framing.h"

#ifndef VOSTREL_VERSION
#define VOSTREL_VERSION "unknown"
#endif

namespace lsp {

namespace {

// JSON-RPC's error codes, and the protocol's own.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
    REQUEST_FAILED = -32803,
};

// A request that cannot be answered; the dispatch turns it into the error
// reply, so a handler need not carry it back through every call.
struct RequestError {
    int code;
    std::string message;
};

const json& member(const json& object, const char* name)
{
    static const json none;
    if (!object.is_object())
        return none;
    auto found = object.find(name);
    return found == object.end() ? none : *found;
}

const std::string& text(const json& object, const char* name)
{
    const json& value = member(object, name);
    if (!value.is_string())
        throw RequestError{INVALID_PARAMS, std::string("\"") + name + "\" must be a string"};
    return value.get_ref<const std::string&>();
}

int integer(const json& object, const char* name)
{
    const json& value = member(object, name);
    if (!value.is_number_integer())
        throw RequestError{INVALID_PARAMS, std::string("\"") + name + "\" must be an integer"};
    return static_cast<int>(std::clamp<long long>(value.get<long long>(), 0, 1 << 30));
}

Position positionIn(const json& object)
{
    const json& position = member(object, "position");
    return {integer(position, "line"), integer(position, "character")};
}

Range rangeIn(const json& object)
{
    const json& range = member(object, "range");
    return {positionIn({{"position", member(range, "start")}}), positionIn({{"position", member(range, "end")}})};
}

bool offers(const json& capabilities, const std::string& encoding)
{
    const json& encodings = member(member(capabilities, "general"), "positionEncodings");
    return encodings.is_array() && std::find(encodings.begin(), encodings.end(), encoding) != encodings.end();
}

// What the checker finds in the text. A script saved as UTF-16 (an editor
// that hands on its bytes as they are, as the page's does) is told so on
// its first line, as vostrel-check tells of the file, in the place of a
// finding on every line.
ScriptReport examined(const std::string& text)
{
    ScriptReport report = ::examineText(text);
    if (looksLikeUtf16(text))
        report.findings = {Finding{1, Severity::Error, std::string(UTF16SCRIPT)}};
    return report;
}

bool isRequestId(const json& id)
{
    return id.is_string() || id.is_number_integer();
}

}  // namespace

// A finding quotes a piece of its line, and a piece may end inside a
// character: such bytes go out as U+FFFD, as JSON must be UTF-8.
Server::Server(Sink written, Sink log)
    : send([written = std::move(written)](const json& message) {
          written(message.dump(-1, ' ', false, json::error_handler_t::replace));
      }),
      log(std::move(log))
{
}

void Server::receive(std::string_view body)
{
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        log("a message that is not JSON");
        fail(nullptr, PARSE_ERROR, "the message is not JSON");
        return;
    }
    dispatch(message);
}

void Server::dispatch(const json& message)
{
    const json& method = member(message, "method");
    const json& id = member(message, "id");
    if (!method.is_string()) {
        // A reply to a request of ours: the server makes none, so it is dropped.
        if (message.is_object() && (message.contains("result") || message.contains("error")))
            return;
        log("a message that is no request or notification");
        fail(isRequestId(id) ? id : json(nullptr), INVALID_REQUEST, "the message has no method");
        return;
    }
    const std::string& name = method.get_ref<const std::string&>();
    const json& params = member(message, "params");
    if (!message.contains("id")) {
        notification(name, params);
        return;
    }
    if (!isRequestId(id)) {
        fail(nullptr, INVALID_REQUEST, "a request's id must be a number or a string");
        return;
    }
    request(name, id, params);
}

void Server::request(const std::string& method, const json& id, const json& params)
{
    if (state == State::Starting && method != "initialize") {
        fail(id, SERVER_NOT_INITIALIZED, "the server has not been initialized");
        return;
    }
    if (state == State::ShuttingDown) {
        fail(id, INVALID_REQUEST, "the server is shutting down");
        return;
    }
    try {
        reply(id, answer(method, params));
    } catch (const RequestError& error) {
        fail(id, error.code, error.message);
    } catch (const std::exception& error) {
        log(method + ": " + error.what());
        fail(id, INTERNAL_ERROR, error.what());
    }
}

json Server::answer(const std::string& method, const json& params)
{
    if (method == "initialize")
        return initialize(params);
    if (method == "shutdown") {
        state = State::ShuttingDown;
        return nullptr;
    }
    if (method == "textDocument/hover")
        return hover(script(params), position(params), encoding);
    if (method == "textDocument/definition")
        return definition(script(params), position(params), encoding);
    if (method == "textDocument/references") {
        bool withDeclaration = member(member(params, "context"), "includeDeclaration") == true;
        return references(script(params), position(params), withDeclaration, encoding);
    }
    if (method == "textDocument/documentSymbol")
        return documentSymbols(script(params), encoding);
    if (method == "textDocument/completion")
        return completion(script(params), position(params), encoding);
    if (method == "textDocument/prepareRename")
        return prepareRename(script(params), position(params), encoding);
    if (method == "textDocument/rename") {
        std::string problem;
        std::optional<json> edit = lsp::rename(script(params), position(params), text(params, "newName"), encoding,
                                               problem);
        if (!edit)
            throw RequestError{REQUEST_FAILED, problem};
        return *edit;
    }
    throw RequestError{METHOD_NOT_FOUND, "no method " + method};
}

json Server::initialize(const json& params)
{
    if (state != State::Starting)
        throw RequestError{INVALID_REQUEST, "the server is initialized already"};
    state = State::Running;
    encoding = offers(member(params, "capabilities"), "utf-8") ? Encoding::Utf8 : Encoding::Utf16;
    json capabilities = {
        {"positionEncoding", encoding == Encoding::Utf8 ? "utf-8" : "utf-16"},
        {"textDocumentSync", {{"openClose", true}, {"change", 2}}},
        {"hoverProvider", true},
        {"definitionProvider", true},
        {"referencesProvider", true},
        {"documentSymbolProvider", true},
        {"completionProvider", {{"triggerCharacters", {"#", "@"}}}},
        {"renameProvider", {{"prepareProvider", true}}},
    };
    return {{"capabilities", capabilities}, {"serverInfo", {{"name", "vostrel-check"}, {"version", VOSTREL_VERSION}}}};
}

void Server::notification(const std::string& method, const json& params)
{
    if (method == "exit") {
        exitCode = state == State::ShuttingDown ? 0 : 1;
        state = State::Exited;
        return;
    }
    if (state != State::Running)
        return;
    try {
        if (method == "textDocument/didOpen")
            open(params);
        else if (method == "textDocument/didChange")
            change(params);
        else if (method == "textDocument/didClose")
            close(params);
        else if (method != "initialized" && method != "textDocument/didSave" && method.rfind("$/", 0) != 0 &&
                 method != "workspace/didChangeConfiguration")
            log("no notification " + method + ": ignored");
    } catch (const RequestError& error) {
        log(method + ": " + error.message);
    } catch (const std::exception& error) {
        log(method + ": " + error.what());
    }
}

void Server::open(const json& params)
{
    const json& item = member(params, "textDocument");
    const std::string& uri = text(item, "uri");
    Script opened{uri, Document(text(item, "text")), {}, member(item, "version").is_number_integer()
                                                            ? member(item, "version").get<long long>()
                                                            : 0};
    opened.report = examined(opened.document.text());
    auto [place, added] = scripts.insert_or_assign(uri, std::move(opened));
    (void)added;
    publish(place->second);
}

void Server::change(const json& params)
{
    const json& item = member(params, "textDocument");
    auto found = scripts.find(text(item, "uri"));
    if (found == scripts.end())
        throw RequestError{INVALID_PARAMS, "no document open at " + text(item, "uri")};
    Script& changed = found->second;
    const json& changes = member(params, "contentChanges");
    if (!changes.is_array())
        throw RequestError{INVALID_PARAMS, "\"contentChanges\" must be an array"};
    for (const json& edit : changes) {
        if (member(edit, "range").is_null())
            changed.document = Document(text(edit, "text"));
        else
            changed.document.replace(rangeIn(edit), text(edit, "text"), encoding);
    }
    if (member(item, "version").is_number_integer())
        changed.version = member(item, "version").get<long long>();
    changed.report = examined(changed.document.text());
    publish(changed);
}

void Server::close(const json& params)
{
    const std::string& uri = text(member(params, "textDocument"), "uri");
    if (scripts.erase(uri) == 0)
        throw RequestError{INVALID_PARAMS, "no document open at " + uri};
    write({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

void Server::publish(const Script& published)
{
    write({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params",
            {{"uri", published.uri}, {"version", published.version}, {"diagnostics", diagnostics(published, encoding)}}}});
}

const Script& Server::script(const json& params) const
{
    const std::string& uri = text(member(params, "textDocument"), "uri");
    auto found = scripts.find(uri);
    if (found == scripts.end())
        throw RequestError{INVALID_PARAMS, "no document open at " + uri};
    return found->second;
}

Position Server::position(const json& params) const
{
    return positionIn(params);
}

void Server::reply(const json& id, const json& result)
{
    write({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void Server::fail(const json& id, int code, const std::string& message)
{
    write({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

void Server::write(const json& message)
{
    send(message);
}

int serve(const MessageReader::Source& input, std::FILE* output, std::FILE* errors)
{
    auto log = [errors](const std::string& line) {
        std::string text = "vostrel-check --lsp: " + line + "\n";
        std::fwrite(text.data(), 1, text.size(), errors);
        std::fflush(errors);
    };
    auto send = [output](const std::string& body) {
        std::string message = framed(body);
        std::fwrite(message.data(), 1, message.size(), output);
        std::fflush(output);
    };
    Server server(send, log);
    MessageReader reader(input);
    std::string body;
    std::string problem;
    for (;;) {
        MessageReader::Result result = reader.next(body, problem);
        if (!problem.empty())
            log(problem);
        if (result == MessageReader::Result::End)
            break;
        if (result == MessageReader::Result::Message)
            server.receive(body);
        if (server.exited())
            return server.exitStatus();
    }
    log("the input ended before an exit notification");
    return 1;
}

}  // namespace lsp
