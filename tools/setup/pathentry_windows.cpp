// Adds the installed folder to the user's PATH, or takes it off, for the
// installer and the uninstaller, which cannot: their strings hold 1024
// characters, and a longer PATH would come back cut short.
//
//   vostrel-pathentry add|remove FOLDER
//
// Exit status: 0 when PATH was changed, 1 when there was nothing to change
// (the folder was there already, or was not there to remove), 2 on an
// error (PATH is then left as it was).
#include <windows.h>

#include <string>

#include "pathlist.h"

namespace {

constexpr int changed = 0, unchanged = 1, failed = 2;

bool sameFolder(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

struct PathValue {
    bool present = false;
    DWORD type = REG_EXPAND_SZ;  // as Windows makes it; %VARIABLES% stay
    std::wstring text;
};

bool readPath(HKEY key, PathValue& value) {
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, L"Path", nullptr, &value.type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        value.type = REG_EXPAND_SZ;
        return true;
    }
    if (status != ERROR_SUCCESS || (value.type != REG_SZ && value.type != REG_EXPAND_SZ))
        return false;
    std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (RegQueryValueExW(key, L"Path", nullptr, &value.type,
                         reinterpret_cast<BYTE*>(text.data()), &bytes) != ERROR_SUCCESS)
        return false;
    text.resize(bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    value.present = true;
    value.text = text;
    return true;
}

bool writePath(HKEY key, const PathValue& old, const std::wstring& text) {
    if (text.empty())
        return RegDeleteValueW(key, L"Path") == ERROR_SUCCESS;
    auto bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, L"Path", 0, old.type, reinterpret_cast<const BYTE*>(text.c_str()),
                          bytes) == ERROR_SUCCESS;
}

// Programs started from now on (Explorer, a new Command Prompt) see it.
void announce() {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0,
                        reinterpret_cast<LPARAM>(L"Environment"), SMTO_ABORTIFHUNG, 5000, &ignored);
}

int change(bool add, const std::wstring& folder) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Environment", 0, nullptr, 0,
                        KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return failed;
    PathValue old;
    int result = failed;
    if (readPath(key, old)) {
        std::wstring text = add ? vostrel::withFolder(old.text, folder, sameFolder)
                                : vostrel::withoutFolder(old.text, folder, sameFolder);
        if (text == old.text)
            result = unchanged;
        else if (writePath(key, old, text))
            result = changed;
    }
    RegCloseKey(key);
    if (result == changed)
        announce();
    return result;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 3)
        return failed;
    std::wstring verb = argv[1], folder = argv[2];
    if (folder.empty() || (verb != L"add" && verb != L"remove"))
        return failed;
    return change(verb == L"add", folder);
}
