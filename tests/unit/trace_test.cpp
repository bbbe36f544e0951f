// The observer of a pass: every statement with the place it begins at, and
// which way each if, else, endif and goto went; and a pass it ends early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/trace.h"
#include "tests/unit/fixture.h"

using fixture::HelperFixture;

namespace {

class Recorder : public PassObserver {
public:
    void passBegins() override { events.push_back("pass"); }
    void statement(long long at) override { events.push_back("@" + std::to_string(at)); }
    void went(Way way, long long readsOnAt) override
    {
        static const char* const names[] = {"held", "toElse", "toEndif", "toEnd", "closed", "noBlock", "jumped", "noLabel"};
        events.push_back(std::string(names[static_cast<int>(way)]) + ">" + std::to_string(readsOnAt));
    }
    bool endPass() override { return ++statements == limit; }

    std::vector<std::string> events;
    int statements = 0;
    int limit = -1;
};

std::vector<std::string> tracePass(const std::string& script, int32_t x, int limit = -1)
{
    HelperFixture f(fixture::axesLog(0), script);
    scanLabels(f.helper());
    Recorder recorder;
    recorder.limit = limit;
    f.helper().observer = &recorder;
    f.helper().variables.setValue(1, x);
    f.pass();
    return recorder.events;
}

}  // namespace

TEST(Trace, TellsEachStatementAndWhichWayTheBlocksAndJumpsWent)
{
    // Offsets: 0 "if #1 = 1", 10 "send a", 17 "else", 22 "send b", 29 "endif",
    // 35 "goto end", 44 "send c", 51 ":end", 56 "endif", 62 "goto nowhere".
    const std::string script =
        "if #1 = 1\nsend a\nelse\nsend b\nendif\ngoto end\nsend c\n:end\nendif\ngoto nowhere\n";
    EXPECT_EQ(tracePass(script, 1),
              (std::vector<std::string>{"pass", "@0", "held>10", "@10", "@17", "toEndif>35", "@35", "jumped>56",
                                        "@56", "noBlock>62", "@62", "noLabel>75"}));
    EXPECT_EQ(tracePass(script, 2),
              (std::vector<std::string>{"pass", "@0", "toElse>22", "@22", "@29", "closed>35", "@35", "jumped>56",
                                        "@56", "noBlock>62", "@62", "noLabel>75"}));
    EXPECT_EQ(tracePass("if #1 = 1\nsend a\n", 2), (std::vector<std::string>{"pass", "@0", "toEnd>17"}));
}

TEST(Trace, ObserverEndsAPassThatWouldNeverEnd)
{
    std::vector<std::string> events = tracePass(":again\nsend x\ngoto again\n", 0, 5);
    EXPECT_EQ(events, (std::vector<std::string>{"pass", "@0", "@7", "@14", "jumped>7", "@7", "@14", "jumped>7"}));
}

TEST(Trace, AnEmptyScriptIsStillAPass)
{
    EXPECT_EQ(tracePass("", 0), (std::vector<std::string>{"pass"}));
}
