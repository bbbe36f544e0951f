// Prints "PID HANDLES" for every running process whose image has the given
// name (case ignored), for the soak: the helper's open handles on Windows,
// counted from outside so that the helper need not know of it. (Under Wine
// the count that the list of processes gives is the size of the process's
// handle table, which grows in steps; the list of all handles is exact.)
//
//     vostrel-soak-handles NAME
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

using QuerySystemInformation = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);

constexpr ULONG processInformation = 5;         // SystemProcessInformation
constexpr ULONG extendedHandleInformation = 64;  // SystemExtendedHandleInformation

struct HandleEntry {
    PVOID object;
    ULONG_PTR process;
    ULONG_PTR handle;
    ULONG access;
    USHORT creatorBackTraceIndex;
    USHORT objectType;
    ULONG attributes;
    ULONG reserved;
};

struct HandleList {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

// One of the system's lists, grown until it fits.
std::vector<unsigned char> systemList(ULONG kind)
{
    auto query = reinterpret_cast<QuerySystemInformation>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
    if (query == nullptr)
        return {};
    std::vector<unsigned char> list(1 << 16);
    for (;;) {
        ULONG needed = 0;
        if (query(kind, list.data(), static_cast<ULONG>(list.size()), &needed) >= 0)
            return list;
        if (list.size() > (1u << 28))
            return {};
        list.resize(std::max<std::size_t>(list.size() * 2, needed + 65536));
    }
}

std::wstring wide(const char* text)
{
    std::wstring result;
    for (; *text != '\0'; ++text)
        result += static_cast<wchar_t>(static_cast<unsigned char>(*text));
    return result;
}

std::vector<ULONG_PTR> processesNamed(const std::wstring& name)
{
    std::vector<ULONG_PTR> found;
    std::vector<unsigned char> list = systemList(processInformation);
    for (std::size_t at = 0; !list.empty();) {
        const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
        const UNICODE_STRING& image = process->ImageName;
        if (image.Buffer != nullptr && image.Length / sizeof(wchar_t) == name.size() &&
            _wcsnicmp(image.Buffer, name.c_str(), name.size()) == 0)
            found.push_back(reinterpret_cast<ULONG_PTR>(process->UniqueProcessId));
        if (process->NextEntryOffset == 0)
            break;
        at += process->NextEntryOffset;
    }
    return found;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vostrel-soak-handles NAME\n");
        return 2;
    }
    std::vector<ULONG_PTR> processes = processesNamed(wide(argv[1]));
    std::vector<unsigned char> handles = systemList(extendedHandleInformation);
    if (processes.empty() || handles.empty()) {
        std::fprintf(stderr, "vostrel-soak-handles: no such process, or no list of handles\n");
        return 1;
    }
    const auto* list = reinterpret_cast<const HandleList*>(handles.data());
    for (ULONG_PTR process : processes) {
        unsigned long count = 0;
        for (ULONG_PTR k = 0; k < list->count; ++k)
            count += list->entries[k].process == process;
        std::printf("%lu %lu\n", static_cast<unsigned long>(process), count);
    }
    return 0;
}
