// Reads a program's resources back as Windows does: the version details
// its Properties show (through GetFileVersionInfoW), its icon, and the
// application manifest Windows applies when it starts.
//
//   vostrel-resource-check PROGRAM.exe VERSION DESCRIPTION
//
// Prints each difference from what is expected; the exit status is the
// number of them (0: all as expected).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Compares a built program's resources with the arguments and with values fixed here, going on
// after a difference so that one run reports as many as it can. The version details are read
// through the path alone; the icon and the manifest need the file loaded as a module, which main
// does in between and releases after both. Each check reports through problem(), whose counter
// main returns.
int problems = 0;

void problem(const std::wstring& what) {
    std::fwprintf(stdout, L"%ls\n", what.c_str());
    ++problems;
}

// The first call counts the terminating null too, so the string gets n - 1 characters and the
// second call's null falls on the string's own terminator. Empty text gives n = 1 and text that
// cannot be converted n = 0; both return an empty string.
std::wstring widen(const char* text) {
    int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
    return wide;
}

// Looks in the string table 040904B0 only, so a value kept under another language counts as
// missing. A missing value and an empty one both come back as an empty string. The value found
// lies inside info and is copied on return.
std::wstring versionString(std::vector<char>& info, const wchar_t* name) {
    std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"";
    return static_cast<const wchar_t*>(value);
}

void expectValue(std::vector<char>& info, const wchar_t* name, const std::wstring& wanted) {
    std::wstring got = versionString(info, name);
    if (got != wanted)
        problem(std::wstring(name) + L" is \"" + got + L"\", not \"" + wanted + L"\"");
}

void checkVersion(const std::wstring& program, const std::wstring& version,
                  const std::wstring& description) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    std::vector<char> info(size);
    if (size == 0 || !GetFileVersionInfoW(program.c_str(), 0, size, info.data())) {
        problem(L"no version resource");
        return;
    }
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The length and the signature are checked before any version field is read, as the block is
    // only a pointer into the raw bytes.
    if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        length < sizeof *fixed || fixed->dwSignature != VS_FFI_SIGNATURE) {
        problem(L"no fixed version details");
    } else {
        wchar_t fixedText[64];
        std::swprintf(fixedText, 64, L"%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
                      LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS));
        if (fixedText != version)
            problem(std::wstring(L"the fixed file version is ") + fixedText);
        if (fixed->dwProductVersionMS != fixed->dwFileVersionMS ||
            fixed->dwProductVersionLS != fixed->dwFileVersionLS)
            problem(L"the fixed product version is not the file version");
    }
    // Without a separator find_last_of gives npos, and npos + 1 is 0, so the whole argument is the
    // name.
    std::wstring name = program.substr(program.find_last_of(L"\\/") + 1);
    expectValue(info, L"ProductName", L"Vostrel Helper");
    expectValue(info, L"FileVersion", version);
    expectValue(info, L"ProductVersion", version);
    expectValue(info, L"FileDescription", description);
    expectValue(info, L"OriginalFilename", name);
    if (versionString(info, L"LegalCopyright").rfind(L"Copyright ", 0) != 0)
        problem(L"LegalCopyright is \"" + versionString(info, L"LegalCopyright") + L"\"");
}

// The icon's sizes, from its group directory: 16 and 256 pixels at least.
void checkIcon(HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14));
    if (!found) {
        problem(L"no icon");
        return;
    }
    // The directory is read byte by byte: the count is in bytes 4 and 5, low byte first, and the
    // 14-byte entries start at byte 6, each with its width first. The second entry's width is thus
    // at byte 20. The memory belongs to the module and is gone after FreeLibrary.
    const auto* group = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
    unsigned count = group[4] | group[5] << 8;
    bool small = false, large = false;
    for (unsigned i = 0; i < count; ++i) {
        unsigned side = group[6 + 14 * i];          // 0 stands for 256
        small |= side == 16;
        large |= side == 0;
    }
    if (!small || !large)
        problem(L"the icon lacks 16 or 256 pixels");
}

void checkManifest(HMODULE module) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    if (!found) {
        problem(L"no application manifest");
        return;
    }
    // The length comes from the resource's size, as the data need not end in a null.
    std::string manifest(static_cast<const char*>(LockResource(LoadResource(module, found))),
                         SizeofResource(module, found));
    // The longPathAware element is sought in two parts, so that attributes such as a namespace may
    // stand between its name and its value. The search is by exact text, case and quotes included.
    for (const char* part : {"level=\"asInvoker\"", "<longPathAware", ">true</longPathAware>",
                             "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                             "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        if (manifest.find(part) == std::string::npos)
            problem(L"the manifest lacks " + widen(part));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: vostrel-resource-check PROGRAM.exe VERSION DESCRIPTION\n", stderr);
        return 2;
    }
    std::wstring program = widen(argv[1]);
    checkVersion(program, widen(argv[2]), widen(argv[3]));
    // Loaded as data, the program's code does not run and the libraries it imports are not loaded.
    HMODULE module = LoadLibraryExW(program.c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        problem(L"cannot be loaded for its resources");
    } else {
        checkIcon(module);
        checkManifest(module);
        FreeLibrary(module);
    }
    return problems;
}
