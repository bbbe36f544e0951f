// The refresh reads the log once for all seven variables. Over random logs
// full of the awkward cases (near misses, lines cut into pieces of 99
// characters, carriage returns, NUL bytes, a byte-order mark, a last line
// still being written), it must give exactly what the seven scans one after
// another gave: each from the start of the log, each waiting at its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "link/consolelog.h"
#include "link/variables.h"
#include "tests/unit/fixture.h"

using fixture::listing;

namespace {


class LogMaker {
public:
    explicit LogMaker(unsigned series) : random(series) {}

    // A log of lines of every kind, in which any of the seven may be missing.
    std::string log()
    {
        std::string text = pick(4) == 0 ? "\xEF\xBB\xBF" : "";
        for (int lines = pick(30); lines > 0; --lines)
            text += line();
        return text;
    }

    // What the game appends: every one of the seven, among other lines.
    std::string tail()
    {
        std::string text = pick(2) == 0 ? "\n" : "";
        for (int n = 0; n < FIXEDVARIABLES; ++n)
            text += line() + listing(FIXEDNAMES[pick(FIXEDVARIABLES)], value()) + listing(FIXEDNAMES[n], value());
        return text;
    }

    // The log ends in the middle of a line now and then, as a game leaves
    // it between two writes.
    std::string cut(const std::string& text) { return pick(3) == 0 ? text.substr(0, pick(text.size() + 1)) : text; }

private:
    std::size_t pick(std::size_t below) { return std::uniform_int_distribution<std::size_t>(0, below - 1)(random); }
    long long value() { return static_cast<long long>(pick(2001)) - 1000; }
    std::string name() { return FIXEDNAMES[pick(FIXEDVARIABLES)]; }

    std::string line()
    {
        switch (pick(10)) {
        case 0:
        case 1:
            return listing(name(), value());
        case 2:  // laid out without blanks, or with other white space
            return name() + (pick(2) ? ":" : " \t: ") + std::to_string(value()) + (pick(2) ? "\r\n" : "\n");
        case 3:  // near misses
            return std::string(pick(2) ? " " : "") + name() + (pick(2) ? "x :  5\n" : " :\n");
        case 4:  // a listing that starts a piece of a long line
            return std::string(99 * (1 + pick(2)) - pick(2), 'a') + listing(name(), value());
        case 5:
            return name() + " :  " + std::to_string(value()) + "abc\r\r\n";
        case 6:
            return std::string("joyadva\0xisx :  3\n", 18);
        case 7:
            return "joyadvaxis" + std::string(pick(120), 'y') + "\n";
        case 8:
            return "\r\n";
        default:
            return "] set joyadvaxisx 5\n";
        }
    }

    std::mt19937 random;
};

struct Values {
    int32_t fixed[FIXEDVARIABLES];
    int32_t further;
    int waits;
};

// How the refresh read the log before it read it once: seven scans.
void sevenScans(VariableTable& variables, ConsoleLog& log)
{
    log.beginRefresh();
    log.scan(variables.continueval, true);
    for (int n = VARIABLES + 1; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 0);
    for (int n = 1; n <= VARIABLES; ++n)
        log.scan(*variables.variable(n), true);
}

// With no watch a wait does not sleep, and the game's tail comes at the
// first. Every value starts as its own number, so a value left as it was
// shows.
Values run(const std::string& log, const std::string& tail, void (*how)(VariableTable&, ConsoleLog&))
{
    fixture::TempDir dir;
    const std::string path = dir.file("helper.log");
    fixture::writeFile(path, log);
    std::FILE* file = platform::openRegular(path);
    EXPECT_NE(file, nullptr);
    auto reader = std::make_unique<ConsoleLog>(file, nullptr);
    VariableTable variables;
    for (int n = 0; n <= MAXUSERVARIABLES; ++n)
        variables.setValue(n, 7000 + n);
    Values values{};
    reader->onWait([&] {
        if (++values.waits == 1)
            fixture::appendFile(path, tail);
        else if (values.waits > 50) {
            ADD_FAILURE() << "the refresh waits on after the game wrote every line";
            std::abort();
        }
    });
    how(variables, *reader);
    std::fclose(file);
    for (int n = 0; n < FIXEDVARIABLES; ++n)
        values.fixed[n] = variables.value(n);
    values.further = variables.value(50);
    return values;
}

TEST(OneRead, GivesWhatTheSevenScansGave)
{
    for (unsigned series = 0; series < 400; ++series) {
        LogMaker make(series);
        const std::string log = make.cut(make.log());
        const std::string tail = make.tail();
        // Half the logs hold all seven, so no wait comes; the others wait
        // for the tail.
        const std::string whole = series % 2 == 0 ? log + "\n" + make.tail() : log;
        Values once = run(whole, tail, refresh);
        Values scans = run(whole, tail, sevenScans);
        SCOPED_TRACE(testing::Message() << "series " << series);
        for (int n = 0; n < FIXEDVARIABLES; ++n)
            EXPECT_EQ(once.fixed[n], scans.fixed[n]) << "#" << n;
        EXPECT_EQ(once.further, 0);
        EXPECT_EQ(scans.further, 0);
        EXPECT_EQ(once.waits > 0, scans.waits > 0);
    }
}

}  // namespace

namespace {

// The log's reader beside a watch of its own, as the helper has them.
struct WatchedReader {
    fixture::TempDir dir;
    std::string path = dir.file("helper.log");
    std::unique_ptr<platform::FileWatch> watch;
    std::unique_ptr<ConsoleLog> log;

    WatchedReader()
    {
        fixture::writeFile(path, fixture::axesLog(0));
        watch = std::make_unique<platform::FileWatch>(path);
        log = std::make_unique<ConsoleLog>(platform::openRegular(path), watch.get());
    }
    ~WatchedReader() { std::fclose(log->file()); }

    // A refresh, the wait that follows it, and whether the next refresh
    // reads the log; between those, what the game does.
    bool readsAfterAWait(const std::function<void()>& meanwhile, const std::function<void()>& after = {})
    {
        log->beginRefresh();
        if (meanwhile)
            meanwhile();
        log->waitForChange(nullptr);
        if (after)
            after();
        return log->beginRefresh();
    }
};

}  // namespace

// Idle means idle: a wait that ran out with a watch that tells every change
// leaves the log unread, however large it is; every change, however it
// comes, has the next refresh read it again.
TEST(IdleRefresh, ReadsTheLogOnlyWhenItMayHaveChanged)
{
    WatchedReader reader;
    ASSERT_TRUE(reader.watch->notifies());
    EXPECT_TRUE(reader.log->beginRefresh()) << "the first refresh reads";
    EXPECT_FALSE(reader.readsAfterAWait({})) << "a quiet log is not read again";
    EXPECT_FALSE(reader.readsAfterAWait({}));
    EXPECT_TRUE(reader.readsAfterAWait([&] { fixture::appendFile(reader.path, "x\n"); }));
    EXPECT_TRUE(reader.readsAfterAWait([&] { fixture::writeFile(reader.path, fixture::axesLog(1)); }));
    EXPECT_TRUE(reader.readsAfterAWait({}, [&] { fixture::appendFile(reader.path, "y\n"); }))
        << "a change right after the wait ran out";
    // Windows may still tell of that change at the next wait, which then
    // reads once more.
    reader.readsAfterAWait({});
    EXPECT_FALSE(reader.readsAfterAWait({}));
}
