// A stand-in game for the launch tests: does what its arguments say, one
// step after another, and tells the test what it was given.
//
//   sleep MS            waits
//   write PATH TEXT     writes TEXT ("\n" in it a line feed) into PATH
//   await PATH          waits until PATH exists (at most 60 s, else exit 99)
//   tell PATH           writes what it was started with into PATH: its
//                       arguments, its working folder and VOSTREL_PROBE
//   exit N              ends with exit status N
//   signal N            ends by signal N (POSIX)
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

std::string unescaped(const std::string& text)
{
    std::string result;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == 'n') {
            result += '\n';
            ++k;
        } else {
            result += text[k];
        }
    }
    return result;
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool await(const std::string& path)
{
    for (int k = 0; k < 6000; ++k) {
        std::error_code error;
        if (std::filesystem::exists(path, error))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

#ifdef _WIN32
// The narrow arguments and environment would be in the ANSI code page.
std::string utf8(const wchar_t* wide)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    return text;
}

std::vector<std::string> arguments(int, char**)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> words;
    for (int k = 0; k < count; ++k)
        words.push_back(utf8(wide[k]));
    return words;
}

std::string probe()
{
    wchar_t value[256];
    const DWORD length = GetEnvironmentVariableW(L"VOSTREL_PROBE", value, 256);
    return length > 0 && length < 256 ? utf8(value) : "(none)";
}

std::string folder()
{
    return utf8(std::filesystem::current_path().wstring().c_str());
}
#else
std::vector<std::string> arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::string probe()
{
    const char* value = std::getenv("VOSTREL_PROBE");
    return value != nullptr ? value : "(none)";
}

std::string folder()
{
    return std::filesystem::current_path().string();
}
#endif

void tell(const std::string& path, int argc, char** argv)
{
    std::string text;
    for (const std::string& word : arguments(argc, argv))
        text += "arg " + word + "\n";
    text += "cwd " + folder() + "\n";
    text += "probe " + probe() + "\n";
    writeFile(path, text);
}

}  // namespace

int main(int argc, char** argv)
{
    // Each step takes its value, and write a second one: k moves past them.
    for (int k = 1; k < argc; k += 2) {
        const std::string step = argv[k];
        const std::string value = k + 1 < argc ? argv[k + 1] : "";
        if (step == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else if (step == "write" && k + 2 < argc) {
            writeFile(value, unescaped(argv[k + 2]));
            ++k;
        } else if (step == "await") {
            if (!await(value))
                return 99;
        } else if (step == "tell") {
            tell(value, argc, argv);
        } else if (step == "exit") {
            return std::atoi(value.c_str());
        } else if (step == "signal") {
            const int sig = std::atoi(value.c_str());
            std::signal(sig, SIG_DFL);
            std::raise(sig);
        }
    }
    return 0;
}
