// What the fuzz targets share: a private directory that the target works
// in and removes at exit, and the console log a refresh needs in order to
// end. Everything a target writes stays inside that directory.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/helper.h"
#include "platform/platform.h"

namespace fuzzing {

// The trigger at 2 and every axis listed, so a refresh never waits.
inline const std::string listingLines =
    "joyadvanced     :        2\n"
    "joyadvaxisx     :        3\n"
    "joyadvaxisy     :        -10\n"
    "joyadvaxisz     :        2147483647\n"
    "joyadvaxisr     :        -2147483648\n"
    "joyadvaxisu     :        0\n"
    "joyadvaxisv     :        101\n";

inline void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline void appendFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh temporary directory with two subdirectories: "work", the working
// directory while an input runs, emptied before every input, and "game",
// which holds the console log out of the script's reach.
class Workspace {
public:
    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vostrel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        root = pattern;
        std::filesystem::create_directory(work());
        std::filesystem::create_directory(game());
        writeFile(logPath(), listingLines);
    }
    ~Workspace()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    std::filesystem::path work() const { return root / "work"; }
    std::filesystem::path game() const { return root / "game"; }
    std::filesystem::path logPath() const { return game() / "helper.log"; }

    // Whatever the last input created goes, so inputs do not see each other.
    void emptyWork() const
    {
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(work(), ignored))
            std::filesystem::remove_all(entry.path(), ignored);
    }

private:
    std::filesystem::path root;
};

// The work directory is the working directory only while one input runs:
// between inputs the fuzzer's own relative paths (corpus, artifacts) must
// mean what they meant when it started.
class InWork {
public:
    explicit InWork(const Workspace& workspace) : previous(std::filesystem::current_path())
    {
        workspace.emptyWork();
        std::filesystem::current_path(workspace.work());
    }
    ~InWork()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous, ignored);
    }
    InWork(const InWork&) = delete;
    InWork& operator=(const InWork&) = delete;

private:
    std::filesystem::path previous;
};

inline std::string bytesOf(const uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// A fresh run over the workspace's log and readscript.vsq in the working
// directory, reporting to the given console.
inline std::unique_ptr<Helper> openHelper(const Workspace& workspace, Console& console)
{
    std::FILE* log = platform::openShared(workspace.logPath().string(), "rb");
    std::FILE* script = platform::openShared("readscript.vsq", "rb");
    if (log == nullptr || script == nullptr)
        std::abort();
    return std::make_unique<Helper>(console, log, script, nullptr);
}

}  // namespace fuzzing
