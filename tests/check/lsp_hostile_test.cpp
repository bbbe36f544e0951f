// The language server against a stranger's script, and against a client
// that sends too much: a message nested without end, more scripts or more
// text than it holds, a script of more findings than an editor lists. Each
// gets a clear error, and the server goes on serving.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/check/lsp/bounds.h"
#include "tools/check/lsp/server.h"

namespace {

using nlohmann::json;

TEST(LspBounds, NestingAndValuesAreCountedOutsideStrings)
{
    struct Case {
        std::string body;
        const char* refused;  // a word of the reason; null when it is read
    };
    // Exactly MAXDEPTH levels, the deepest nesting still read. The next case wraps it in one more
    // pair of brackets, 65 levels, and is refused.
    const std::string deep = std::string(lsp::MAXDEPTH, '[') + std::string(lsp::MAXDEPTH, ']');
    // The bodies need not be sound JSON: 70 open braces are refused though none closes, and text
    // that is no JSON passes, since syntax is not judged here. Brackets and commas inside a string
    // count for nothing, and an escaped quote must not end the string, or the 100 braces after it
    // would be taken for nesting.
    const std::vector<Case> cases = {
        {deep, nullptr},
        {"[" + deep + "]", "deeper than 64"},
        {"{\"a\":" + std::string(70, '{'), "deeper than 64"},
        {"[\"" + std::string(100, '[') + "\"]", nullptr},
        {"[\"\\\"" + std::string(100, '{') + "\"]", nullptr},
        {"[" + std::string(lsp::MAXVALUES - 2, ',') + "]", nullptr},
        {"[" + std::string(lsp::MAXVALUES, ',') + "]", "more than 1048576 values"},
        {"[\"" + std::string(lsp::MAXVALUES + 5, ',') + "\"]", nullptr},
        {"not JSON at all", nullptr},
    };
    for (const Case& c : cases) {
        // An empty reason means the body is within bounds.
        std::string why = lsp::beyondBounds(c.body);
        if (c.refused == nullptr)
            EXPECT_EQ(why, "") << c.body.substr(0, 80);
        else
            EXPECT_NE(why.find(c.refused), std::string::npos) << c.body.substr(0, 80) << ": " << why;
    }
}

// A server fed messages one by one, and what it sent back.
struct Session {
    // Declared before server, so that it exists before the callbacks can fill it and outlives
    // them. The callbacks hold this, so a Session must stay where it was made.
    std::vector<json> sent;
    std::vector<std::string> logged;
    lsp::Server server{[this](const std::string& body) { sent.push_back(json::parse(body)); },
                       [this](const std::string& line) { logged.push_back(line); }};

    // The handshake leaves its own reply in sent, so the tests look for theirs from the back.
    Session()
    {
        send({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
        send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    }
    // dump() escapes control characters and throws on text that is not UTF-8, so a raw or
    // malformed body has to go to server.receive directly.
    void send(const json& message) { server.receive(message.dump()); }
    void open(const std::string& uri, const std::string& text)
    {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/didOpen"},
              {"params", {{"textDocument", {{"uri", uri}, {"languageId", "vsq"}, {"version", 1}, {"text", text}}}}}});
    }
    // An edit with a range replaces that part, one without a range the whole text. It is sent as
    // an array of one, with version 2 on each call.
    void change(const std::string& uri, const json& edit)
    {
        send({{"jsonrpc", "2.0"},
              {"method", "textDocument/didChange"},
              {"params", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {edit}}}}});
    }
    void close(const std::string& uri)
    {
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/didClose"}, {"params", {{"textDocument", {{"uri", uri}}}}}});
    }
    json hover(const std::string& uri)
    {
        send({{"jsonrpc", "2.0"},
              {"id", 7},
              {"method", "textDocument/hover"},
              {"params", {{"textDocument", {{"uri", uri}}}, {"position", {{"line", 0}, {"character", 0}}}}}});
        // Relies on the server answering before receive returns, with the reply as the last
        // message sent. The caller gets the whole reply and looks for "result" or "error" in it.
        return sent.back();
    }
    // The diagnostics last published for uri.
    json published(const std::string& uri) const
    {
        for (auto at = sent.rbegin(); at != sent.rend(); ++at) {
            // Replies have no method and drop out at the first test, before params is looked up:
            // on a const json, operator[] with a missing key is undefined.
            if (at->value("method", "") == "textDocument/publishDiagnostics" && (*at)["params"]["uri"] == uri)
                return (*at)["params"]["diagnostics"];
        }
        // Null says nothing was ever published for uri, while an empty array says its findings
        // were cleared.
        return nullptr;
    }
};

bool notChecked(const json& diagnostics, const char* why)
{
    return diagnostics.is_array() && diagnostics.size() == 1 &&
           diagnostics[0]["message"].get<std::string>().starts_with("this script is not checked: ") &&
           diagnostics[0]["message"].get<std::string>().find(why) != std::string::npos;
}

TEST(LspBounds, ADeeplyNestedMessageGetsAnErrorAndTheServerGoesOn)
{
    Session session;
    // Sent as raw text, 1048576 levels deep, without building a json value of that depth first.
    session.server.receive(std::string(1 << 20, '[') + std::string(1 << 20, ']'));
    ASSERT_FALSE(session.sent.empty());
    // Valid only until the next message is pushed to sent, so it must not be read after the open
    // below.
    const json& reply = session.sent.back();
    // JSON-RPC gives a null id where the request's own could not be read; -32600 is its Invalid
    // Request.
    EXPECT_TRUE(reply["id"].is_null());
    EXPECT_EQ(reply["error"]["code"], -32600);
    EXPECT_NE(reply["error"]["message"].get<std::string>().find("nested deeper than 64 levels"), std::string::npos);
    session.open("file:///a.vsq", "Set #1 1\n");
    EXPECT_EQ(session.published("file:///a.vsq").size(), 1u);
}

TEST(LspBounds, ScriptsBeyondTheCountAreToldSoUntilOneCloses)
{
    Session session;
    for (std::size_t k = 0; k < lsp::MAXDOCUMENTS; ++k)
        session.open("file:///" + std::to_string(k) + ".vsq", "Set #1 1\n");
    // The hundredth script is still held and checked: the bound itself is allowed.
    EXPECT_EQ(session.published("file:///99.vsq").size(), 1u);
    session.open("file:///extra.vsq", "Set #1 1\n");
    EXPECT_TRUE(notChecked(session.published("file:///extra.vsq"), "100 scripts are open"));
    // LSP's RequestFailed: the request was sound but could not be carried out.
    EXPECT_EQ(session.hover("file:///extra.vsq")["error"]["code"], -32803);
    // An edit of a script not held is passed over; a whole new text is
    // tried again, and held once another script has closed.
    session.change("file:///extra.vsq", {{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                    {"end", {{"line", 0}, {"character", 1}}}}},
                                         {"text", "s"}});
    session.close("file:///0.vsq");
    session.change("file:///extra.vsq", {{"text", "Send x\n"}});
    json diagnostics = session.published("file:///extra.vsq");
    ASSERT_EQ(diagnostics.size(), 1u);
    // Only the new text holds "Send", so this finding cannot stem from the text first opened.
    EXPECT_NE(diagnostics[0]["message"].get<std::string>().find("\"Send\" is not a command"), std::string::npos);
}

TEST(LspBounds, TextBeyondTheTotalIsToldSo)
{
    Session session;
    // Two of these fill MAXHELD exactly, which is still held. Blank lines give no findings, hence
    // the empty array for b.
    const std::string half(lsp::MAXHELD / 2, '\n');
    session.open("file:///a.vsq", half);
    session.open("file:///b.vsq", half);
    EXPECT_EQ(session.published("file:///b.vsq"), json::array());
    // One byte more, by an edit: b is let go, a stays.
    session.change("file:///b.vsq", {{"range", {{"start", {{"line", 0}, {"character", 0}}},
                                                {"end", {{"line", 0}, {"character", 0}}}}},
                                     {"text", "x"}});
    EXPECT_TRUE(notChecked(session.published("file:///b.vsq"), "more than 4 MB"));
    EXPECT_TRUE(session.hover("file:///a.vsq").contains("result"));
    // Too large by itself, whatever else is held.
    session.open("file:///c.vsq", std::string(lsp::MAXHELD + 1, '\n'));
    EXPECT_TRUE(notChecked(session.published("file:///c.vsq"), "more than 4 MB"));
    session.close("file:///c.vsq");
    // Closing clears the notice even for a script that was refused.
    EXPECT_EQ(session.published("file:///c.vsq"), json::array());
}

TEST(LspBounds, AnEditorIsShownAThousandFindingsAndTheirCount)
{
    Session session;
    std::string script;
    // One finding a line makes 1005: 1000 are shown, and a last entry of severity 3, information,
    // counts the other 5.
    for (std::size_t k = 0; k < lsp::MAXDIAGNOSTICS + 5; ++k)
        script += "Set #1 1\n";
    session.open("file:///many.vsq", script);
    json diagnostics = session.published("file:///many.vsq");
    ASSERT_EQ(diagnostics.size(), lsp::MAXDIAGNOSTICS + 1);
    EXPECT_EQ(diagnostics.back()["message"], "5 more findings than the 1000 shown: vostrel-check lists them all");
    EXPECT_EQ(diagnostics.back()["severity"], 3);
}

// What the helper refuses shows in the editor as an error on its line.
TEST(LspSafety, ControlBytesAndRefusedOpensAreErrors)
{
    Session session;
    session.open("file:///s.vsq", "write set a 1\rset b 2\nread #8 \x1b[\nopen #1 a:../../.bashrc\nsend ok\n");
    json diagnostics = session.published("file:///s.vsq");
    ASSERT_EQ(diagnostics.size(), 3u);
    const char* const expected[] = {"the text holds the control byte 0x0D (^M)", "the name holds the control byte 0x1B (^[)",
                                    "the helper refuses to open \"../../.bashrc\": a .. step"};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(diagnostics[k]["severity"], 1);
        EXPECT_TRUE(diagnostics[k]["message"].get<std::string>().starts_with(expected[k])) << diagnostics[k];
    }
    // The lone CR ends a line for the editor but not for the helper, so the open stands on the
    // script's third line and the editor's fourth, 3 counted from zero.
    EXPECT_EQ(diagnostics[2]["range"]["start"]["line"], 3);
}

}  // namespace
