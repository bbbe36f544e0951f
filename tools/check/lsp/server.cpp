/*
 * Runs a language server over a stream of JSON messages: it reads them, queues them, and answers
 * each from the scripts the client has open. A body goes through take into the waiting queue, and
 * settle hands it to dispatch, which sorts requests, notifications and replies. Requests and
 * notifications find their handler in the one table of methods, which also supplies the
 * capabilities that initialize announces. A handler looks up its script, lets a feature function
 * do the work with the client's view settings, and returns JSON or throws a RequestError. An open
 * script's uri is either among the scripts, with its report, or among the refused, with the
 * reason. Initialize must come first, and exit ends the loop.
 */
#include "tools/check/lsp/server.h"

#include <algorithm>
#include <vector>

#include "text/controls.h"
#include "tools/check/encoding.h"
#include "tools/check/lsp/bounds.h"
#include "tools/check/lsp/formatting.h"
#include "tools/check/lsp/framing.h"
#include "tools/check/lsp/tokens.h"

namespace lsp {

namespace {

// JSON-RPC's error codes, and the protocol's own.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    // From here on the codes are the language server protocol's own; those above are JSON-RPC's.
    SERVER_NOT_INITIALIZED = -32002,
    REQUEST_FAILED = -32803,
    REQUEST_CANCELLED = -32800,
};

// A request that cannot be answered; the dispatch turns it into the error
// reply, so a handler need not carry it back through every call.
struct RequestError {
    int code;
    std::string message;
};

// A missing member, or an object that is no object at all, reads as null, so callers test the type
// they need and nothing else. The reference points into the object passed in, or to the shared
// null, and is good only as long as that object lives.
const json& member(const json& object, const char* name)
{
    static const json none;
    if (!object.is_object())
        return none;
    auto found = object.find(name);
    return found == object.end() ? none : *found;
}

const json& member(const json& object, std::initializer_list<const char*> path)
{
    // Once a step is missing, the walk stays on null to the end of the path, so no step needs a
    // check of its own.
    const json* at = &object;
    for (const char* name : path)
        at = &member(*at, name);
    return *at;
}

// The reference points into the object, as with member. A missing member fails like one of the
// wrong type, while an empty string passes.
const std::string& text(const json& object, const char* name)
{
    const json& value = member(object, name);
    if (!value.is_string())
        throw RequestError{INVALID_PARAMS, std::string("\"") + name + "\" must be a string"};
    return value.get_ref<const std::string&>();
}

// Out of range values are clamped rather than refused: -5 becomes 0 and 4294967295 becomes
// 1073741824, so the cast to int cannot overflow. A number written with a fraction, such as 3.0,
// is not an integer here and throws.
int integer(const json& object, const char* name)
{
    const json& value = member(object, name);
    if (!value.is_number_integer())
        throw RequestError{INVALID_PARAMS, std::string("\"") + name + "\" must be an integer"};
    return static_cast<int>(std::clamp<long long>(value.get<long long>(), 0, 1 << 30));
}

// Reads the member called position, not the object itself, so that a request's params can be
// passed as they are.
Position positionIn(const json& object)
{
    const json& position = member(object, "position");
    return {integer(position, "line"), integer(position, "character")};
}

Range rangeIn(const json& object)
{
    const json& range = member(object, "range");
    // Both ends are bare positions, so each is wrapped the way positionIn expects. The wrappers
    // live only for the call, which is enough because the result holds plain integers. Without a
    // range, integer meets null and throws INVALID_PARAMS.
    return {positionIn({{"position", member(range, "start")}}), positionIn({{"position", member(range, "end")}})};
}

// The editor's own options for an indentation step; spaces, two to a
// step, where it gives none.
Indentation indentationIn(const json& params)
{
    const json& options = member(params, "options");
    Indentation indentation;
    // Testing the type first means that integer cannot throw here: an odd option keeps its default
    // instead of failing the whole request.
    if (member(options, "tabSize").is_number_integer())
        indentation.tabSize = integer(options, "tabSize");
    if (member(options, "insertSpaces").is_boolean())
        indentation.insertSpaces = member(options, "insertSpaces").get<bool>();
    return indentation;
}

// Anything but an array, a missing member included, lists nothing.
bool lists(const json& list, const std::string& value)
{
    return list.is_array() && std::find(list.begin(), list.end(), value) != list.end();
}

// A client names the formats it takes, the one it prefers first.
bool wantsPlainText(const json& formats)
{
    // Markdown is the answer when in doubt: a missing or empty list gives false, and so does
    // ["markdown", "plaintext"]. Only a list such as ["plaintext", "markdown"], where plaintext
    // comes first, gives true. Names unknown here are passed over.
    if (!formats.is_array())
        return false;
    for (const json& format : formats) {
        if (format == "markdown")
            return false;
        if (format == "plaintext")
            return true;
    }
    return false;
}

// What the checker finds in the text. A script saved as UTF-16 (an editor
// that hands on its bytes as they are, as the playground's does) is told
// so on its first line, as vostrel-check tells of the file, in the place
// of a finding on every line.
ScriptReport examined(const std::string& text)
{
    ScriptReport report = ::examineText(text);
    if (looksLikeUtf16(text)) {
        Finding whole;
        whole.line = 1;
        whole.message = std::string(UTF16SCRIPT);
        whole.span = {1, 0, 1, 0};
        // Only the findings are replaced; the rest of the report stays as examineText gave it.
        report.findings = {whole};
    }
    return report;
}

// Null, booleans and fractions are no ids. A missing id reads as null through member, so it is
// turned down here too.
bool isRequestId(const json& id)
{
    return id.is_string() || id.is_number_integer();
}

// A request's id as a key: 7 and "7" are different requests.
std::string idKey(const json& id)
{
    // The dump of a string keeps its quotes, which is what tells the two apart.
    return id.dump();
}

// A missing or mistyped value leaves the setting as it was, so a client may send only some of the
// settings.
void setIfBoolean(bool& setting, const json& value)
{
    if (value.is_boolean())
        setting = value.get<bool>();
}

}  // namespace

// An entry holds the method's name, the JSON pointer and value of the capability it announces, and
// then its handler: answer for a request, handle for a notification. A new method needs only an
// entry here and its handler. An entry without a pointer is served but not announced by itself;
// rename, for one, is covered by the renameProvider object that prepareRename's pointer creates.
std::span<const Server::Method> Server::methods()
{
    static const json yes = true;
    // The 2 announced for didChange is the protocol's incremental sync, so edits arrive as ranges
    // that change applies to the text it holds.
    static const std::vector<Method> table = {
        {"initialize", nullptr, nullptr, &Server::initialize},
        {"shutdown", nullptr, nullptr, &Server::shutdown},
        {"textDocument/hover", "/hoverProvider", yes, &Server::hover},
        {"textDocument/definition", "/definitionProvider", yes, &Server::definition},
        {"textDocument/references", "/referencesProvider", yes, &Server::references},
        {"textDocument/documentSymbol", "/documentSymbolProvider", yes, &Server::documentSymbols},
        {"textDocument/completion", "/completionProvider", {{"triggerCharacters", {"#", "@"}}}, &Server::completion},
        {"textDocument/prepareRename", "/renameProvider/prepareProvider", yes, &Server::prepareRename},
        {"textDocument/rename", nullptr, nullptr, &Server::rename},
        {"textDocument/semanticTokens/full", "/semanticTokensProvider", {{"legend", tokenLegend()}, {"full", true}},
         &Server::semanticTokens},
        {"textDocument/formatting", "/documentFormattingProvider", yes, &Server::formatting},
        {"textDocument/foldingRange", "/foldingRangeProvider", yes, &Server::foldingRanges},
        {"textDocument/documentHighlight", "/documentHighlightProvider", yes, &Server::documentHighlights},
        {"textDocument/selectionRange", "/selectionRangeProvider", yes, &Server::selectionRanges},
        {"textDocument/inlayHint", "/inlayHintProvider", yes, &Server::inlayHints},
        {"textDocument/codeAction", "/codeActionProvider", {{"codeActionKinds", {"quickfix"}}}, &Server::codeActions},
        {"textDocument/signatureHelp", "/signatureHelpProvider", {{"triggerCharacters", {" "}}},
         &Server::signatureHelp},
        {"initialized", nullptr, nullptr, nullptr, &Server::initialized},
        {"textDocument/didOpen", "/textDocumentSync/openClose", yes, nullptr, &Server::open},
        {"textDocument/didChange", "/textDocumentSync/change", 2, nullptr, &Server::change},
        {"textDocument/didClose", nullptr, nullptr, nullptr, &Server::close},
        {"textDocument/didSave", nullptr, nullptr, nullptr, &Server::ignore},
        {"workspace/didChangeConfiguration", nullptr, nullptr, nullptr, &Server::configurationChanged},
    };
    return table;
}

// A finding quotes a piece of its line, and a piece may end inside a
// character: such bytes go out as U+FFFD, as JSON must be UTF-8.
Server::Server(Sink written, Sink log)
    : send([written = std::move(written)](const json& message) {
          // The -1 writes the message without line breaks or indentation. With the library's
          // default error handler, dump would throw on a broken character instead of replacing it.
          written(message.dump(-1, ' ', false, json::error_handler_t::replace));
      }),
      log(std::move(log))
{
}

void Server::take(std::string_view body)
{
    // The bounds are checked on the raw body, before the parser builds anything from it. The id is
    // not known yet, so the error goes out with a null one.
    if (std::string beyond = beyondBounds(body); !beyond.empty()) {
        log(beyond + ": not read");
        fail(nullptr, INVALID_REQUEST, beyond);
        return;
    }
    // The false turns exceptions off: bad JSON comes back as a discarded value.
    json message = json::parse(body, nullptr, false);
    if (message.is_discarded()) {
        log("a message that is not JSON");
        fail(nullptr, PARSE_ERROR, "the message is not JSON");
        return;
    }
    takeMessage(std::move(message));
}

void Server::takeMessage(json message)
{
    // A cancellation skips the queue, since in its turn it would come after the request it names
    // had been answered. With an id it would be a request, and it waits like the others.
    if (member(message, "method") == "$/cancelRequest" && !message.contains("id")) {
        cancel(member(message, "params"));
        return;
    }
    waiting.push_back(std::move(message));
}

void Server::settle()
{
    // Messages are handled in the order they came. Whatever stands behind an exit notification is
    // left undone.
    while (!waiting.empty() && state != State::Exited) {
        // The message leaves the queue before it is handled, so a request being answered is no
        // longer there for cancel to find.
        json message = std::move(waiting.front());
        waiting.pop_front();
        dispatch(message);
    }
}

// Only a request still waiting can be cancelled; one answered already
// stays answered, as the protocol allows.
void Server::cancel(const json& params)
{
    const json& id = member(params, "id");
    auto named = std::find_if(waiting.begin(), waiting.end(), [&](const json& message) {
        // The id must be a proper one, or a cancellation without an id would match a waiting
        // notification, null against null. The method must be there because the client's replies
        // to the server carry ids as well.
        return isRequestId(id) && member(message, "id") == id && member(message, "method").is_string();
    });
    if (named == waiting.end())
        return;
    // The id is part of the cancellation, not of the erased message, so it can still be used for
    // the reply.
    waiting.erase(named);
    fail(id, REQUEST_CANCELLED, "the request was cancelled");
}

void Server::dispatch(const json& message)
{
    const json& method = member(message, "method");
    const json& id = member(message, "id");
    if (!method.is_string()) {
        // Without a method, a result or an error marks the client's reply to something ask sent.
        if (message.is_object() && (message.contains("result") || message.contains("error"))) {
            replied(message);
            return;
        }
        log("a message that is no request or notification");
        fail(isRequestId(id) ? id : json(nullptr), INVALID_REQUEST, "the message has no method");
        return;
    }
    const std::string& name = method.get_ref<const std::string&>();
    const json& params = member(message, "params");
    // What counts is that the id is there, not its value: a message with a null id is taken for a
    // request and refused just below.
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
    // A second initialize gets past this check and is turned down by initialize itself.
    if (state == State::Starting && method != "initialize") {
        fail(id, SERVER_NOT_INITIALIZED, "the server has not been initialized");
        return;
    }
    if (state == State::ShuttingDown) {
        fail(id, INVALID_REQUEST, "the server is shutting down");
        return;
    }
    // Only entries with an answer count, so a notification's name sent with an id is an unknown
    // method.
    auto known = std::find_if(methods().begin(), methods().end(),
                              [&](const Method& entry) { return entry.answer != nullptr && method == entry.name; });
    try {
        // Thrown inside the try, so that an unknown method takes the same way out as a handler's
        // own errors.
        if (known == methods().end())
            throw RequestError{METHOD_NOT_FOUND, "no method " + method};
        reply(id, (this->*(known->answer))(params));
    } catch (const RequestError& error) {
        // RequestError does not derive from std::exception, so it needs a catch of its own. It
        // carries the code the client is to see; anything else is logged and goes out as an
        // internal error.
        fail(id, error.code, error.message);
    } catch (const std::exception& error) {
        log(method + ": " + error.what());
        fail(id, INTERNAL_ERROR, error.what());
    }
}

void Server::notification(const std::string& method, const json& params)
{
    // Exit is obeyed in any state, but the status is 0 only when a shutdown request came before
    // it.
    if (method == "exit") {
        exitCode = state == State::ShuttingDown ? 0 : 1;
        state = State::Exited;
        return;
    }
    // Before initialize and after shutdown, notifications are dropped without a word, as there is
    // no reply to carry an error.
    if (state != State::Running)
        return;
    auto known = std::find_if(methods().begin(), methods().end(),
                              [&](const Method& entry) { return entry.handle != nullptr && method == entry.name; });
    if (known == methods().end()) {
        // $/ notifications may be ignored, as the protocol says.
        if (method.rfind("$/", 0) != 0)
            log("no notification " + method + ": ignored");
        return;
    }
    try {
        (this->*(known->handle))(params);
    } catch (const RequestError& error) {
        log(method + ": " + error.message);
    } catch (const std::exception& error) {
        log(method + ": " + error.what());
    }
}

// A reply to a request of ours: only what the configuration says is kept.
void Server::replied(const json& message)
{
    const json& id = member(message, "id");
    // An id that ask did not give out, or one answered already, is ignored.
    auto found = asked.find(idKey(id));
    if (found == asked.end())
        return;
    std::string purpose = found->second;
    asked.erase(found);
    // An error reply has no result and reads as null here, so the settings stay as they are. Only
    // one item is asked for, so its value is the first of the array.
    const json& result = member(message, "result");
    if (purpose == "workspace/configuration" && result.is_array() && !result.empty())
        takeSettings(result[0]);
}

json Server::initialize(const json& params)
{
    if (state != State::Starting)
        throw RequestError{INVALID_REQUEST, "the server is initialized already"};
    state = State::Running;
    const json& capabilities = member(params, "capabilities");
    // UTF-16 is the protocol's default, used unless the client lists utf-8, wherever in its list
    // that stands.
    view.encoding = lists(member(capabilities, {"general", "positionEncodings"}), "utf-8") ? Encoding::Utf8
                                                                                             : Encoding::Utf16;
    view.plainText = wantsPlainText(member(capabilities, {"textDocument", "hover", "contentFormat"}));
    // Signature help has a list of its own; without one it reads as the hovers do.
    const json& signatureFormats =
        member(capabilities, {"textDocument", "signatureHelp", "signatureInformation", "documentationFormat"});
    view.plainSignatures = signatureFormats.is_array() ? wantsPlainText(signatureFormats) : view.plainText;
    // Comparing with true makes a missing or mistyped capability count as not supported.
    client.configuration = member(capabilities, {"workspace", "configuration"}) == true;
    client.inlayHintRefresh = member(capabilities, {"workspace", "inlayHint", "refreshSupport"}) == true;
    client.configurationChanges =
        member(capabilities, {"workspace", "didChangeConfiguration", "dynamicRegistration"}) == true;
    const json& options = member(params, "initializationOptions");
    // This has to be settled before a script is opened, because each Document is built with the
    // line ends in the view.
    if (member(options, "lineEnds") == "lineFeed")
        view.lineEnds = LineEnds::LineFeed;
    // The settings may stand under a vostrel member or directly among the options.
    takeSettings(member(options, "vostrel").is_object() ? member(options, "vostrel") : options);
    json announced = {{"positionEncoding", view.encoding == Encoding::Utf8 ? "utf-8" : "utf-16"}};
    for (const Method& method : methods()) {
        if (method.capability != nullptr)
            announced[json::json_pointer(method.capability)] = method.announced;
    }
    return {{"capabilities", announced}, {"serverInfo", {{"name", "vostrel-check"}, {"version", VOSTREL_VERSION}}}};
}

json Server::shutdown(const json&)
{
    // Nothing is released here: the state alone makes later requests fail and lets exit report
    // success.
    state = State::ShuttingDown;
    return nullptr;
}

json Server::hover(const json& params)
{
    // The lsp:: is needed here and in the handlers below, as the member function hides the feature
    // function of the same name. Neither script nor position returns on bad params; they throw, so
    // the handlers need no checks of their own.
    return lsp::hover(script(params), position(params), view);
}

json Server::definition(const json& params)
{
    return lsp::definition(script(params), position(params), view.encoding);
}

json Server::references(const json& params)
{
    bool withDeclaration = member(params, {"context", "includeDeclaration"}) == true;
    return lsp::references(script(params), position(params), withDeclaration, view.encoding);
}

json Server::documentSymbols(const json& params)
{
    return lsp::documentSymbols(script(params), view.encoding);
}

json Server::completion(const json& params)
{
    return lsp::completion(script(params), position(params), view.encoding);
}

json Server::prepareRename(const json& params)
{
    return lsp::prepareRename(script(params), position(params), view.encoding);
}

json Server::rename(const json& params)
{
    std::string problem;
    std::optional<json> edit =
        lsp::rename(script(params), position(params), text(params, "newName"), view.encoding, problem);
    // A rename that cannot be done is an error reply with the reason as its message, not an empty
    // edit.
    if (!edit)
        throw RequestError{REQUEST_FAILED, problem};
    return *edit;
}

json Server::semanticTokens(const json& params)
{
    return lsp::semanticTokens(script(params), view.encoding);
}

json Server::formatting(const json& params)
{
    return lsp::formatting(script(params), indentationIn(params), view.encoding);
}

json Server::foldingRanges(const json& params)
{
    return lsp::foldingRanges(script(params));
}

json Server::documentHighlights(const json& params)
{
    return lsp::documentHighlights(script(params), position(params), view.encoding);
}

json Server::selectionRanges(const json& params)
{
    const json& positions = member(params, "positions");
    if (!positions.is_array())
        throw RequestError{INVALID_PARAMS, "\"positions\" must be an array"};
    // This local list hides the member of the same name, which holds the server's own requests.
    // One malformed position fails the whole request.
    std::vector<Position> asked;
    for (const json& position : positions)
        asked.push_back(positionIn({{"position", position}}));
    return lsp::selectionRanges(script(params), asked, view.encoding);
}

json Server::codeActions(const json& params)
{
    // The filter is null when the client names no kinds of action.
    return lsp::codeActions(script(params), rangeIn(params), member(params, {"context", "only"}), view);
}

json Server::signatureHelp(const json& params)
{
    return lsp::signatureHelp(script(params), position(params), view);
}

json Server::inlayHints(const json& params)
{
    return lsp::inlayHints(script(params), rangeIn(params), view);
}

// A client that asks for the settings is told of their changes only once
// the server registers for them.
void Server::initialized(const json&)
{
    if (client.configurationChanges)
        ask("client/registerCapability",
            {{"registrations",
              {{{"id", "vostrel-settings"},
                {"method", "workspace/didChangeConfiguration"},
                {"registerOptions", {{"section", "vostrel"}}}}}}},
            "client/registerCapability");
    // Asked whether or not the registration was sent. The reply overrides what initialize took
    // from the options.
    askForSettings();
}

void Server::open(const json& params)
{
    const json& item = member(params, "textDocument");
    const std::string& uri = text(item, "uri");
    const json& version = member(item, "version");
    // The report stays empty until the script is known to fit. A missing version counts as 0.
    Script opened{uri, Document(text(item, "text"), view.lineEnds), {},
                  version.is_number_integer() ? version.get<long long>() : 0};
    // Comes before the examination, so a script that is refused is not examined.
    if (!hold(opened))
        return;
    opened.report = examined(opened.document.text());
    // Opening a uri that is open already replaces its script. The uri refers to the params, not to
    // the script, and so outlives the move; from here on the script is read through place.
    auto [place, added] = scripts.insert_or_assign(uri, std::move(opened));
    (void)added;
    publish(place->second);
}

// Whether the script fits beside the others held; one that does not is
// told of on its first line, once, and left out until a whole new text of
// it fits.
bool Server::hold(const Script& script)
{
    std::string why = whyNotHeld(scripts, script.uri, script.document.text().size());
    if (why.empty()) {
        // A script that fits again loses its refusal, or requests for it would still be turned
        // down.
        refused.erase(script.uri);
        return true;
    }
    // The script may be one held until now, which goes with it.
    const std::string uri = script.uri;
    // Copied along with the uri, since the erase below may destroy the script that was passed in.
    const long long version = script.version;
    scripts.erase(uri);
    // The second value is true only for a uri not refused before, so the log tells of it once
    // while the reason is kept up to date.
    if (refused.insert_or_assign(uri, why).second)
        log(uri + ": " + why);
    // Severity 1 is the protocol's error, and the empty range puts it at the very start of the
    // text.
    json diagnostic = {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}},
                       {"severity", 1},
                       {"source", "vostrel-check"},
                       {"message", "this script is not checked: " + why}};
    // The client replaces a uri's earlier diagnostics with these, so findings from the text held
    // before disappear.
    write({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"version", version}, {"diagnostics", json::array({diagnostic})}}}});
    return false;
}

void Server::change(const json& params)
{
    const json& item = member(params, "textDocument");
    // Must come before the search: hold took a refused script out of the scripts, and it would be
    // reported as not open.
    if (refused.contains(text(item, "uri"))) {
        changeRefused(params);
        return;
    }
    auto found = scripts.find(text(item, "uri"));
    if (found == scripts.end())
        throw RequestError{INVALID_PARAMS, "no document open at " + text(item, "uri")};
    Script& changed = found->second;
    const json& changes = member(params, "contentChanges");
    if (!changes.is_array())
        throw RequestError{INVALID_PARAMS, "\"contentChanges\" must be an array"};
    // The protocol has each edit apply to the text the one before it left, so the order matters:
    // two edits that each delete the first character of "abc" leave "c".
    for (const json& edit : changes) {
        // An edit without a range carries the whole new text.
        if (member(edit, "range").is_null())
            changed.document = Document(text(edit, "text"), view.lineEnds);
        else
            changed.document.replace(rangeIn(edit), text(edit, "text"), view.encoding);
    }
    if (member(item, "version").is_number_integer())
        changed.version = member(item, "version").get<long long>();
    // Measured after the edits, as they decide the size. When this fails the script has been
    // erased and the reference to it is dead, so nothing may touch it before the return.
    if (!hold(changed))
        return;
    changed.report = examined(changed.document.text());
    publish(changed);
}

// A script not held has no text to apply an edit to: only a whole new
// text, the last one of the change, may make it held again.
void Server::changeRefused(const json& params)
{
    const json& changes = member(params, "contentChanges");
    // Ranged edits to a refused script are passed over without an error, as the client has been
    // told already why it is not checked.
    if (!changes.is_array() || changes.empty() || !member(changes.back(), "range").is_null())
        return;
    // Building the params of an opening sends the text through open and hold, which either takes
    // the script back or renews the refusal. A missing version is passed on as null and becomes 0
    // there.
    open({{"textDocument",
           {{"uri", member(member(params, "textDocument"), "uri")},
            {"version", member(member(params, "textDocument"), "version")},
            {"text", text(changes.back(), "text")}}}});
}

void Server::close(const json& params)
{
    const std::string& uri = text(member(params, "textDocument"), "uri");
    // The sum, unlike a logical or, always runs both erases. The uri is in one of the two at most,
    // so 0 means that it was not open.
    if (scripts.erase(uri) + refused.erase(uri) == 0)
        throw RequestError{INVALID_PARAMS, "no document open at " + uri};
    // An empty list takes the script's findings off the editor's screen.
    write({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
}

// A client that answers workspace/configuration sends no settings here,
// only word of a change; one that does not may send them along.
void Server::configurationChanged(const json& params)
{
    // Here the settings sit under their section's name, while a reply to workspace/configuration
    // holds the section's value itself.
    const json& settings = member(params, {"settings", "vostrel"});
    if (settings.is_object())
        takeSettings(settings);
    else
        askForSettings();
}

// Listed in the table so that a save is not logged as an unknown notification. There is nothing to
// do, as change has kept the text current.
void Server::ignore(const json&) {}

void Server::askForSettings()
{
    // Does nothing for a client without the request. The last argument is the purpose that replied
    // compares, so the two strings must stay the same.
    if (client.configuration)
        ask("workspace/configuration", {{"items", {{{"section", "vostrel"}}}}}, "workspace/configuration");
}

// Findings and hints shown already follow the settings at once.
void Server::takeSettings(const json& settings)
{
    // Kept for comparison, so that settings sent again unchanged cause no messages.
    View before = view;
    setIfBoolean(view.inlayHints, member(settings, "inlayHints"));
    setIfBoolean(view.comparisonNote, member(settings, "comparisonNote"));
    // A reply with settings may still arrive after shutdown: the values are stored, but nothing is
    // sent.
    if (state != State::Running)
        return;
    if (view.comparisonNote != before.comparisonNote) {
        // The kept reports are enough, since publish builds the diagnostics anew from report and
        // view; no script is examined again.
        for (const auto& [uri, open] : scripts)
            publish(open);
    }
    // Hints are fetched by the client, so the server can only ask it to fetch them again. Without
    // support for that, they change with the client's next request.
    if (view.inlayHints != before.inlayHints && client.inlayHintRefresh)
        ask("workspace/inlayHint/refresh", nullptr, "workspace/inlayHint/refresh");
}

void Server::publish(const Script& published)
{
    write({{"jsonrpc", "2.0"},
           {"method", "textDocument/publishDiagnostics"},
           {"params",
            {{"uri", published.uri}, {"version", published.version}, {"diagnostics", diagnostics(published, view)}}}});
}

void Server::ask(const std::string& method, const json& params, const std::string& purpose)
{
    // The counter keeps the server's own ids apart from one another.
    std::string id = "vostrel-" + std::to_string(++askedCount);
    // The string becomes JSON on its way into idKey, so the key has its quotes and equals the one
    // replied makes from the id sent back.
    asked[idKey(id)] = purpose;
    json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    // JSON-RPC allows only an object or an array as params, so null ones are left out.
    if (!params.is_null())
        message["params"] = params;
    write(message);
}

const Script& Server::script(const json& params) const
{
    const std::string& uri = text(member(params, "textDocument"), "uri");
    auto found = scripts.find(uri);
    // A refused script gets the reason it is not checked, rather than the misleading word that it
    // is not open.
    if (auto why = refused.find(uri); why != refused.end())
        throw RequestError{REQUEST_FAILED, "this script is not checked: " + why->second};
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
    // A null result is written out too, as after shutdown: JSON-RPC requires the member in a
    // successful reply.
    write({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
}

void Server::fail(const json& id, int code, const std::string& message)
{
    write({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// The server's messages leave through here, so the sink given to the constructor sees each as one
// complete body.
void Server::write(const json& message)
{
    send(message);
}

// Messages read already wait while more follow without waiting for input,
// so that a $/cancelRequest among them reaches the request it names.
int serve(const MessageReader::Source& input, std::FILE* output, std::FILE* errors)
{
    // A line may quote what a client sent, which a terminal would obey.
    auto log = [errors](const std::string& line) {
        std::string text = "vostrel-check --lsp: " + showControls(line) + "\n";
        std::fwrite(text.data(), 1, text.size(), errors);
        std::fflush(errors);
    };
    auto send = [output](const std::string& body) {
        std::string message = framed(body);
        std::fwrite(message.data(), 1, message.size(), output);
        // The client may be waiting for this very reply, so it must not sit in the buffer.
        std::fflush(output);
    };
    Server server(send, log);
    MessageReader reader(input);
    std::string body;
    std::string problem;
    for (;;) {
        MessageReader::Result result = reader.next(body, problem);
        // A problem is logged whatever the result, and by itself does not end the loop.
        if (!problem.empty())
            log(problem);
        if (result == MessageReader::Result::End)
            break;
        if (result == MessageReader::Result::Message)
            server.take(body);
        // If request 7 and its cancellation arrive together, the reader still holds the second
        // after the first is taken, so nothing is answered yet; the cancellation then removes
        // request 7 before settle runs.
        if (!reader.holdsMessage())
            server.settle();
        if (server.exited())
            return server.exitStatus();
    }
    // The input may end while messages still wait, and those are answered before leaving; an exit
    // among them still decides the status.
    server.settle();
    if (server.exited())
        return server.exitStatus();
    log("the input ended before an exit notification");
    return 1;
}

}  // namespace lsp
